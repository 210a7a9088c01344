#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule of `radius` (m) and total `height` (m, end to end, caps included) along local axis
// `direction` (0 = x, 1 = y, 2 = z), centred on `center` (m, local).
class CapsuleCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void setCenter(Vector3 c);
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    int direction() const { return direction_; }
    void setDirection(int axis);

protected:
    btCollisionShape* BuildShape(Vector3 scale, std::unique_ptr<btCollisionShape>& owned) override;
    Vector3 shapeCenter() const override { return center_; }
    float Volume(Vector3 scale) const override;
    Vector3 InertiaPerMass(Vector3 scale) const override;

private:
    void Scaled(Vector3 scale, float& r, float& cylinder) const;
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine

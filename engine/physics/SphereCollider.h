#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A sphere of `radius` (m) centred on `center` (m, local). Scaled by the largest scale component.
class SphereCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void setCenter(Vector3 c);
    float radius() const { return radius_; }
    void setRadius(float r);

protected:
    btCollisionShape* BuildShape(Vector3 scale, std::unique_ptr<btCollisionShape>& owned) override;
    Vector3 shapeCenter() const override { return center_; }
    float Volume(Vector3 scale) const override;
    Vector3 InertiaPerMass(Vector3 scale) const override;

private:
    float scaledRadius(Vector3 scale) const;
    Vector3 center_;
    float radius_ = 0.5f;
};

}  // namespace engine

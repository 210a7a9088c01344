#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box of `size` (m, full edge lengths) centred on `center` (m, local to the transform).
class BoxCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void setCenter(Vector3 c);
    Vector3 size() const { return size_; }
    void setSize(Vector3 s);

protected:
    btCollisionShape* BuildShape(Vector3 scale, std::unique_ptr<btCollisionShape>& owned) override;
    Vector3 shapeCenter() const override { return center_; }
    float Volume(Vector3 scale) const override;
    Vector3 InertiaPerMass(Vector3 scale) const override;

private:
    Vector3 center_;
    Vector3 size_ = Vector3::one();
};

}  // namespace engine

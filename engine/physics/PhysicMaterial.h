#pragma once
// Surface properties of a collider. Shared between colliders through std::shared_ptr; edits take
// effect on the next contact (contacts read the material every step).
#include <memory>
#include <string>

namespace engine {

// How two colliders' values are combined. When the two colliders ask for different rules, the one
// listed later wins (Average < Minimum < Multiply < Maximum), as in the common engine.
enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

class PhysicMaterial {
public:
    PhysicMaterial() = default;
    explicit PhysicMaterial(std::string n) : name(std::move(n)) {}
    PhysicMaterial(std::string n, float staticF, float dynamicF, float bounce = 0)
        : name(std::move(n)), staticFriction(staticF), dynamicFriction(dynamicF), bounciness(bounce) {}

    std::string name = "Default";
    float staticFriction = 0.6f;   // coefficient (no unit), used while the surfaces do not slide
    float dynamicFriction = 0.6f;  // coefficient (no unit), used while they slide
    float bounciness = 0.0f;       // 0 (no bounce) .. 1 (keeps all normal speed)
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
    // A compliant surface, like a tyre: contacts with static colliders push back as a spring (N/m)
    // with a damper (N·s/m) instead of stopping all approach at once; contacts with moving bodies
    // stay rigid. 0 = rigid. Where both surfaces are compliant the softer one decides.
    float contactStiffness = 0.0f;
    float contactDamping = 0.0f;

    static float Combine(float a, float b, PhysicMaterialCombine rule) {
        switch (rule) {
            case PhysicMaterialCombine::Minimum: return a < b ? a : b;
            case PhysicMaterialCombine::Multiply: return a * b;
            case PhysicMaterialCombine::Maximum: return a > b ? a : b;
            default: return (a + b) * 0.5f;
        }
    }
    static PhysicMaterialCombine Stronger(PhysicMaterialCombine a, PhysicMaterialCombine b) {
        return static_cast<int>(a) > static_cast<int>(b) ? a : b;
    }
};

}  // namespace engine

#pragma once
// Templates are recipes: a function that builds an object tree (children, components and the
// references between them) under a fresh root. Instantiating runs the recipe; Awake and OnEnable
// run once the whole tree exists.
#include <functional>
#include <string>

#include "engine/core/Quaternion.h"

namespace engine {

class GameObject;
class Transform;

struct Template {
    std::string name;
    std::function<void(GameObject& root)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

GameObject* Instantiate(const Template& t, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

}  // namespace engine

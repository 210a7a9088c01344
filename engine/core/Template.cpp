/*
 * Turns a template into a live object tree inside the engine's BeginBuild and EndBuild pair. Both
 * Instantiate overloads go through Build, which runs the recipe, then places the root, then
 * attaches it to the parent.
 */
#include "engine/core/Template.h"

#include "engine/core/Engine.h"

namespace engine {

static GameObject* Build(const Template& t, Transform* parent, bool worldPositionStays, const Vector3* pos,
                         const Quaternion* rot) {
    Engine& e = Engine::current();
    e.BeginBuild();
    GameObject* root = e.CreateObject(t.name.empty() ? std::string("Object") : t.name);
    try {
        if (t.build) t.build(*root);
    } catch (const std::exception& ex) {
        // A recipe that throws a std::exception still yields a root: whatever it had built is
        // kept, placed and returned.
        Debug::LogError(Str("Exception while building template ", t.name, ": ", ex.what()));
    }
    if (pos) root->transform()->SetPositionAndRotation(*pos, *rot);
    // A given pose is in world space and was set while the root had no parent, so attaching must
    // preserve it.
    if (parent) root->transform()->SetParent(parent, worldPositionStays || pos != nullptr);
    e.EndBuild();
    return root;
}

GameObject* Instantiate(const Template& t, Transform* parent, bool worldPositionStays) {
    return Build(t, parent, worldPositionStays, nullptr, nullptr);
}

GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent) {
    return Build(t, parent, true, &position, &rotation);
}

}  // namespace engine

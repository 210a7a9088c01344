#include "content/BikeDisplay.h"

#include "content/BikeFactory.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace content {
namespace {

// Copies the shape of `from`'s subtree below `to`: names, local poses, meshes and materials.
void CopyVisuals(const Transform& from, Transform& to) {
    for (Transform* child : from.children()) {
        GameObject* src = child->gameObject();
        if (!src->activeSelf()) continue;
        GameObject* dst = GameObject::Create(src->name, &to);
        dst->transform()->setLocalPosition(child->localPosition());
        dst->transform()->setLocalRotation(child->localRotation());
        dst->transform()->setLocalScale(child->localScale());
        auto* filter = src->GetComponent<MeshFilter>();
        auto* renderer = src->GetComponent<MeshRenderer>();
        if (filter && renderer) {
            dst->AddComponent<MeshFilter>()->setSharedMesh(filter->sharedMesh());
            dst->AddComponent<MeshRenderer>()->setSharedMaterials(renderer->sharedMaterials());
        }
        CopyVisuals(*child, *dst->transform());
    }
}

}  // namespace

GameObject* BuildBikeDisplay(const BikeData& data, Transform* parent,
                             const std::function<void(GameObject& bike)>& dress) {
    // The real bike is built under an inactive root, so none of its components wakes (no body
    // joins the physics world), copied, and thrown away.
    GameObject* source = GameObject::Create("BikeDisplaySource");
    source->SetActive(false);
    // Only the look is kept: no engine sounds are synthesised for a bike that is never heard.
    BikeData look = data;
    look.engineSound = false;
    BuildBike(*source, look);
    if (dress) dress(*source);
    GameObject* display = GameObject::Create(data.name, parent);
    if (auto* f = source->GetComponent<MeshFilter>(); f && source->GetComponent<MeshRenderer>()) {
        display->AddComponent<MeshFilter>()->setSharedMesh(f->sharedMesh());
        display->AddComponent<MeshRenderer>()->setSharedMaterials(
            source->GetComponent<MeshRenderer>()->sharedMaterials());
    }
    CopyVisuals(*source->transform(), *display->transform());
    Engine::current().DestroyImmediate(source);
    return display;
}

}  // namespace content

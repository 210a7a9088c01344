/*
 * Registers a light with the SceneRenderer module while it is enabled and withdraws it on disable
 * or destroy; registered_ makes repeated calls do nothing. sun() passes on that renderer's choice,
 * or null without an engine or renderer.
 */
#include "engine/render/Light.h"

#include "engine/core/Engine.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

void Light::OnEnable() {
    if (!registered_) engine().module<SceneRenderer>().Register(this);
    registered_ = true;
}

void Light::OnDisable() {
    if (registered_)
        if (auto* r = engine().findModule<SceneRenderer>()) r->Unregister(this);
    registered_ = false;
}

void Light::OnDestroy() {
    OnDisable();
}

Light* Light::sun() {
    Engine* e = Engine::currentOrNull();
    SceneRenderer* r = e ? e->findModule<SceneRenderer>() : nullptr;
    return r ? r->sun() : nullptr;
}

}  // namespace engine

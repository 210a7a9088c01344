/*
 * Lists a component with the scene renderer while it is enabled; registered_ lets repeated enable,
 * disable and destroy calls change that list only once.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Engine.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

void Renderer::OnEnable() {
    if (!registered_) engine().module<SceneRenderer>().Register(this);
    registered_ = true;
}

void Renderer::OnDisable() {
    if (registered_)
        if (auto* r = engine().findModule<SceneRenderer>()) r->Unregister(this);
    registered_ = false;
    visible_ = false;
}

void Renderer::OnDestroy() {
    OnDisable();
}

}  // namespace engine

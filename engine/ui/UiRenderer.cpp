/*
 * Drives ImGuiLayer from the window's state: BuildFrame subscribes to SDL events once, initializes
 * the layer on first use and builds the picture, and Render draws it. A failed initialization sets
 * failed_, after which both return early, so the error is logged once and not every frame.
 */
#include "engine/ui/UiRenderer.h"

#include <SDL.h>

#include "engine/input/InputModule.h"
#include "engine/render/Window.h"
#include "engine/ui/ImGuiLayer.h"

namespace engine::ui {

UiRenderer::UiRenderer(Engine& e) : Module(e), layer_(std::make_unique<ImGuiLayer>()) {}

// The listener captures this, so it has to be removed before the object goes. The window is looked
// up again because it may no longer exist.
UiRenderer::~UiRenderer() {
    if (subscribed_)
        if (auto* w = engine().findModule<Window>()) w->sdlEvents().RemoveListener(subscription_);
}

void UiRenderer::BuildFrame() {
    auto* w = engine().findModule<Window>();
    if (!w || !w->isOpen() || failed_) return;
    if (!subscribed_) {
        subscription_ = w->sdlEvents().AddListener([this](const SDL_Event& e) { layer_->HandleSdlEvent(e); });
        subscribed_ = true;
    }
    if (!layer_->initialized()) {
        SDL_GL_MakeCurrent(w->sdlWindow(), w->glContext());
        if (!layer_->Init(w->sdlWindow())) {
            failed_ = true;
            Debug::LogError("the interface cannot draw in this window; it keeps working undrawn");
            return;
        }
    }
    engine().module<InputModule>().SetScreenSize(w->width(), w->height());
    layer_->BuildFrame(engine(), w->width(), w->height(), engine().time.unscaledDeltaTime);
}

void UiRenderer::Render() {
    auto* w = engine().findModule<Window>();
    if (!w || !w->isOpen() || failed_) return;
    layer_->Render(w->width(), w->height());
}

}  // namespace engine::ui

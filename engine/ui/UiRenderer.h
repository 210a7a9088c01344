#pragma once
// Draws the interface into the engine's window: it builds the ImGui picture after LateUpdate
// (widget callbacks fire there, not while rendering) and draws it in its Render hook, after the
// scene (order 0) and before the window's screenshot and swap (order 1000). Exists only when
// the engine has an open window; headless runs never create it.
#include <cstdint>
#include <memory>

#include "engine/core/Engine.h"

namespace engine::ui {

class ImGuiLayer;

class UiRenderer final : public Module {
public:
    explicit UiRenderer(Engine& e);
    ~UiRenderer() override;
    int order() const override { return 100; }
    void Render() override;
    // Called by the interface system every frame while the window is open.
    void BuildFrame();
    ImGuiLayer& layer() { return *layer_; }

private:
    std::unique_ptr<ImGuiLayer> layer_;
    uint64_t subscription_ = 0;
    bool subscribed_ = false;
    bool failed_ = false;
};

}  // namespace engine::ui

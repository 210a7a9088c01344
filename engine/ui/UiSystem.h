#pragma once
// The interface of one engine: sends every finger's press, drag, release and click to the
// interface objects under it (several fingers on several controls at once), lays out lists,
// places the free-look rigs' cameras and, when a window exists, hands the frame to the drawing.
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class Canvas;
class Dropdown;
class Widget;

class UiSystem final : public Module {
public:
    explicit UiSystem(Engine& e);
    // After the input module (1001) has rolled this frame's touches.
    int order() const override { return 1002; }
    void BeginFrame() override;
    void AfterLateUpdate() override;
    void SceneUnloading() override;

    // Pixels a finger may move before a press turns into a drag of the list or area under it.
    float dragThreshold = 12;

    // One shown interface object in drawing order, with the clip rectangle of scroll lists above it.
    struct Item {
        GameObject* object;
        Canvas* canvas;
        Rect screen;
        bool clipped = false;
        Rect clip;
    };
    // Every shown object of every shown canvas, back to front.
    std::vector<Item> CollectItems() const;
    // The object that receives a finger's events at a screen point: the topmost object there
    // with pointer handlers (or the nearest parent with some); nullptr when nothing takes it or
    // when a blocking picture with no handler above it is hit.
    GameObject* Raycast(Vector2 px) const;
    // Pointer handlers on an object (enabled components only unless `all`).
    static std::vector<PointerHandler*> HandlersOn(GameObject* go, bool all = false);

    // Presses from code (ui::Press and friends): one pointer per object.
    bool CodePress(GameObject* go);
    bool CodeRelease(GameObject* go);
    bool IsCodePressed(GameObject* go) const;

    // Lays out lists and notifies scroll positions now (also done every frame after LateUpdate).
    void Layout();

    // Set by the drawing side: called at the end of AfterLateUpdate to build the frame's picture.
    std::function<void()> frameHook;

private:
    struct PointerState {
        Ref<GameObject> press;
        Ref<GameObject> drag;
        Vector2 pressPosition;
        bool clickCanceled = false;
        Ref<Dropdown> dropdown;  // the open list this pointer went down on
        int option = -1;
    };
    void Dispatch();
    Dropdown* ExpandedDropdown() const;
    std::unordered_map<int, PointerState> pointers_;
    std::unordered_map<int64_t, int> codePointers_;  // object instance id → pointer id
    int nextCodePointer_ = -1000;
};

}  // namespace engine::ui

#pragma once
// Pointer events of interface objects. Any component may receive them by also deriving from
// PointerHandler: the event system sends each finger's press, drag, release and click to the
// handlers on the topmost object under it (or the nearest parent object that has handlers).
#include "engine/core/Vector.h"

namespace engine::ui {

struct PointerEventData {
    int pointerId = 0;      // the touch's finger id; negative for presses made by code
    Vector2 position;       // px, y up from the bottom-left of the screen
    Vector2 delta;          // px moved since the previous event of this pointer
    Vector2 pressPosition;  // px where the pointer went down
    bool fromCode = false;  // sent by ui::Press/Release/Tap rather than a finger
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) {}
    virtual void OnPointerUp(const PointerEventData& e) {}
    // Released over the object that was pressed, without a drag having been handed elsewhere.
    virtual void OnPointerClick(const PointerEventData& e) {}
    virtual void OnBeginDrag(const PointerEventData& e) {}
    virtual void OnDrag(const PointerEventData& e) {}
    virtual void OnEndDrag(const PointerEventData& e) {}
    // Mouse wheel over the object; steps, y up = away from the user.
    virtual void OnScroll(Vector2 steps) {}
    // True for handlers that follow the finger (sliders, sticks, scroll lists). A press on an
    // object that does not drag hands the drag to the nearest parent that does, once the finger
    // has moved further than the drag threshold, and the press then makes no click.
    virtual bool handlesDrag() const { return false; }
    // False makes the handler ignore pointer events (a disabled control).
    virtual bool acceptsPointer() const { return true; }
};

}  // namespace engine::ui

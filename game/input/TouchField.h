#pragma once
// A touch-drag area: while pressed, measures how far the pressing finger moved since the previous
// frame (read by the camera orbit).
#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class TouchField : public engine::MonoBehaviour, public engine::ui::PointerHandler {
public:
    engine::Vector2 TouchDist;   // px moved since the previous frame; (0, 0) while not pressed
    engine::Vector2 PointerOld;  // px, pointer position at the previous frame
    int PointerId = 0;           // id of the pointer that pressed the area
    bool Pressed = false;

    void OnPointerDown(const engine::ui::PointerEventData& e) override;
    void OnPointerUp(const engine::ui::PointerEventData& e) override;
    bool handlesDrag() const override { return true; }
    void Update() override;
};

}  // namespace game

#pragma once
// A press-and-hold button that hides an object while held.
#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class ButtonController : public engine::MonoBehaviour, public engine::ui::PointerHandler {
public:
    engine::Ref<engine::GameObject> objectToToggle;

    void Start() override;
    void OnPointerDown(const engine::ui::PointerEventData& e) override;
    void OnPointerUp(const engine::ui::PointerEventData& e) override;
};

}  // namespace game

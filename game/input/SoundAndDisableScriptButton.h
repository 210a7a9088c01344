#pragma once
// A press-and-hold button that plays a sound while held, restarting it whenever it ends.
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class SoundAndDisableScriptButton : public engine::MonoBehaviour, public engine::ui::PointerHandler {
public:
    engine::Ref<engine::ui::Button> button;  // kept for the scene; not read
    engine::Ref<engine::AudioSource> audioSource;
    engine::AudioClipPtr audioClip;
    bool isPressed = false;

    void OnPointerDown(const engine::ui::PointerEventData& e) override { isPressed = true; }
    void OnPointerUp(const engine::ui::PointerEventData& e) override { isPressed = false; }
    void Update() override;
};

}  // namespace game

#pragma once
// Press and release clicks of an interface control. Placed on the control's object it hears the
// presses itself; the two operations can also be bound to a control's events.
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class ButtonSound : public engine::MonoBehaviour, public engine::ui::PointerHandler {
public:
    engine::Ref<engine::AudioSource> buttonPressSound, buttonReleaseSound;  // scene
    engine::Ref<engine::AudioSource> currentlyPlayingSound;

    void PlayButtonPressSound() { PlayOnly(buttonPressSound); }
    void PlayButtonReleaseSound() { PlayOnly(buttonReleaseSound); }

    void OnPointerDown(const engine::ui::PointerEventData&) override { PlayButtonPressSound(); }
    void OnPointerUp(const engine::ui::PointerEventData&) override { PlayButtonReleaseSound(); }

private:
    void PlayOnly(const engine::Ref<engine::AudioSource>& s) {
        if (currentlyPlayingSound) currentlyPlayingSound->Stop();
        if (s) s->Play();
        currentlyPlayingSound = s;
    }
};

}  // namespace game

/*
 * Works in two steps per frame: PublishFlags turns held buttons and playing clips into replicated
 * flags, and PlaySounds starts or stops clips from those flags alone, without reading the buttons.
 * While the rider is dislodged the flags are still published, but the clips are stopped and
 * PlaySounds is skipped.
 */
#include "game/accessories/AudioSystem.h"

#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {

namespace {
int Held(const Ref<MobileButtonHandler>& b) { return b ? b->ButtonPressed() : 0; }
bool Playing(const Ref<AudioSource>& s) { return s && s->isPlaying(); }
void Play(const Ref<AudioSource>& s) {
    if (s) s->Play();
}
void Stop(const Ref<AudioSource>& s) {
    if (s) s->Stop();
}
Ref<MobileButtonHandler> Tagged(const char* tag) {
    GameObject* go = GameObject::FindWithTag(tag);
    return go ? go->GetComponent<MobileButtonHandler>() : nullptr;
}
}  // namespace

void AudioSystem::Start() {
    mt = GetComponentInParent<MotoStatus>();
    if (!mt) Debug::LogError(Str(Describe(), " has no MotoStatus in its parents; put it below the bike"));
}

void AudioSystem::Update() {
    // The play screen's buttons belong to the local player's bike only.
    if (!buttonsLooked_ && IsOwner()) {
        // Set before searching, so the tag lookup runs once even if nothing is found; buttons
        // already assigned are kept.
        buttonsLooked_ = true;
        if (!forwardBtn) forwardBtn = Tagged("Forward");
        if (!corteBtn) corteBtn = Tagged("Corte");
        if (!wheelieBtn) wheelieBtn = Tagged("Wheelie");
    }
    if (forwardBtn || corteBtn || IsOwner()) PublishFlags();
    if (mt && mt->dislodged.value()) {
        Stop(acelerando);
        Stop(parado);
        Stop(reduzindo);
        Stop(corte);
        return;
    }
    PlaySounds();
}

void AudioSystem::PublishFlags() {
    if (Held(forwardBtn) == 1) isFPressed.setValue(true);
    else if (Held(wheelieBtn) == 1 && !isFPressed.value()) isFPressed.setValue(true);
    else if (Held(forwardBtn) == 0 && Held(wheelieBtn) == 0 && isFPressed.value()) isFPressed.setValue(false);

    if (Held(corteBtn) == 1 && !isCPressed.value()) isCPressed.setValue(true);
    else if (Held(corteBtn) == 0 && isCPressed.value()) isCPressed.setValue(false);

    // The idle clip is left out on purpose: temp starts it, so counting it would clear temp again
    // and make idle switch on and off.
    bool anyPlaying = Playing(corte) || Playing(acelerando) || Playing(reduzindo);
    if (!anyPlaying && !temp.value()) temp.setValue(true);
    else if (anyPlaying && temp.value()) temp.setValue(false);
}

void AudioSystem::PlaySounds() {
    const bool f = isFPressed.value(), c = isCPressed.value();
    // The cut flag blocks acceleration; otherwise a held throttle would restart the clip that the
    // cut branch below stops.
    if (f && !Playing(acelerando) && !c) {
        Stop(reduzindo);
        Play(acelerando);
    } else if (!f && Playing(acelerando)) {
        Play(reduzindo);
        Stop(acelerando);
    }
    if (c && !Playing(corte)) {
        Play(corte);
        Stop(acelerando);
        Stop(reduzindo);
        Stop(parado);
    } else if (!c && Playing(corte)) {
        // With the throttle still held when the cut ends, acceleration takes over again.
        if (f) Play(acelerando);
        Stop(corte);
    }
    if (temp.value() && !Playing(parado)) Play(parado);
    else if (!temp.value() && Playing(parado)) Stop(parado);
}

}  // namespace game

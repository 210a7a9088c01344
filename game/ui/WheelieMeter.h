#pragma once
// The wheelie meter of the riding screen: while the local bike's front is up it shows the
// wheelie's time and distance; it keeps the rider's best time as a stored preference. A wheelie
// counts from the moment the front wheel's probe leaves the ground (rear wheel down) until the
// probe finds the ground again or the rider is thrown off.
#include <string>

#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

// The clock of one wheelie, fed once a frame.
class WheelieClock {
public:
    // `onWheelie`: front probe off the ground, rear on it (the start); `frontGrounded`: the front
    // probe finds the ground (the end); `thrown`: the rider is off (the end). `position` in m.
    // Returns true on the frame a wheelie ends; its figures are then in lastTime / lastDistance.
    bool Update(float dt, bool onWheelie, bool frontGrounded, bool thrown, engine::Vector3 position);
    // Ends a running wheelie now (the bike goes away); true when one was running.
    bool Stop();

    bool running() const { return running_; }
    float time() const { return time_; }          // s of the running wheelie
    float distance() const { return distance_; }  // m along the ground of the running wheelie
    float lastTime() const { return lastTime_; }
    float lastDistance() const { return lastDistance_; }

private:
    bool running_ = false;
    float time_ = 0, distance_ = 0;
    float lastTime_ = 0, lastDistance_ = 0;
    engine::Vector3 last_;
};

class WheelieMeter : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> panel;      // shown while a wheelie runs
    engine::Ref<engine::ui::Text> currentText;  // "3,4 s  27 m"
    engine::Ref<engine::ui::Text> bestText;     // "Recorde 12,3 s"

    const WheelieClock& clock() const { return clock_; }

    // The stored best time (s), 0 before the first wheelie.
    static float StoredBest();
    // Stores `seconds` as the best time when it beats the stored one; true when it did.
    static bool OfferBest(float seconds);
    // Seconds with one decimal and a decimal comma: "12,3 s".
    static std::string FormatSeconds(float seconds);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Show();
    WheelieClock clock_;
    // The record last formatted and its label.
    float shownBest_ = 0;
    bool bestShown_ = false;
    std::string bestLabel_;
};

}  // namespace game

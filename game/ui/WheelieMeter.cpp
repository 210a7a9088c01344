/*
 * Times wheelies and keeps the best one. WheelieMeter feeds the local bike's state to its
 * WheelieClock each frame; when the clock reports an end, the finished time is offered as the
 * record, and Show then redraws from the clock and the stored best. Losing the bike or destroying
 * the meter also ends a running wheelie, so its time still counts.
 */
#include "game/ui/WheelieMeter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/bike/MotoController.h"
#include "game/player/LocalPlayer.h"
#include "game/player/PrefKeys.h"
#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {

bool WheelieClock::Update(float dt, bool onWheelie, bool frontGrounded, bool thrown, Vector3 position) {
    if (!running_) {
        if (!onWheelie || thrown) return false;
        running_ = true;
        time_ = distance_ = 0;
        // The first frame only sets the starting point; time and distance grow from the next one.
        last_ = position;
        return false;
    }
    if (thrown || frontGrounded) return Stop();
    time_ += dt;
    Vector3 step = position - last_;
    // Height is left out: a step of 3 m in x, 1 m in y and 4 m in z adds 5 m.
    distance_ += std::sqrt(step.x * step.x + step.z * step.z);
    last_ = position;
    return false;
}

bool WheelieClock::Stop() {
    // Only the call that ends a run returns true, so one wheelie is offered once.
    if (!running_) return false;
    running_ = false;
    lastTime_ = time_;
    lastDistance_ = distance_;
    return true;
}

float WheelieMeter::StoredBest() {
    return PlayerPrefs::GetFloat(prefkeys::kBestWheelie, 0);
}

bool WheelieMeter::OfferBest(float seconds) {
    // An infinite record could never be beaten, and a tie does not count.
    if (!std::isfinite(seconds) || seconds <= StoredBest()) return false;
    PlayerPrefs::SetFloat(prefkeys::kBestWheelie, seconds);
    return true;
}

std::string WheelieMeter::FormatSeconds(float seconds) {
    char buf[32];
    // Rounds down, so no tenth shows before it is reached: 12.39 becomes 123, then "12,3 s".
    std::snprintf(buf, sizeof buf, "%.1f s", std::floor(seconds * 10.0f) / 10.0f);
    for (char* c = buf; *c; ++c)
        if (*c == '.') *c = ',';
    return buf;
}

void WheelieMeter::Start() {
    if (panel) panel->SetActive(false);
}

void WheelieMeter::Update() {
    MotoController* m = LocalPlayer::Bike().get();
    if (!m) {
        if (clock_.Stop()) OfferBest(clock_.lastTime());
        Show();
        return;
    }
    auto* status = m->GetComponent<MotoStatus>();
    bool thrown = status && status->dislodged.value();
    if (clock_.Update(Time::deltaTime(), m->isOnWheelie, m->frontProbeGrounded, thrown,
                      m->transform()->position()))
        OfferBest(clock_.lastTime());
    Show();
}

void WheelieMeter::OnDestroy() {
    if (clock_.Stop()) OfferBest(clock_.lastTime());
}

void WheelieMeter::Show() {
    if (panel && panel->activeSelf() != clock_.running()) panel->SetActive(clock_.running());
    if (currentText && clock_.running())
        currentText->text =
            Str(FormatSeconds(clock_.time()), "  ", static_cast<int>(clock_.distance()), " m");
    if (bestText) {
        // A running wheelie that passes the record shows as the record at once, but is stored only
        // when it ends.
        float best = std::max(StoredBest(), clock_.running() ? clock_.time() : 0.0f);
        if (!bestShown_ || std::memcmp(&best, &shownBest_, sizeof best) != 0) {
            bestLabel_ = "Recorde " + FormatSeconds(best);
            shownBest_ = best;
            bestShown_ = true;
        }
        bestText->text = bestLabel_;
    }
}

}  // namespace game

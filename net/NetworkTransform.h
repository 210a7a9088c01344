#pragma once
// Owner-authoritative replication of an object's world position and rotation.
//
// On the owner it samples the pose every network tick and sends it, quantised, only when it has
// moved or turned beyond the thresholds. Every sample is unreliable; what must reach every peer
// is repeated instead: once the object has been still for `restTicks` ticks the resting pose
// goes out, again 1, 2, 4, ... ticks later and then every `restRepeatTicks` for as long as it
// rests, so every copy ends exactly there whatever was lost; a teleport goes out on
// `teleportRepeatTicks` ticks in a row.
//
// Other peers buffer the samples and show the pose some time behind the newest one, blending
// between samples. That time is `interpolationDelay` at the least and grows with the measured
// jitter of the arrivals and the longest run of lost samples lately, so the buffer seldom runs dry.
// When it does run dry the copy goes on along its last motion for up to `maxExtrapolation`
// seconds and then waits; when samples come again, the difference between where the copy is
// and where it should be is not shown as a jump but fades out at a bounded speed. A sample far
// beyond anything the object could have moved since the one before is a jump (a teleport whose
// samples were all lost) and is shown at once.
// Teleport() moves the object without blending (respawns). One per networked object.
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "engine/core/Quaternion.h"
#include "net/NetworkBehaviour.h"
#include "net/protocol/TransformSample.h"

namespace net {

class NetworkTransform final : public NetworkBehaviour {
public:
    float positionThreshold = 0.005f;     // m the owner must move before a sample is sent
    float rotationThreshold = 0.2f;       // degrees the owner must turn before a sample is sent
    float interpolationDelay = 0.1f;      // s remote copies are shown behind the newest sample, at the least
    float maxInterpolationDelay = 0.35f;  // s the delay may grow to on a link with much jitter
    bool interpolate = true;              // false: remote copies jump to each sample
    float maxExtrapolation = 0.2f;  // s remote copies go on along their last motion past the newest sample
    int restTicks = 3;              // ticks without movement before the resting pose goes out
    int restRepeatTicks = 64;       // ticks between repeats of the resting pose, at the most
    int teleportRepeatTicks = 5;    // ticks a teleport is sent on

    // Owner only: moves the object at once; other peers jump there without blending.
    void Teleport(engine::Vector3 position, engine::Quaternion rotation);

    // Session plumbing.
    // Owner: the sample to send this tick, if any.
    bool ProduceSample(uint64_t tick, TransformSample& out);
    // Others: a sample arrived at local time `now` (s); `tickRate` is the sender's tick rate.
    void ReceiveSample(const TransformSample& s, double now, uint32_t tickRate);
    // Server: samples from a client owner not yet passed on to the other clients.
    std::vector<TransformSample> pendingForward;
    size_t bufferedSamples() const { return buffer_.size(); }
    // Others: how far behind the newest sample the copy is shown now (s).
    double currentDelay() const { return delay_; }

    void WriteSpawnExtra(ByteWriter& w) const override;
    bool ReadSpawnExtra(ByteReader& r) override;

protected:
    void OnNetworkSpawn() override;
    void Update() override;

private:
    struct Sample {
        double time;  // sender time (s)
        engine::Vector3 position;
        engine::Quaternion rotation;
    };
    void Show(engine::Vector3 p, engine::Quaternion q);
    // Shows the pose at once and starts blending afresh from it (a teleport).
    void Jump(engine::Vector3 p, engine::Quaternion q);
    void ResetOwnerState();

    // Owner.
    engine::Vector3 sentPosition_;
    engine::Quaternion sentRotation_;
    bool resting_ = true;
    bool repeatingRest_ = false;  // a resting pose went out and is being repeated
    int stillTicks_ = 0;
    int sinceRest_ = 0;       // ticks since the resting pose first went out
    int nextRestRepeat_ = 0;  // sinceRest_ of the next repeat
    int restInterval_ = 1;    // ticks between the last two repeats
    bool teleportPending_ = false;
    int teleportLeft_ = 0;  // ticks the teleport still goes out on

    // Others.
    std::deque<Sample> buffer_;
    engine::Vector3 latestPosition_;
    engine::Quaternion latestRotation_;
    bool haveLatest_ = false;
    bool latestWasRest_ = true;
    int64_t senderTick_ = 0;  // unwrapped tick of the newest sample
    double lastArrival_ = 0;
    uint64_t newestCount_ = 0;  // samples taken into the buffer so far
    uint64_t newestSeen_ = 0;   // newestCount_ at the last Update
    double clockOffset_ = 0;    // local arrival time minus sender time, lowest of the window (s)
    static constexpr double kMaxExtrapolationSpan =
        0.25;                                        // s between the last two samples, at most, to go on from
    static constexpr double kOffsetWindow = 2.0;     // s of arrivals the offset is taken from
    std::deque<std::pair<double, double>> offsets_;  // (arrival, offset), offsets rising
    static constexpr double kJitterWindow = 4.0;     // s of arrivals the jitter is measured over
    std::deque<std::pair<double, double>> lateness_;  // (arrival, offset above the lowest)
    std::deque<std::pair<double, int64_t>> gaps_;     // (arrival, ticks since the sample before) while moving
    static constexpr double kMinLossCoverTicks = 1.5;  // ticks of room kept on a link that loses nothing
    static constexpr double kMaxLossCoverTicks = 6.0;  // ticks of room kept, at the most
    double delay_ = 0.1;                               // s the copy is shown behind the newest sample now
    bool haveTimeline_ = false;
    double renderTime_ = 0;  // sender time shown now (s)
    double lastUpdate_ = 0;  // local time of the last Update (s)
    bool haveRenderTime_ = false;
    static constexpr double kRenderTimeSnap = 0.5;  // s of error past which the shown time jumps
    engine::Vector3 correction_;                    // shown minus true position, fading out (m)
    engine::Quaternion correctionRot_;              // shown rotation relative to the true one, fading out
    engine::Vector3 shownPosition_;                 // the pose shown last
    engine::Quaternion shownRotation_;
    bool haveShown_ = false;
    bool wasPastNewest_ = false;                     // the last Update showed a time past the newest sample
    double lastCorrection_ = 0;                      // local time the correction last faded (s)
    static constexpr float kCorrectionTime = 0.25f;  // s for a correction to fade to a third
    static constexpr float kMinCorrectionSpeed = 1.0f;   // m/s a correction fades at, at the least
    static constexpr float kMaxCorrectionSpeed = 12.0f;  // m/s a correction fades at, at the most
    static constexpr float kMaxCorrection = 40.0f;       // m of error shown at once instead of faded
    static constexpr float kMaxSpeed = 70.0f;            // m/s no object moves faster than
    static constexpr float kJumpAllowance = 1.0f;        // m beyond kMaxSpeed's reach that is still motion
    static constexpr float kStartSpeed = 6.0f;  // m/s an object setting off from rest is taken to go at
};

}  // namespace net

#pragma once
// Owner-authoritative replication of an object's world position and rotation.
//
// On the owner it samples the pose every network tick and sends it, quantised, only when it has
// moved or turned beyond the thresholds; once it has been still for `restTicks` ticks it sends
// the resting pose once more, reliably, so that every peer ends exactly there even when earlier
// samples were lost. Other peers buffer the samples and show the pose `interpolationDelay`
// seconds behind the newest one, blending between samples, so remote objects move smoothly; when
// the samples after the newest are late or lost they go on along the last motion for up to
// `maxExtrapolation` seconds.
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
    float positionThreshold = 0.005f;  // m the owner must move before a sample is sent
    float rotationThreshold = 0.2f;    // degrees the owner must turn before a sample is sent
    float interpolationDelay = 0.1f;   // s remote copies are shown behind the newest sample
    bool interpolate = true;           // false: remote copies jump to each sample
    float maxExtrapolation = 0.15f;     // s remote copies go on along their last motion past the newest sample
    int restTicks = 3;                 // ticks without movement before the resting pose goes out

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
    void ResetOwnerState();

    // Owner.
    engine::Vector3 sentPosition_;
    engine::Quaternion sentRotation_;
    bool resting_ = true;
    int stillTicks_ = 0;
    bool teleportPending_ = false;

    // Others.
    std::deque<Sample> buffer_;
    engine::Vector3 latestPosition_;
    engine::Quaternion latestRotation_;
    bool haveLatest_ = false;
    bool latestWasRest_ = true;
    int64_t senderTick_ = 0;  // unwrapped tick of the newest sample
    double lastArrival_ = 0;
    double clockOffset_ = 0;  // local arrival time minus sender time, lowest of the window (s)
    static constexpr double kMaxExtrapolationSpan = 0.25;  // s between the last two samples, at most, to go on from
    static constexpr double kOffsetWindow = 2.0;            // s of arrivals the offset is taken from
    std::deque<std::pair<double, double>> offsets_;       // (arrival, offset), offsets rising
    bool haveTimeline_ = false;
    double renderTime_ = 0;  // sender time shown now (s)
    double lastUpdate_ = 0;  // local time of the last Update (s)
    bool haveRenderTime_ = false;
    static constexpr double kRenderTimeSnap = 0.5;  // s of error past which the shown time jumps
    engine::Vector3 correction_;      // shown minus true position, fading out (m)
    engine::Vector3 shownPosition_;   // the position shown last (m)
    bool haveShown_ = false;
    bool wasExtrapolated_ = false;
    double lastCorrection_ = 0;       // local time the correction last faded (s)
    static constexpr float kCorrectionTime = 0.2f;      // s for a correction to fade to a third
    static constexpr float kMinCorrectionSpeed = 2.0f;  // m/s a correction fades at the least
};

}  // namespace net

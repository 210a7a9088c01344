#include "net/NetworkTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "net/wire/ValueCodec.h"

namespace net {

using engine::Debug;
using engine::Quaternion;
using engine::Str;
using engine::Vector3;

void NetworkTransform::Teleport(Vector3 position, Quaternion rotation) {
    if (IsSpawned() && !IsOwner()) {
        Debug::LogError(Str("Refused to teleport ", Describe(), ": client ", LocalClientId(),
                            " does not own it (owner: client ", OwnerClientId(), ")"));
        return;
    }
    transform()->SetPositionAndRotation(position, rotation);
    // Makes the next sample a Teleport, so receivers jump instead of gliding. Before the spawn no
    // flag is needed, as the spawn itself carries the pose.
    if (IsSpawned()) teleportPending_ = true;
}

void NetworkTransform::ResetOwnerState() {
    sentPosition_ = transform()->position();
    sentRotation_ = transform()->rotation();
    resting_ = true;
    repeatingRest_ = false;
    stillTicks_ = 0;
    teleportPending_ = false;
    teleportLeft_ = 0;
}

void NetworkTransform::OnNetworkSpawn() {
    ResetOwnerState();
    buffer_.clear();
    latestPosition_ = transform()->position();
    latestRotation_ = transform()->rotation();
    haveLatest_ = true;
    latestWasRest_ = true;
    haveTimeline_ = false;
    haveRenderTime_ = false;
    // A copy stands where it was spawned as if it had run out of samples there: whatever the
    // first ones say is glided to.
    shownPosition_ = latestPosition_;
    shownRotation_ = latestRotation_;
    haveShown_ = !IsOwner();
    wasPastNewest_ = !IsOwner();
    correction_ = Vector3::zero();
    correctionRot_ = Quaternion::identity();
    lateness_.clear();
    gaps_.clear();
    delay_ = interpolationDelay;
    pendingForward.clear();
}

bool NetworkTransform::ProduceSample(uint64_t tick, TransformSample& out) {
    Vector3 p = transform()->position();
    Quaternion q = transform()->rotation();
    out.tick = static_cast<uint8_t>(tick & 31);
    auto fill = [&](TransformSample::Kind k) {
        out.kind = k;
        out.position = QuantizePosition(p);
        out.rotation = QuantizeRotation(q);
    };
    auto sentNow = [&] {
        sentPosition_ = p;
        sentRotation_ = q;
        resting_ = false;
        repeatingRest_ = false;
        stillTicks_ = 0;
    };
    if (teleportPending_) {
        teleportPending_ = false;
        teleportLeft_ = std::max(1, teleportRepeatTicks);
    }
    // A teleport goes out on several ticks in a row, each with the pose of its tick: copies that
    // got an earlier one take the later ones as ordinary motion.
    if (teleportLeft_ > 0) {
        --teleportLeft_;
        fill(TransformSample::Kind::Teleport);
        sentNow();
        return true;
    }
    bool moved = (p - sentPosition_).sqrMagnitude() > positionThreshold * positionThreshold;
    bool turned = Quaternion::Angle(q, sentRotation_) > rotationThreshold;
    if (moved || turned) {
        fill(moved && turned ? TransformSample::Kind::Pose
                             : (moved ? TransformSample::Kind::Position : TransformSample::Kind::Rotation));
        if (moved) sentPosition_ = p;
        if (turned) sentRotation_ = q;
        resting_ = false;
        repeatingRest_ = false;
        stillTicks_ = 0;
        return true;
    }
    if (!resting_ && ++stillTicks_ >= restTicks) {
        fill(TransformSample::Kind::Rest);
        sentPosition_ = p;
        sentRotation_ = q;
        resting_ = true;
        repeatingRest_ = true;
        sinceRest_ = 0;
        restInterval_ = 1;
        nextRestRepeat_ = 1;
        return true;
    }
    // The resting pose again, 1, 2, 4, ... ticks later, then every restRepeatTicks: a copy that
    // lost it still ends where the owner is, and costs little while nothing moves.
    if (repeatingRest_ && ++sinceRest_ >= nextRestRepeat_) {
        restInterval_ = std::min(restInterval_ * 2, std::max(1, restRepeatTicks));
        nextRestRepeat_ = sinceRest_ + restInterval_;
        fill(TransformSample::Kind::Rest);
        return true;
    }
    return false;
}

void NetworkTransform::Jump(Vector3 p, Quaternion q) {
    buffer_.clear();
    haveRenderTime_ = false;
    correction_ = Vector3::zero();
    correctionRot_ = Quaternion::identity();
    wasPastNewest_ = false;
    Show(p, q);
    shownPosition_ = p;
    shownRotation_ = q;
    haveShown_ = true;
}

void NetworkTransform::ReceiveSample(const TransformSample& s, double now, uint32_t tickRate) {
    if (!haveLatest_) {
        latestPosition_ = transform()->position();
        latestRotation_ = transform()->rotation();
        haveLatest_ = true;
    }
    Vector3 p = s.hasPosition() ? DequantizePosition(s.position) : latestPosition_;
    Quaternion q = s.hasRotation() ? DequantizeRotation(s.rotation) : latestRotation_;
    double rate = tickRate > 0 ? tickRate : 30;

    // The sample carries its tick modulo 32; the time since the previous arrival says how many
    // whole rounds of 32 went by. A sample just behind the newest one (one that was overtaken on
    // the way, or a copy) is older, not a round ahead, and is left out.
    int64_t tickFull = s.tick;
    if (haveTimeline_) {
        int64_t d = (static_cast<int64_t>(s.tick) - (senderTick_ & 31)) & 31;
        double estimate = (now - lastArrival_) * rate;
        int64_t rounds = std::llround((estimate - static_cast<double>(d)) / 32.0);
        rounds = std::max<int64_t>(rounds, d >= 16 ? -1 : 0);
        tickFull = senderTick_ + d + 32 * rounds;
        if (tickFull <= senderTick_) return;
    }
    double t = static_cast<double>(tickFull) / rate;

    // A teleport, or a sample farther from the one before than the object could have gone
    // (every copy of a teleport lost), is shown at once. A teleport's later copies come close to
    // the pose already shown and go on as motion.
    const double since = haveTimeline_ ? static_cast<double>(tickFull - senderTick_) / rate : 0;
    const float reach = static_cast<float>(kMaxSpeed * since) + kJumpAllowance;
    const float distance = Vector3::Distance(p, latestPosition_);
    const bool jump = haveTimeline_ ? distance > reach : s.kind == TransformSample::Kind::Teleport;
    if (jump) Jump(p, q);

    double measured = now - t;
    // The offset is the lowest of the last two seconds: the least-delayed sample fixes the
    // timeline, and one that came through unusually fast (or a clock that drifted) is forgotten
    // within two seconds, where a lowest-ever value would keep the shown pose past the newest sample.
    if (!haveTimeline_) offsets_.clear();
    while (!offsets_.empty() && offsets_.back().second >= measured) offsets_.pop_back();
    offsets_.push_back({now, measured});
    while (offsets_.front().first < now - kOffsetWindow) offsets_.pop_front();
    clockOffset_ = offsets_.front().second;
    // How much later than the quickest ones samples arrive, and how many ticks in a row go
    // missing while the object moves: the copy is shown far enough behind that nearly every
    // sample is in before it is needed, with room for the longest run of losses lately.
    lateness_.push_back({now, measured - clockOffset_});
    while (lateness_.front().first < now - kJitterWindow) lateness_.pop_front();
    if (haveTimeline_ && !latestWasRest_ && s.kind != TransformSample::Kind::Rest && !jump)
        gaps_.push_back({now, tickFull - senderTick_});
    while (!gaps_.empty() && gaps_.front().first < now - kJitterWindow) gaps_.pop_front();
    std::vector<double> late;
    late.reserve(lateness_.size());
    for (const auto& [at, l] : lateness_) late.push_back(l);
    const size_t k = std::min(late.size() - 1, static_cast<size_t>(late.size() * 0.95));
    std::nth_element(late.begin(), late.begin() + static_cast<std::ptrdiff_t>(k), late.end());
    int64_t longestGap = 1;
    for (const auto& [at, g] : gaps_) longestGap = std::max(longestGap, g);
    const double cover =
        std::clamp(static_cast<double>(longestGap) + 0.5, kMinLossCoverTicks, kMaxLossCoverTicks);
    delay_ = std::clamp(
        late[k] + cover / rate, static_cast<double>(interpolationDelay),
        std::max(static_cast<double>(interpolationDelay), static_cast<double>(maxInterpolationDelay)));

    // After a rest, the object stood still until it set off towards this sample: one tick before
    // it, or earlier when it is already farther than a start from standing covers in that time
    // (the first samples of the start were lost), but not before the sample it rested at.
    if (latestWasRest_ && !jump && (buffer_.empty() || t - buffer_.back().time > 1.5 / rate)) {
        double set = t - std::max(1.0 / rate, static_cast<double>(distance / kStartSpeed));
        if (!buffer_.empty()) set = std::max(set, buffer_.back().time + 0.5 / rate);
        buffer_.push_back({set, latestPosition_, latestRotation_});
    }
    buffer_.push_back({t, p, q});
    while (buffer_.size() > 64) buffer_.pop_front();
    ++newestCount_;

    senderTick_ = tickFull;
    lastArrival_ = now;
    haveTimeline_ = true;
    latestPosition_ = p;
    latestRotation_ = q;
    latestWasRest_ = s.kind == TransformSample::Kind::Rest || jump;
    if (!interpolate) Show(p, q);
}

void NetworkTransform::Update() {
    if (!IsSpawned() || IsOwner() || !interpolate || buffer_.empty()) return;
    // The shown time runs with the frames, a little faster or slower (at most a tenth) to catch up
    // with where the samples say it should be; only a large error makes it jump. The estimate
    // itself jumps whenever a sample comes through faster than those before it.
    const double now = engine().time.unscaledTime;
    const double target = now - clockOffset_ - delay_;
    bool discontinuity = false;
    if (!haveRenderTime_ || std::abs(target - renderTime_) > kRenderTimeSnap) {
        discontinuity = haveRenderTime_;
        renderTime_ = target;
    } else {
        double rate = std::clamp(1.0 + (target - renderTime_) * 2.0, 0.9, 1.1);
        renderTime_ += std::max(0.0, now - lastUpdate_) * rate;
    }
    haveRenderTime_ = true;
    lastUpdate_ = now;
    const double renderTime = renderTime_;
    while (buffer_.size() > 2 && buffer_[1].time <= renderTime) buffer_.pop_front();
    const Sample& a = buffer_.front();
    Vector3 p = a.position;
    Quaternion q = a.rotation;
    const bool pastNewest = renderTime >= buffer_.back().time;
    if (renderTime > a.time && buffer_.size() > 1) {
        const Sample& b = buffer_[1];
        if (renderTime < b.time) {
            float f = static_cast<float>((renderTime - a.time) / (b.time - a.time));
            p = Vector3::Lerp(a.position, b.position, f);
            q = Quaternion::Slerp(a.rotation, b.rotation, f);
        } else {
            // Past the newest sample: the next ones are late or lost. The copy carries on along
            // its last motion for a short while instead of stopping and then jumping ahead when
            // they come; a copy at rest stays put.
            double span = b.time - a.time;
            double ahead = std::min(renderTime - b.time, static_cast<double>(maxExtrapolation));
            p = b.position;
            q = b.rotation;
            if (!latestWasRest_ && span > 0 && span <= kMaxExtrapolationSpan && ahead > 0)
                p = b.position + (b.position - a.position) * static_cast<float>(ahead / span);
        }
    }
    // Where the pose worked out from the samples moves in a step (samples came back after a
    // guess or a wait, late ones changed the guess, the shown time jumped), the copy does not:
    // the step becomes a correction that fades out.
    const bool newSamples = newestCount_ != newestSeen_;
    newestSeen_ = newestCount_;
    if (haveShown_ && (discontinuity || (wasPastNewest_ && (newSamples || !pastNewest)))) {
        correction_ = shownPosition_ - p;
        correctionRot_ = shownRotation_ * Quaternion::Inverse(q);
    }
    wasPastNewest_ = pastNewest;
    // It fades by a share each second, at a least and a most speed, so it is gone soon and never
    // shows as a jump itself; an error too large to glide over (a teleport) is shown at once.
    // (Its first frame, or one after a long stall, counts as a short one.)
    const float dt = static_cast<float>(std::clamp(now - lastCorrection_, 0.0, 0.05));
    lastCorrection_ = now;
    const float error = correction_.magnitude();
    if (error > kMaxCorrection) {
        correction_ = Vector3::zero();
    } else if (error > 0) {
        float fade = std::clamp(error * (1 - std::exp(-dt / kCorrectionTime)), kMinCorrectionSpeed * dt,
                                kMaxCorrectionSpeed * dt);
        float left = std::max(0.0f, error - fade);
        correction_ = correction_ * (left / error);
    }
    correctionRot_ = Quaternion::Slerp(correctionRot_, Quaternion::identity(),
                                       std::clamp(1 - std::exp(-dt / kCorrectionTime), 0.0f, 1.0f));
    shownPosition_ = p + correction_;
    shownRotation_ = correctionRot_ * q;
    Show(shownPosition_, shownRotation_);
    haveShown_ = true;
}

void NetworkTransform::Show(Vector3 p, Quaternion q) {
    transform()->SetPositionAndRotation(p, q);
}

void NetworkTransform::WriteSpawnExtra(ByteWriter& w) const {
    // For an object owned elsewhere the visible pose lags behind through interpolation, so the
    // latest received one is written.
    bool remote = IsSpawned() && !IsOwner() && haveLatest_;
    ValueCodec<Vector3>::Write(w, remote ? latestPosition_ : transform()->position());
    ValueCodec<Quaternion>::Write(w, remote ? latestRotation_ : transform()->rotation());
}

bool NetworkTransform::ReadSpawnExtra(ByteReader& r) {
    Vector3 p;
    Quaternion q;
    if (!ValueCodec<Vector3>::Read(r, p) || !ValueCodec<Quaternion>::Read(r, q)) return false;
    float len = std::sqrt(Quaternion::Dot(q, q));
    if (len < 0.5f || len > 1.5f) return r.Fail("the replicated rotation is not a unit quaternion");
    if (!r.atEnd()) return false;
    // Divides out small length errors, so a length of 1.01 becomes 1. The pose is applied only
    // after all checks passed.
    Show(p, Quaternion(q.x / len, q.y / len, q.z / len, q.w / len));
    latestPosition_ = transform()->position();
    latestRotation_ = transform()->rotation();
    haveLatest_ = true;
    return true;
}

}  // namespace net

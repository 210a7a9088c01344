#include "net/NetworkTransform.h"

#include <algorithm>
#include <cmath>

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
    if (IsSpawned()) teleportPending_ = true;
}

void NetworkTransform::ResetOwnerState() {
    sentPosition_ = transform()->position();
    sentRotation_ = transform()->rotation();
    resting_ = true;
    stillTicks_ = 0;
    teleportPending_ = false;
}

void NetworkTransform::OnNetworkSpawn() {
    ResetOwnerState();
    buffer_.clear();
    latestPosition_ = transform()->position();
    latestRotation_ = transform()->rotation();
    haveLatest_ = true;
    latestWasRest_ = true;
    haveTimeline_ = false;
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
    if (teleportPending_) {
        fill(TransformSample::Kind::Teleport);
        ResetOwnerState();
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
        stillTicks_ = 0;
        return true;
    }
    if (!resting_ && ++stillTicks_ >= restTicks) {
        fill(TransformSample::Kind::Rest);
        ResetOwnerState();
        return true;
    }
    return false;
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

    if (s.kind == TransformSample::Kind::Teleport) {
        buffer_.clear();
        haveTimeline_ = false;
        haveRenderTime_ = false;
        correction_ = engine::Vector3::zero();
        wasExtrapolated_ = false;
        Show(p, q);
    }
    // The sample carries its tick modulo 32; the time since the previous arrival says how many
    // whole rounds of 32 went by.
    int64_t tickFull = s.tick;
    if (haveTimeline_) {
        int64_t d = (static_cast<int64_t>(s.tick) - (senderTick_ & 31)) & 31;
        double estimate = (now - lastArrival_) * rate;
        int64_t rounds = std::max<int64_t>(0, std::llround((estimate - static_cast<double>(d)) / 32.0));
        tickFull = senderTick_ + d + 32 * rounds;
    }
    double t = static_cast<double>(tickFull) / rate;
    double measured = now - t;
    // The offset is the lowest of the last two seconds: the least-delayed sample fixes the
    // timeline, and one that came through unusually fast (or a clock that drifted) is forgotten
    // within two seconds, where a lowest-ever value would keep the shown pose past the newest sample.
    if (!haveTimeline_) offsets_.clear();
    while (!offsets_.empty() && offsets_.back().second >= measured) offsets_.pop_back();
    offsets_.push_back({now, measured});
    while (offsets_.front().first < now - kOffsetWindow) offsets_.pop_front();
    clockOffset_ = offsets_.front().second;

    // After a rest, the object stood still until just before this sample.
    if (latestWasRest_ && s.kind != TransformSample::Kind::Teleport &&
        (buffer_.empty() || t - buffer_.back().time > 1.5 / rate))
        buffer_.push_back({t - 1.0 / rate, latestPosition_, latestRotation_});
    if (!buffer_.empty() && t < buffer_.back().time) {  // a timeline reset
        buffer_.clear();
        haveRenderTime_ = false;
    }
    buffer_.push_back({t, p, q});
    while (buffer_.size() > 64) buffer_.pop_front();

    senderTick_ = tickFull;
    lastArrival_ = now;
    haveTimeline_ = true;
    latestPosition_ = p;
    latestRotation_ = q;
    latestWasRest_ = s.kind == TransformSample::Kind::Rest || s.kind == TransformSample::Kind::Teleport;
    if (!interpolate) Show(p, q);
}

void NetworkTransform::Update() {
    if (!IsSpawned() || IsOwner() || !interpolate || buffer_.empty()) return;
    // The shown time runs with the frames, a little faster or slower (at most a tenth) to catch up
    // with where the samples say it should be; only a large error makes it jump. The estimate
    // itself jumps whenever a sample comes through faster than those before it.
    const double now = engine().time.unscaledTime;
    const double target = now - clockOffset_ - interpolationDelay;
    if (!haveRenderTime_ || std::abs(target - renderTime_) > kRenderTimeSnap) {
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
    bool extrapolated = false;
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
            if (!latestWasRest_ && span > 0 && span <= kMaxExtrapolationSpan && ahead > 0) {
                p = b.position + (b.position - a.position) * static_cast<float>(ahead / span);
                extrapolated = true;
            }
        }
    }
    // When the samples come back after a guess, the guess was off (the bike hit something,
    // turned): the copy glides from where it is to the true path instead of jumping there.
    if (wasExtrapolated_ && !extrapolated && haveShown_) correction_ = shownPosition_ - p;
    wasExtrapolated_ = extrapolated;
    // It fades by a share each second and by a least speed, so it is always gone soon.
    const float dt = static_cast<float>(std::max(0.0, now - lastCorrection_));
    lastCorrection_ = now;
    const float error = correction_.magnitude();
    const float left = std::max(0.0f, error * std::exp(-dt / kCorrectionTime) - kMinCorrectionSpeed * dt);
    correction_ = error > 0 ? correction_ * (left / error) : Vector3::zero();
    Show(p + correction_, q);
    shownPosition_ = p + correction_;
    haveShown_ = true;
}

void NetworkTransform::Show(Vector3 p, Quaternion q) {
    transform()->SetPositionAndRotation(p, q);
}

void NetworkTransform::WriteSpawnExtra(ByteWriter& w) const {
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
    Show(p, Quaternion(q.x / len, q.y / len, q.z / len, q.w / len));
    latestPosition_ = transform()->position();
    latestRotation_ = transform()->rotation();
    haveLatest_ = true;
    return true;
}

}  // namespace net

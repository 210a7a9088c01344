/*
 * Runs the effect on the CPU: Update passes the frame time to Simulate, which ages, moves and
 * removes particles, then emits new ones through Emit and SpawnOne. Enabling the component
 * registers it with the SceneRenderer as a QuadSource, and SubmitQuads turns the live particles
 * into sorted quads. Play restarts the emission cycle, while the random generator is seeded just
 * once, by the first Play or Emit.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    if (!registered_) engine().module<SceneRenderer>().Register(static_cast<QuadSource*>(this));
    registered_ = true;
}

void ParticleSystem::OnDisable() {
    if (registered_)
        if (auto* r = engine().findModule<SceneRenderer>()) r->Unregister(static_cast<QuadSource*>(this));
    registered_ = false;
}

// The registered_ check in OnDisable makes this second call harmless when the component was
// already disabled.
void ParticleSystem::OnDestroy() {
    OnDisable();
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

void ParticleSystem::Play() {
    if (!seeded_) {
        // Xorshift never leaves a state of 0, so a seed of 0 is replaced by 1.
        rng_ = randomSeed ? randomSeed : 1;
        seeded_ = true;
    }
    // Calling Play on a running effect changes nothing: the cycle goes on and the burst is not
    // repeated.
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    cycleTime_ = 0;
    emitCarry_ = 0;
    if (burst > 0) Emit(burst);
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    playing_ = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() {
    particles_.clear();
}

float ParticleSystem::NextRandom() {
    // xorshift32: cheap, and separate from the game's shared generator so effects never disturb it.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result can be 0 but stays below 1.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::SpawnOne() {
    // Particles over the limit are dropped, not postponed: Simulate has already taken them off
    // emitCarry_.
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    const Transform* t = transform();
    // A direction within the cone: uniform over the cap of the unit sphere.
    float cosMax = Mathf::Cos(Mathf::Clamp(coneAngle, 0.0f, 180.0f) * Mathf::Deg2Rad);
    // Equal steps in z cover equal areas of a sphere, so a uniform z between cosMax and 1 spreads
    // directions evenly. A coneAngle of 90 gives cosMax 0, a half sphere.
    float z = 1.0f - NextRandom() * (1.0f - cosMax);
    float phi = NextRandom() * 2.0f * Mathf::PI;
    float r = Mathf::Sqrt(Mathf::Max(0.0f, 1.0f - z * z));
    Vector3 local(r * Mathf::Cos(phi), r * Mathf::Sin(phi), z);
    Vector3 dir = t->rotation() * local;
    Vector3 offset;
    if (shapeRadius > 0) {
        // The square root keeps the disc evenly filled; without it particles would crowd the
        // centre. A random 0.25 lands at half the radius.
        float a = NextRandom() * 2.0f * Mathf::PI, d = Mathf::Sqrt(NextRandom()) * shapeRadius;
        offset = t->rotation() * Vector3(Mathf::Cos(a) * d, Mathf::Sin(a) * d, 0);
    }
    float speed = startSpeed * (1.0f + speedRandomness * (NextRandom() * 2.0f - 1.0f));
    float life = startLifetime * (1.0f - lifetimeRandomness * NextRandom());
    // The smallest lifetime keeps the division by lifetime in SubmitQuads away from zero.
    particles_.push_back({t->position() + offset, dir * speed, 0.0f, Mathf::Max(life, 1e-3f)});
}

void ParticleSystem::Emit(int count) {
    if (!seeded_) {
        rng_ = randomSeed ? randomSeed : 1;
        seeded_ = true;
    }
    for (int i = 0; i < count; ++i) SpawnOne();
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Age and move the particles that exist.
    Vector3 g = Vector3(0, -9.81f, 0) * gravityModifier;
    // Clamping stops a particle when drag * dt exceeds 1, where it would otherwise fly backwards.
    float keep = Mathf::Clamp01(1.0f - drag * dt);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
    }
    // Dead particles go before emission, which frees their places under maxParticles.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_ || !emitting_) return;
    float remaining = dt;
    // The frame is cut where a cycle ends. With duration 1, cycleTime_ 0.9 and dt 0.3, the first
    // step is 0.1, then the burst comes, and the next step takes the other 0.2.
    while (remaining > 0) {
        float step = remaining;
        bool cycleEnds = cycleTime_ + step >= duration;
        if (cycleEnds) step = Mathf::Max(0.0f, duration - cycleTime_);
        // Fractions carry over between frames: at 20 per second and steps of 0.016 s the carry
        // grows by 0.32, so the fourth step reaches 1.28, emits one and keeps 0.28.
        emitCarry_ += emissionRate * step;
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
        cycleTime_ += step;
        remaining -= step;
        if (cycleEnds) {
            if (!loop) {
                emitting_ = false;
                playing_ = false;
                return;
            }
            cycleTime_ = 0;
            if (burst > 0) Emit(burst);
        }
        // With no duration each step is 0 and remaining never shrinks, so the loop must be left
        // here.
        if (duration <= 0) break;
    }
}

Bounds ParticleSystem::quadBounds() const {
    if (particles_.empty()) return Bounds(transform()->position(), Vector3::zero());
    Vector3 lo = particles_[0].position, hi = lo;
    for (auto& p : particles_) {
        lo = Vector3::Min(lo, p.position);
        hi = Vector3::Max(hi, p.position);
    }
    Bounds b;
    b.SetMinMax(lo, hi);
    b.Expand(Mathf::Max(startSize, endSize));
    return b;
}

void ParticleSystem::SubmitQuads(QuadList& list, const CameraView& camera) {
    if (particles_.empty()) return;
    Vector3 right = camera.right(), up = camera.up(), fwd = camera.forward();
    // Far particles first, so blending looks right within the effect.
    std::vector<std::pair<float, const Particle*>> order;
    order.reserve(particles_.size());
    // Depth is measured along the view direction. The pointers hold because particles_ does not
    // change before the quads are added.
    for (auto& p : particles_) order.push_back({Vector3::Dot(p.position - camera.position, fwd), &p});
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    Texture* tex = texture ? texture.get() : DefaultTexture().get();
    list.BeginGroup(tex, blend, (quadBounds().center - camera.position).magnitude());
    for (auto& [depth, p] : order) {
        float t = p->age / p->lifetime;
        float s = Mathf::Lerp(startSize, endSize, t);
        list.AddQuad(p->position, right, up, {s, s}, Color::Lerp(startColor, endColor, t));
    }
}

std::shared_ptr<Texture> ParticleSystem::DefaultTexture() {
    static std::shared_ptr<Texture> dot = [] {
        const int n = 32;
        std::vector<uint8_t> px(n * n * 4, 255);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                // Alpha falls from the centre to 0 at the rim, and squaring softens it: halfway
                // out, 0.5 becomes 0.25, stored as 63.
                float a = Mathf::Clamp01(1.0f - Mathf::Sqrt(dx * dx + dy * dy));
                px[(y * n + x) * 4 + 3] = static_cast<uint8_t>(a * a * 255.0f);
            }
        auto t = Texture::FromPixels(n, n, std::move(px));
        t->wrapMode = TextureWrapMode::Clamp;
        t->name = "Particle";
        return t;
    }();
    return dot;
}

}  // namespace engine

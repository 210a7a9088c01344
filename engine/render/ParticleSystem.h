#pragma once
// A CPU particle effect (sparks, dust, smoke puffs) drawn as camera-facing quads.
//
// While playing it emits `emissionRate` particles per second (plus any `burst` at the start of
// each cycle) from a cone around its object's forward axis; each particle flies at `startSpeed`,
// falls with gravity × `gravityModifier`, and fades from `startColor` to `endColor` while its size
// goes from `startSize` to `endSize` over its lifetime. Stop() ends the emission; particles
// already alive finish their lives. Particles live in world space: moving the emitter leaves a trail.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/render/QuadList.h"
#include "engine/render/Texture.h"

namespace engine {

class ParticleSystem final : public MonoBehaviour, public QuadSource {
public:
    bool playOnAwake = false;
    bool loop = true;
    float duration = 1.0f;       // s, one emission cycle; without loop, emission ends after it
    float emissionRate = 20.0f;  // particles per second
    int burst = 0;               // particles emitted at once at the start of each cycle
    int maxParticles = 500;
    float startLifetime = 1.0f;       // s
    float lifetimeRandomness = 0.2f;  // 0..1, fraction by which a lifetime may be shorter
    float startSpeed = 2.0f;          // m/s
    float speedRandomness = 0.3f;     // 0..1, fraction by which a speed may vary either way
    float coneAngle = 25.0f;          // degrees, half-angle of the emission cone around forward
    float shapeRadius = 0.0f;         // m, particles start within this distance of the object
    float startSize = 0.1f;           // m
    float endSize = 0.1f;             // m
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    float gravityModifier = 0.0f;  // multiplies 9.81 m/s² downwards
    float drag = 0.0f;             // 1/s, fraction of speed lost per second
    QuadBlend blend = QuadBlend::Alpha;
    std::shared_ptr<Texture> texture;  // null: a soft round dot
    uint32_t randomSeed = 1;           // particles repeat exactly for the same seed

    void Play();
    // Stops emitting; live particles go on. With clear, they are removed at once too.
    void Stop(bool clear = false);
    void Clear();
    // Emits `count` particles now, playing or not.
    void Emit(int count);
    // Advances the effect by `seconds` (Update calls it with the frame time).
    void Simulate(float seconds);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    // Playing, or particles still alive.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    struct Particle {
        Vector3 position;  // m, world
        Vector3 velocity;  // m/s
        float age;         // s
        float lifetime;    // s
    };
    const std::vector<Particle>& particles() const { return particles_; }

    Bounds quadBounds() const override;
    void SubmitQuads(QuadList& list, const CameraView& camera) override;
    // The soft round dot used when no texture is set.
    static std::shared_ptr<Texture> DefaultTexture();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    float NextRandom();  // 0..1
    void SpawnOne();

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0;  // s into the current cycle
    float emitCarry_ = 0;  // fraction of a particle owed by the emission rate
    uint32_t rng_ = 1;
    bool seeded_ = false;
    bool registered_ = false;
};

}  // namespace engine

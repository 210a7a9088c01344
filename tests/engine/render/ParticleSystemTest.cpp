// The CPU particle effect: emission, lifetimes, stopping, limits and repeatability.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;

namespace {

struct ParticleTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    ParticleSystem* Make() {
        auto* ps = GameObject::Create("Dust")->AddComponent<ParticleSystem>();
        ps->emissionRate = 20;
        ps->startLifetime = 0.5f;
        // With no spread in lifetime, the counts expected below can be worked out from rate and
        // time.
        ps->lifetimeRandomness = 0;
        return ps;
    }
    void Run(ParticleSystem* ps, float seconds, float step = 0.02f) {
        // The small margin keeps rounding in the summed t from adding a step: 0.2 s is 10 steps of
        // 0.02. A time that is not a multiple is rounded up, so 0.25 s runs 13 steps, or 0.26 s.
        for (float t = 0; t < seconds - 1e-6f; t += step) ps->Simulate(step);
    }
};

}  // namespace

TEST_F(ParticleTest, EmitsAtItsRateAndParticlesDieAtTheirLifetime) {
    ParticleSystem* ps = Make();
    EXPECT_FALSE(ps->isPlaying());
    Run(ps, 0.2f);
    EXPECT_EQ(ps->particleCount(), 0) << "nothing before Play";
    ps->Play();
    Run(ps, 0.25f);
    // 20 per second over the 0.26 s that really ran is 5.2, so five whole particles are out and
    // none has reached 0.5 s.
    EXPECT_EQ(ps->particleCount(), 5);
    // After the first half second, births and deaths balance at rate × lifetime.
    Run(ps, 1.0f);
    // 20 * 0.5 = 10; one either way allows for births and deaths falling on steps.
    EXPECT_NEAR(ps->particleCount(), 10, 1);
    for (auto& p : ps->particles()) EXPECT_LT(p.age, 0.5f);
}

TEST_F(ParticleTest, StopEndsEmissionAndLetsLiveParticlesFinish) {
    ParticleSystem* ps = Make();
    ps->Play();
    Run(ps, 0.5f);
    int alive = ps->particleCount();
    ASSERT_GT(alive, 0);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isAlive());
    // Long enough for the oldest particles to die but not the youngest. The next 0.5 s covers a
    // full lifetime, so nothing can be left.
    Run(ps, 0.1f);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_LT(ps->particleCount(), alive);
    Run(ps, 0.5f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isAlive());
    ps->Play();
    Run(ps, 0.1f);
    // Passing true removes the live particles at once, with no Simulate call needed.
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, OneShotBurstsRespectTheLimitAndEndOnTheirOwn) {
    ParticleSystem* ps = Make();
    ps->loop = false;
    ps->duration = 0.3f;
    ps->burst = 30;
    ps->maxParticles = 25;
    ps->emissionRate = 0;
    ps->Play();
    // Play itself fires the burst, before any step, and 30 is cut to the limit of 25.
    EXPECT_EQ(ps->particleCount(), 25);
    // This passes the 0.3 s duration, which ends playing because loop is off; the run after it
    // outlasts the 0.5 s lifetime.
    Run(ps, 0.4f);
    EXPECT_FALSE(ps->isPlaying());
    Run(ps, 0.5f);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, ParticlesFlyWithinTheConeFallWithGravityAndRepeatForASeed) {
    auto burst = [&](uint32_t seed) {
        ParticleSystem* ps = Make();
        ps->transform()->setEulerAngles({-90, 0, 0});  // forward points up
        ps->coneAngle = 10;
        ps->startSpeed = 5;
        // The seed has to be set before Emit, which draws the random directions.
        ps->randomSeed = seed;
        ps->Emit(40);
        return ps;
    };
    ParticleSystem* a = burst(7);
    // The extra 0.01 degrees absorbs rounding for particles at the edge of the cone.
    for (auto& p : a->particles()) EXPECT_LE(Vector3::Angle(p.velocity, Vector3::up()), 10.01f);
    ParticleSystem* same = burst(7);
    ParticleSystem* other = burst(8);
    int differ = 0;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(a->particles()[i].velocity, same->particles()[i].velocity);
        differ += a->particles()[i].velocity != other->particles()[i].velocity;
    }
    EXPECT_GT(differ, 30);
    a->gravityModifier = 1;
    Vector3 before = a->particles()[0].velocity;
    a->Simulate(0.1f);
    // Gravity of 9.81 over 0.1 s takes 0.981 off the upward speed.
    EXPECT_NEAR(a->particles()[0].velocity.y, before.y - 0.981f, 1e-3f);
}

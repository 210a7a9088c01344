// Every bike over the obstacles of ordinary riding (a kerb, a ramp's drop, a hard stop) keeps its
// rider, and a wall at 40 km/h throws the rider off. Prints a line of figures a run; for tuning,
// OBSTACLE_BIKE=N rides only bike N and OBSTACLE_TRACE=1 prints every frame after the obstacle.
#include <cstdio>
#include <cstdlib>

#include "BikeFixture.h"
#include "engine/physics/BoxCollider.h"
#include "game/rider/MotoStatus.h"

using namespace engine;
using namespace biketest;

namespace {

enum class Obstacle { Kerb, RampDrop, HardBrake, Wall };

struct Outcome {
    bool thrownOff = false;
    float maxRoll = 0;  // degrees, largest lean either side after the obstacle
    float speedAt = 0;  // m/s, when the obstacle was reached
    float maxJolt = 0;  // m/s, largest speed change between two frames after it
    float maxPitch = 0; // degrees
};

struct Obstacles : BikeFixture {
    void Box(World& w, const char* name, Vector3 pos, Vector3 size, float pitch = 0) {
        w.In([&] {
            GameObject* g = GameObject::Create(name);
            g->tag = "Ground";
            g->transform()->SetPositionAndRotation(pos, Quaternion::Euler(pitch, 0, 0));
            g->AddComponent<BoxCollider>()->setSize(size);
        });
    }

    // Rides straight ahead on the throttle, holding `cruise` (m/s), into the obstacle at z = 200.
    Outcome Ride(int bike, Obstacle o, float cruise) {
        data = content::Bikes().at(static_cast<size_t>(bike));
        World& w = Host();
        const float z0 = 200;
        switch (o) {
            case Obstacle::Kerb: Box(w, "Kerb", {0, 0.06f, z0}, {8, 0.12f, 0.3f}); break;
            case Obstacle::RampDrop:
                Box(w, "Ramp", {0, 0.752f, z0 - 7.98f}, {6, 0.2f, 8.18f}, -12);  // as on the test track
                Box(w, "RampTop", {0, 0.85f, z0}, {6, 1.7f, 8});
                break;
            case Obstacle::Wall: Box(w, "Wall", {0, 1.5f, z0}, {8, 3, 1}); break;
            case Obstacle::HardBrake: break;
        }
        game::MotoController* m = w.Bike();
        auto* s = m->GetComponent<game::MotoStatus>();
        Outcome r;
        bool throttle = false, reached = false;
        float after = 0, lastV = 0;
        for (int i = 0; i < 3000 && after < 3.0f; ++i) {
            const float z = m->transform()->position().z;
            const float v = m->rb->velocity().magnitude();
            const bool brakeNow = o == Obstacle::HardBrake && z > z0;
            const bool want = !brakeNow && v < cruise;
            if (want != throttle) {
                throttle = want;
                want ? Press(w, "Forward") : Release(w, "Forward");
            }
            if (brakeNow && !reached) Press(w, "Backward");
            if (!reached && z > z0 - (o == Obstacle::RampDrop ? 13 : o == Obstacle::Wall ? 4 : 1)) {
                reached = true;
                r.speedAt = v;
            }
            if (reached) {
                after += kDt;
                r.maxJolt = Mathf::Max(r.maxJolt, Mathf::Abs(v - lastV));
                r.maxPitch = Mathf::Max(r.maxPitch, s->wheelieAngle);
                r.maxRoll = Mathf::Max(r.maxRoll, Mathf::Abs(Mathf::DeltaAngle(0, m->transform()->eulerAngles().z)));
            }
            if (s->dislodged.value()) {
                r.thrownOff = true;
                break;
            }
            lastV = v;
            if (std::getenv("OBSTACLE_TRACE") && reached && after < 3.0f)
                std::printf("  t %.2f z %.2f y %.2f v %.2f pitch %.1f wh %d air %d acc %.1f com %s\n", after,
                            z, m->transform()->position().y, v, s->wheelieAngle, m->isOnWheelie,
                            m->isAirborne, m->controls.throttle, m->rb->centerOfMass().ToString().c_str());
            Step();
        }
        worlds.clear();
        return r;
    }
};

}  // namespace

TEST_F(Obstacles, OrdinaryRidingKeepsTheRiderOnAndAWallThrowsItOff) {
    struct Case {
        Obstacle o;
        float cruise;  // m/s
        bool off;
        const char* what;
    } cases[] = {
        {Obstacle::Kerb, 13.9f, false, "kerb at 50 km/h"},
        {Obstacle::RampDrop, 13.9f, false, "ramp drop at 50 km/h"},
        {Obstacle::HardBrake, 16.7f, false, "hard brake from 60 km/h"},
        {Obstacle::Wall, 11.1f, true, "wall at 40 km/h"},
    };
    for (int bike = 0; bike < 4; ++bike) {
        if (std::getenv("OBSTACLE_BIKE") && bike != std::atoi(std::getenv("OBSTACLE_BIKE"))) continue;
        for (const Case& c : cases) {
            Outcome r = Ride(bike, c.o, c.cruise);
            std::printf("bike %d %-24s at %5.1f m/s: %-10s max roll %5.1f, jolt %5.2f m/s, pitch %5.1f\n", bike,
                        c.what, r.speedAt, r.thrownOff ? "thrown off" : "rider on", r.maxRoll, r.maxJolt, r.maxPitch);
            EXPECT_GT(r.speedAt, c.cruise * 0.85f) << "bike " << bike << " " << c.what;
            EXPECT_EQ(r.thrownOff, c.off) << "bike " << bike << " " << c.what;
            if (!c.off) EXPECT_LT(r.maxRoll, 30.0f) << "bike " << bike << " " << c.what;
        }
    }
}

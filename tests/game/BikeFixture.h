#pragma once
// A small riding world: flat ground, the riding controls, and a bike spawned as the local
// player's networked object of a host on the loopback address. Frames are stepped with the
// physics step as the frame time, so every frame runs exactly one physics step.
#include <gtest/gtest.h>

#include <memory>

#include "content/BikeData.h"
#include "content/BikeFactory.h"
#include "content/RidingControls.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UiControl.h"
#include "game/bike/MotoController.h"
#include "game/bike/MotoSuspensionManager.h"
#include "game/input/MobileController0.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransport.h"

namespace biketest {

using namespace engine;

// The street bike's data with a flat push curve, so pushes are easy to read off.
inline content::BikeData TestBike() {
    content::BikeData d = content::Bikes().at(0);
    d.tuning.engineSettings.accelerationCurve = AnimationCurve::Constant(-10, 10, 1000);
    return d;
}

struct World {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    net::NetworkManager* manager = nullptr;
    net::NetworkTransport* transport = nullptr;

    template <class Fn>
    auto In(Fn&& fn) {
        Engine::Scope scope(*engine);
        return fn();
    }
    // The first bike spawned (the host's), or the first this peer owns or does not own.
    game::MotoController* Bike() const {
        for (auto* o : manager->SpawnedObjects())
            if (auto* m = o->gameObject()->GetComponent<game::MotoController>()) return m;
        return nullptr;
    }
    game::MotoController* BikeOwned(bool owned) const {
        for (auto* o : manager->SpawnedObjects())
            if (auto* m = o->gameObject()->GetComponent<game::MotoController>(); m && m->IsOwner() == owned) return m;
        return nullptr;
    }
};

class BikeFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;
    std::vector<std::unique_ptr<World>> worlds;
    content::BikeData data = TestBike();

    void SetUp() override { PlayerPrefs::Open(":memory:"); }
    void TearDown() override {
        worlds.clear();
        PlayerPrefs::Close();
    }

    World& NewWorld(bool host) {
        worlds.push_back(std::make_unique<World>());
        World& w = *worlds.back();
        w.In([&] {
            // Flat ground as a triangle mesh in 20 m cells, like the roads of the town.
            GameObject* ground = GameObject::Create("Ground");
            ground->tag = "Ground";
            std::vector<Vector3> verts;
            std::vector<int> idx;
            const int n = 40;
            for (int z = 0; z <= n; ++z)
                for (int x = 0; x <= n; ++x) verts.push_back({-400.0f + x * 20.0f, 0, -400.0f + z * 20.0f});
            for (int z = 0; z < n; ++z)
                for (int x = 0; x < n; ++x) {
                    int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                    idx.insert(idx.end(), {a, c, b, b, c, d});
                }
            ground->AddComponent<MeshCollider>()->SetMesh(std::move(verts), std::move(idx));
            if (host) content::BuildRidingControls();
            GameObject* net = GameObject::Create("Network");
            w.transport = net->AddComponent<net::NetworkTransport>();
            w.transport->SetConnectionData("127.0.0.1", 0);
            w.manager = net->AddComponent<net::NetworkManager>();
            w.manager->RegisterTemplate(7, content::BikeTemplate(data));
            w.manager->playerTemplateId = host ? 7 : 0;
        });
        return w;
    }
    World& Host() {
        World& w = NewWorld(true);
        EXPECT_TRUE(w.In([&] { return w.manager->StartHost(); }));
        Step(2);
        return w;
    }
    World& Client() {
        World& c = NewWorld(false);
        c.transport->SetConnectionData("127.0.0.1", worlds.front()->transport->boundPort());
        EXPECT_TRUE(c.In([&] { return c.manager->StartClient(); }));
        for (int i = 0; i < 300 && !(c.manager->IsConnectedClient() && c.Bike()); ++i) Step();
        return c;
    }
    // The test rides `m`: its touch controls are off, so the bike gets what the test writes into
    // its controls record and replicated axes. Call inside the bike's world (w.In).
    static void Ride(game::MotoController* m) {
        m->GetComponent<game::MobileController0>()->setEnabled(false);
    }
    // The test holds `m` where it puts it: ridden by the test, controller off, every body
    // kinematic; what reads the bike (status, rider, tricks, cameras) still runs.
    static void Hold(game::MotoController* m) {
        Ride(m);
        m->setEnabled(false);
        for (Rigidbody* rb : m->gameObject()->GetComponentsInChildren<Rigidbody>(true))
            rb->setIsKinematic(true);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& w : worlds) w->engine->Frame(kDt);
    }
    void StepSeconds(float s) { Step(static_cast<int>(s / kDt + 0.5f)); }
    bool Press(World& w, const char* name) {
        return w.In([&] { return ui::Press(name); });
    }
    bool Release(World& w, const char* name) {
        return w.In([&] { return ui::Release(name); });
    }
};

}  // namespace biketest

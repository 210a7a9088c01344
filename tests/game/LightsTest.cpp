// Turn signals, hazard, brake light and siren on a spawned bike: blink timing, one mode at a
// time, refusal while thrown off, replication to a client, siren alternation and its sounds.
#include "BikeFixture.h"
#include "content/BikeAccessories.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "game/accessories/PiscaAlertaSetasSystem.h"
#include "game/accessories/SetasConfig.h"
#include "game/accessories/SirenSystem.h"
#include "game/player/LocalPlayer.h"
#include "game/rider/MotoStatus.h"

namespace biketest {
namespace {

using game::PiscaAlertaSetasSystem;
using game::SetasConfig;
using game::SirenSystem;

bool Lit(const std::shared_ptr<Material>& m) { return m && m->IsKeywordEnabled("_EMISSION"); }

// What the signal lamps of a bike show: every left lamp and every right lamp must agree.
struct Lamps {
    bool left = false, right = false;
    bool inStep = true;  // all meshes show the same
};
Lamps SignalLamps(const PiscaAlertaSetasSystem& l) {
    Lamps out;
    bool first = true;
    for (auto& s : l.setasConfig) {
        bool a = Lit(s->setaEsquerda), b = Lit(s->setaDireita);
        if (first) out.left = a, out.right = b, first = false;
        else out.inStep &= (a == out.left && b == out.right);
    }
    return out;
}
bool BrakeLit(const PiscaAlertaSetasSystem& l) {
    return Lit(l.TraseiraMesh->materials().at(l.luzDeFreioIndex));
}

class Lights : public BikeFixture {
protected:
    PiscaAlertaSetasSystem* LightsOf(game::MotoController* m) { return m->GetComponent<PiscaAlertaSetasSystem>(); }
};

TEST_F(Lights, EachModeBlinksDarkFirstWithAPeriodOfEightTenthsAndItsIconFollows) {
    World& w = Host();
    auto* l = LightsOf(w.Bike());
    ASSERT_EQ(l->setasConfig.size(), 2u);  // front and rear clusters
    for (auto& s : l->setasConfig) ASSERT_TRUE(s->setaEsquerda && s->setaDireita);

    struct Row {
        const char* control;
        bool left, right;
        Color litIcon;
    };
    const Row rows[] = {
        {"SetaEsquerda", true, false, SetasConfig::kSignalGlow},
        {"SetaDireita", false, true, SetasConfig::kSignalGlow},
        {"PiscaAlerta", true, true, PiscaAlertaSetasSystem::kHazardIconLit},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control);
        ASSERT_TRUE(w.In([&] { return ui::Tap(r.control); }));
        Step();
        ui::Image* icon = std::string(r.control) == "SetaEsquerda" ? l->SetaEsquerda.get()
                          : std::string(r.control) == "SetaDireita" ? l->SetaDireita.get()
                                                                    : l->PiscaAlerta.get();
        ASSERT_TRUE(icon);
        // Mid-phase samples: dark, lit, dark, lit.
        float at = 0;
        for (float sample : {0.2f, 0.6f, 1.0f, 1.4f}) {
            StepSeconds(sample - at);
            at = sample;
            bool lit = sample == 0.6f || sample == 1.4f;
            Lamps s = SignalLamps(*l);
            EXPECT_TRUE(s.inStep) << "at " << sample;
            EXPECT_EQ(s.left, lit && r.left) << "at " << sample;
            EXPECT_EQ(s.right, lit && r.right) << "at " << sample;
            EXPECT_EQ(icon->color, lit ? r.litIcon : PiscaAlertaSetasSystem::kIconDark) << "at " << sample;
        }
        // Pressing the active mode's control again turns it off at once.
        ASSERT_TRUE(w.In([&] { return ui::Tap(r.control); }));
        Step();
        EXPECT_FALSE(l->left.value() || l->right.value() || l->piscaAlerta.value());
        Lamps off = SignalLamps(*l);
        EXPECT_FALSE(off.left || off.right);
        EXPECT_EQ(icon->color, PiscaAlertaSetasSystem::kIconDark);
    }
}

TEST_F(Lights, OneModeAtATimeAndNoneWhileThrownOff) {
    World& w = Host();
    auto* l = LightsOf(w.Bike());
    w.In([&] { return ui::Tap("SetaEsquerda"); });
    StepSeconds(0.6f);
    ASSERT_TRUE(SignalLamps(*l).left);
    // Hazard clears left, darkens every lamp at once and starts dark.
    w.In([&] { return ui::Tap("PiscaAlerta"); });
    Step();
    EXPECT_FALSE(l->left.value());
    EXPECT_TRUE(l->piscaAlerta.value());
    EXPECT_FALSE(SignalLamps(*l).left || SignalLamps(*l).right);
    StepSeconds(0.5f);
    EXPECT_TRUE(SignalLamps(*l).left && SignalLamps(*l).right);

    // Thrown off: the controls do nothing, the mode that is on keeps blinking.
    w.In([&] { w.Bike()->GetComponent<game::MotoStatus>()->dislodged.setValue(true); });
    Step();
    for (const char* c : {"SetaEsquerda", "SetaDireita", "PiscaAlerta"}) {
        w.In([&] { return ui::Tap(c); });
        Step();
        EXPECT_TRUE(l->piscaAlerta.value()) << c;
        EXPECT_FALSE(l->left.value() || l->right.value()) << c;
    }
    bool seenLit = false, seenDark = false;
    for (int i = 0; i < 60; ++i) {
        Step();
        (SignalLamps(*l).left ? seenLit : seenDark) = true;
    }
    EXPECT_TRUE(seenLit && seenDark);
}

TEST_F(Lights, BrakeLampAndStatesReachTheClientWhichBlinksInItsOwnPhase) {
    World& host = Host();
    World& client = Client();
    auto* mine = LightsOf(host.BikeOwned(true));
    auto* copy = LightsOf(client.BikeOwned(false));
    ASSERT_TRUE(mine && copy);
    auto settle = [&](auto cond) {
        for (int i = 0; i < 100 && !cond(); ++i) Step();
        return cond();
    };

    // Brake held: on every peer; released: off.
    ASSERT_TRUE(Press(host, "Backward"));
    EXPECT_TRUE(settle([&] { return copy->luzDeFreio.value() && BrakeLit(*copy); }));
    EXPECT_TRUE(mine->luzDeFreio.value() && BrakeLit(*mine));
    ASSERT_TRUE(Release(host, "Backward"));
    EXPECT_TRUE(settle([&] { return !copy->luzDeFreio.value() && !BrakeLit(*copy); }));
    EXPECT_FALSE(BrakeLit(*mine));

    // (LocalPlayer::Bike() is process-wide, so with two peers in one process the host's bike is
    // worked directly rather than through the play-screen controls.)
    // Left for half a second leaves the client's clock part-way through a phase; turning left off
    // darkens its lamps but keeps that clock, and a new mode does not restart it on the client.
    host.In([&] { mine->ActivateSetaEsquerda(); });
    ASSERT_TRUE(settle([&] { return copy->left.value(); }));
    StepSeconds(0.5f);
    host.In([&] { mine->ActivateSetaEsquerda(); });
    ASSERT_TRUE(settle([&] { return !copy->left.value(); }));
    EXPECT_FALSE(SignalLamps(*copy).left);
    const float clientTime = copy->time;
    const bool clientSwitch = copy->Switch;
    EXPECT_GT(clientTime, 0.0f);
    host.In([&] { mine->ActivateSetaDireita(); });
    EXPECT_EQ(mine->time, 0.0f);
    EXPECT_TRUE(mine->Switch);
    ASSERT_TRUE(settle([&] { return copy->right.value(); }));
    EXPECT_EQ(copy->Switch, clientSwitch);
    EXPECT_GE(copy->time, clientTime);
}

class Siren : public BikeFixture {
protected:
    void SetUp() override {
        BikeFixture::SetUp();
        data = content::Bikes().at(3);  // the police bike
        ASSERT_EQ(data.style, "police");
    }
};

TEST_F(Siren, LampsAlternateAfterADarkStartAndSwitchingOffStopsEverySound) {
    World& w = Host();
    auto* s = w.Bike()->GetComponent<SirenSystem>();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->sirenSounds.size(), 2u);
    auto lamp = [&](int i) { return Lit(s->sirenMesh->materials().at(i)); };
    for (int i : {s->siren1Index, s->siren2Index})
        EXPECT_EQ(s->sirenMesh->materials().at(i)->GetColor("_EmissionColor"), Color(1, 0, 0, 1));
    auto playing = [&] {
        int n = 0;
        for (auto& a : s->sirenSounds) n += a->isPlaying();
        return n;
    };

    ASSERT_TRUE(w.In([&] { return ui::Tap("Sirene"); }));
    Step();
    EXPECT_TRUE(s->sirenActive.value());
    EXPECT_EQ(playing(), 1);
    float at = 0;
    struct Sample {
        float t;
        bool first, second;
    };
    for (Sample x : {Sample{0.2f, false, false}, {0.6f, true, false}, {1.0f, false, true}, {1.4f, true, false}}) {
        StepSeconds(x.t - at);
        at = x.t;
        EXPECT_EQ(lamp(s->siren1Index), x.first) << "at " << x.t;
        EXPECT_EQ(lamp(s->siren2Index), x.second) << "at " << x.t;
    }
    // Both sounds playing (one left from elsewhere) stop together when the siren goes off mid-cycle.
    w.In([&] {
        for (auto& a : s->sirenSounds) a->Play();
    });
    ASSERT_TRUE(w.In([&] { return ui::Tap("Sirene"); }));
    Step();
    EXPECT_FALSE(lamp(s->siren1Index) || lamp(s->siren2Index));
    EXPECT_EQ(playing(), 0);
    EXPECT_EQ(s->time, 0.0f);
}

// A player who joins while a police bike's siren is on sees its lamps flash from the replicated
// state, but hears nothing until the siren is switched again: the sound starts only on a change.
TEST_F(Siren, AJoiningPeerFlashesASirenAlreadyOnButPlaysNoSoundUntilItChanges) {
    World& w = Host();
    auto* s = w.Bike()->GetComponent<SirenSystem>();
    ASSERT_TRUE(w.In([&] { return ui::Tap("Sirene"); }));
    Step();
    ASSERT_TRUE(s->sirenActive.value());
    World& c = Client();
    SirenSystem* copy = c.BikeOwned(false)->GetComponent<SirenSystem>();
    ASSERT_TRUE(copy);
    StepSeconds(1.0f);
    ASSERT_TRUE(copy->sirenActive.value());
    auto playing = [](SirenSystem* x) {
        int n = 0;
        for (auto& a : x->sirenSounds) n += a->isPlaying();
        return n;
    };
    bool flashed = false;
    for (int i = 0; i < 50; ++i) {
        Step();
        flashed |= Lit(copy->sirenMesh->materials().at(copy->siren1Index)) ||
                   Lit(copy->sirenMesh->materials().at(copy->siren2Index));
        EXPECT_EQ(playing(copy), 0);
    }
    EXPECT_TRUE(flashed);
    // Off and on again: now the joined peer plays a sound too.
    w.In([&] { s->StartStopSiren(); });
    StepSeconds(0.3f);
    w.In([&] { s->StartStopSiren(); });
    StepSeconds(0.3f);
    EXPECT_EQ(playing(copy), 1);
}

TEST_F(Siren, EachStartPicksOneSoundAtRandom) {
    World& w = Host();
    auto* s = w.Bike()->GetComponent<SirenSystem>();
    Random::InitState(7);
    int picked[2] = {0, 0};
    for (int i = 0; i < 24; ++i) {
        w.In([&] { s->StartStopSiren(); });
        for (int k = 0; k < 2; ++k) picked[k] += s->sirenSounds[k]->isPlaying();
        w.In([&] { s->StartStopSiren(); });
    }
    EXPECT_EQ(picked[0] + picked[1], 24);
    EXPECT_GT(picked[0], 0);
    EXPECT_GT(picked[1], 0);
}

TEST_F(Lights, TheSirenControlShowsOnlyForABikeWithASiren) {
    World& w = Host();
    Step();
    EXPECT_EQ(w.Bike()->GetComponent<SirenSystem>(), nullptr);
    EXPECT_FALSE(w.In([&] { return GameObject::Find("Sirene") != nullptr; }));
    EXPECT_TRUE(w.In([&] { return GameObject::Find("PiscaAlerta") != nullptr; }));
}

TEST_F(Siren, TheSirenControlShowsOnThePoliceBike) {
    World& w = Host();
    Step();
    EXPECT_TRUE(w.In([&] { return GameObject::Find("Sirene") != nullptr; }));
}

}  // namespace
}  // namespace biketest

// Engine and effect sounds: the recorded-sound state machine driven by the buttons on the owner
// and the replicated flags elsewhere, the continuous tone's pitch law and its own bike, the
// at-rest sound, the ground scrape and the button clicks.
#include "BikeFixture.h"
#include "content/BikeAccessories.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/accessories/AudioSystem.h"
#include "game/accessories/ButtonSound.h"
#include "game/accessories/ColliderSound.h"
#include "game/accessories/MotoSound.h"
#include "game/accessories/ObjectSound.h"
#include "game/rider/MotoStatus.h"

namespace biketest {
namespace {

using game::AudioSystem;

// Each test builds its world through Host() or Client(), presses on-screen buttons by name and
// steps frames. It then compares component state with what the sound rules predict.
class Sounds : public BikeFixture {
protected:
    void SetUp() override {
        BikeFixture::SetUp();
        // Stored before a test body calls Host(), so the bike is set up with the preference
        // already in place. The button test below relies on this when it asserts that wheelieBtn
        // is set.
        PlayerPrefs::SetInt("jm", 0);  // button layout: the wheelie button is shown
    }
    static AudioSystem* Audio(game::MotoController* m) { return m->GetComponentInChildren<AudioSystem>(true); }
    static game::MotoSound* Tone(game::MotoController* m) { return m->GetComponentInChildren<game::MotoSound>(true); }
    // Which of acelerando, reduzindo, parado, corte play, as "ARPC" with '-' for silent.
    static std::string Playing(const AudioSystem& a) {
        // Every sound keeps a fixed position in the string, so one comparison also catches two
        // sounds overlapping: "A--C" would be throttle still audible under the cut.
        std::string s;
        s += a.acelerando->isPlaying() ? 'A' : '-';
        s += a.reduzindo->isPlaying() ? 'R' : '-';
        s += a.parado->isPlaying() ? 'P' : '-';
        s += a.corte->isPlaying() ? 'C' : '-';
        return s;
    }
};

TEST_F(Sounds, ButtonsDriveTheEngineSoundsWithWheelieAsThrottleAndCutSilencing) {
    World& w = Host();
    AudioSystem* a = Audio(w.Bike());
    ASSERT_TRUE(a && a->forwardBtn && a->corteBtn && a->wheelieBtn);
    Step(2);
    EXPECT_EQ(Playing(*a), "--P-");
    EXPECT_TRUE(a->temp.value());

    // The flags and the string are checked separately because the flags record what is held while
    // the string records what is heard. Under the cut, f can be true with no throttle sound.
    struct Row {
        const char* action;  // "+Name" press, "-Name" release
        bool f, c;
        const char* sounds;
    };
    // The rows form one continuous session: each starts from the buttons and sounds the previous
    // row left behind, so inserting or reordering rows changes the expected values. The last
    // "-Corte" row, for example, expects "A---" with no new throttle press, because "+Forward" two
    // rows earlier is still held.
    const Row rows[] = {
        {"+Wheelie", true, false, "A---"},   // the wheelie button alone is throttle
        {"+Forward", true, false, "A---"},
        {"-Wheelie", true, false, "A---"},   // throttle still held
        {"+Corte", true, true, "---C"},      // cut silences the rest
        {"-Corte", true, false, "A---"},     // and the throttle resumes
        {"-Forward", false, false, "-R--"},  // slowing down after release
        {"+Corte", false, true, "---C"},
        {"+Forward", true, true, "---C"},    // throttle under cut starts nothing
        {"-Corte", true, false, "A---"},
        {"-Forward", false, false, "-R--"},
    };
    for (const Row& r : rows) {
        // Skips the leading sign, so "+Wheelie" becomes the button name "Wheelie"; the sign then
        // chooses between Press and Release.
        std::string name = r.action + 1;
        ASSERT_TRUE(r.action[0] == '+' ? Press(w, name.c_str()) : Release(w, name.c_str())) << r.action;
        Step(2);
        EXPECT_EQ(a->isFPressed.value(), r.f) << r.action;
        EXPECT_EQ(a->isCPressed.value(), r.c) << r.action;
        EXPECT_EQ(Playing(*a), r.sounds) << r.action;
    }
    // Once the slowing-down clip ends, the idle request brings the idle sound back.
    StepSeconds(a->reduzindo->clip->length() + 0.2f);
    // The last row left no button held and the slowing-down clip playing. The wait is taken from
    // the clip's own length plus a 0.2 s margin, so replacing the clip does not break the check.
    EXPECT_TRUE(a->temp.value());
    EXPECT_EQ(Playing(*a), "--P-");
}

TEST_F(Sounds, ThrownOffSilencesEverySoundWhileTheFlagsGoOn) {
    World& w = Host();
    AudioSystem* a = Audio(w.Bike());
    ASSERT_TRUE(Press(w, "Forward"));
    Step(2);
    ASSERT_EQ(Playing(*a), "A---");
    w.In([&] { w.Bike()->GetComponent<game::MotoStatus>()->dislodged.setValue(true); });
    // Checked on each of the 30 frames and not just at the end, since a sound that restarts for a
    // single frame would otherwise go unnoticed. Forward stays held throughout, so the throttle
    // still asks for its sound.
    for (int i = 0; i < 30; ++i) {
        Step();
        ASSERT_EQ(Playing(*a), "----") << "frame " << i;
    }
    // A fresh press shows the two halves are separate: the cut flag is still raised, yet the cut
    // sound stays silent.
    ASSERT_TRUE(Press(w, "Corte"));
    Step();
    EXPECT_TRUE(a->isCPressed.value());
    EXPECT_EQ(Playing(*a), "----");
}

TEST_F(Sounds, AClientsCopyWritesNoFlagAndPlaysTheOwnersSounds) {
    World& host = Host();
    World& client = Client();
    AudioSystem* copy = Audio(client.BikeOwned(false));
    ASSERT_TRUE(copy);
    // The copy has no buttons wired up, so the sounds checked below can only come from the flags
    // that arrive from the host.
    EXPECT_FALSE(copy->forwardBtn || copy->corteBtn || copy->wheelieBtn);
    LogCapture log;
    ASSERT_TRUE(Press(host, "Forward"));
    // Replication takes an unknown number of frames, so this waits for the flag with a limit of
    // 100 steps. If it never arrives, the loop ends and the expectation below fails instead of
    // hanging. The two extra steps let the sound catch up with the flag.
    for (int i = 0; i < 100 && !copy->isFPressed.value(); ++i) Step();
    Step(2);
    EXPECT_TRUE(copy->isFPressed.value());
    EXPECT_EQ(Playing(*copy), "A---");
    ASSERT_TRUE(Release(host, "Forward"));
    for (int i = 0; i < 100 && copy->isFPressed.value(); ++i) Step();
    Step(2);
    EXPECT_EQ(Playing(*copy), "-R--");
    EXPECT_FALSE(log.HasError());
}

TEST_F(Sounds, ClicksOfTheRidingButtons) {
    World& w = Host();
    auto* bs = w.In([&] { return GameObject::Find("Forward")->GetComponent<game::ButtonSound>(); });
    ASSERT_TRUE(bs && bs->buttonPressSound && bs->buttonReleaseSound);
    ASSERT_TRUE(Press(w, "Forward"));
    // Read right after the press with no Step of the test's own in between: the click belongs to
    // the button event and does not wait for a later frame. The release must also stop the press
    // click, so the two never overlap here.
    EXPECT_TRUE(bs->buttonPressSound->isPlaying());
    ASSERT_TRUE(Release(w, "Forward"));
    EXPECT_FALSE(bs->buttonPressSound->isPlaying());
    EXPECT_TRUE(bs->buttonReleaseSound->isPlaying());
    EXPECT_EQ(bs->currentlyPlayingSound.get(), bs->buttonReleaseSound.get());
}

// The tone law, with the controller stopped so gear, ratio and throttle hold still.
TEST_F(Sounds, TonePitchFollowsCurveGearAndSpeed) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    game::MotoSound* t = Tone(m);
    ASSERT_TRUE(t && t->audioSource);
    ASSERT_EQ(t->motoController.get(), m);
    w.In([&] { m->setEnabled(false); });
    // The share of the remaining distance to the target pitch that the tone covers in one step. It
    // is computed from EngineFlow, so tuning that value does not invalidate the expectations.
    const float k = kDt * t->EngineFlow;
    // Inputs of one step: a is the throttle axis, g the gear (0 during a gear change), r the gear
    // ratio. fromPitch is the pitch the source has at the start and prevPitch the remembered
    // throttle pitch; they differ in most rows so that blending from the wrong one shows up.
    struct Row {
        float a;
        int g;
        float r;
        bool air;
        float fromPitch, prevPitch;
    };
    const Row rows[] = {
        {2, 2, 0.5f, false, 1.3f, 2.0f},  // throttle: blends from the last throttle pitch
        {2, 0, 0.9f, false, 3.0f, 3.0f},  // throttle during a gear change
        {0, 3, 0.2f, false, 2.0f, 2.5f},  // off: towards 1 + 0.2 g
        {-2, 0, 0.0f, false, 2.0f, 2.5f}, // braking in a gear change: towards 1
        {2, 4, 0.5f, true, 1.0f, 2.5f},   // airborne whatever the throttle
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "a=" << r.a << " g=" << r.g << " air=" << r.air);
        // Every input is written again for each row, so unlike the button table these rows do not
        // depend on their order.
        w.In([&] {
            m->rawCustomAccelerationAxis.setValue(r.a);
            m->engineSettings.currentGear = r.g;
            m->engineSettings.gearRatio = r.r;
            m->isAirborne = r.air;
            t->audioSource->pitch = r.fromPitch;
            t->prevPitch = r.prevPitch;
        });
        // Exactly one step, because the expectation below describes a single blend. A second step
        // would start from the pitch already moved.
        Step();
        float v = m->rb->velocity().magnitude();
        // The blend starts at the current pitch except under throttle on the ground, where it
        // starts at prevPitch. In the first row the source is at 1.3 but the result must lie
        // between 2.0 and the target.
        float target, from = r.fromPitch;
        // Airborne is tested first, so the last row ignores its throttle of 2 and aims at 1.5 +
        // 0.2 x 4 = 2.3 plus the curve's value at 1. The throttle branch samples the curve at
        // ratio plus a tenth of the gear, 0.5 + 0.2 = 0.7 in the first row. With the throttle off,
        // gear 3 gives 1 + 0.6 = 1.6.
        if (r.air) target = 1.5f + 0.2f * r.g + t->engineRPM.Evaluate(1);
        else if (r.a > 0) target = t->engineRPM.Evaluate(r.r + 0.1f * r.g) + 1 + 0.05f * v, from = r.prevPitch;
        else target = 1 + 0.2f * r.g;
        EXPECT_NEAR(t->audioSource->pitch, from + (target - from) * k, 1e-4f);
        // Only throttle on the ground updates the remembered pitch. The airborne row must keep 2.5
        // even though its throttle is open.
        EXPECT_FLOAT_EQ(t->prevPitch, r.a > 0 && !r.air ? t->audioSource->pitch : r.prevPitch);
    }
    // In a gear change without throttle the tone settles at pitch 1 and half volume.
    w.In([&] {
        m->rawCustomAccelerationAxis.setValue(0.0f);
        m->engineSettings.currentGear = 0;
        m->isAirborne = false;
        t->audioSource->pitch = 3;
        t->audioSource->volume = 1;
    });
    // The pitch closes in by a fraction per step and so only approaches its target. It starts 2
    // away and must come within 0.01, a 200-fold reduction, hence the long wait and the tolerance.
    StepSeconds(4);
    EXPECT_NEAR(t->audioSource->pitch, 1.0f, 0.01f);
    EXPECT_NEAR(t->audioSource->volume, 0.5f, 0.01f);
}

TEST_F(Sounds, EachBikesToneFollowsItsOwnBike) {
    World& host = Host();
    World& client = Client();
    Step(5);
    // Covers four bikes: in each world, the one it owns and its copy of the other player's.
    for (World* w : {&host, &client})
        for (bool owned : {true, false}) {
            game::MotoController* m = w->BikeOwned(owned);
            ASSERT_TRUE(m);
            EXPECT_EQ(Tone(m)->motoController.get(), m);
        }
    ASSERT_TRUE(Press(host, "Forward"));
    StepSeconds(3);
    float mine = Tone(host.BikeOwned(true))->audioSource->pitch;
    float other = Tone(host.BikeOwned(false))->audioSource->pitch;
    EXPECT_GT(mine, 1.8f);
    // Both tones live in the host's world, so a tone reading the wrong controller would rise too.
    // The limit of 1.3 leaves room for the throttle-off pitch of gear 1, 1 + 0.2 = 1.2.
    EXPECT_LT(other, 1.3f);

    // A tone outside any bike takes the scene's first controller.
    game::MotoSound* loose = host.In([&] {
        GameObject* go = GameObject::Create("LooseTone");
        go->AddComponent<AudioSource>();
        return go->AddComponent<game::MotoSound>();
    });
    Step();
    EXPECT_TRUE(loose->motoController);
}

TEST_F(Sounds, ScrapeAndSparksWhileTheBikeLiesOnTheRoad) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    auto* left = m->transform()->Find(content::bikeparts::kScrapeLeft)->gameObject()->GetComponent<game::ColliderSound>();
    ASSERT_TRUE(left);
    Step(5);
    EXPECT_FALSE(left->isTouchingGround);
    // Thrown off (the controller lets go of the roll), then laid on its left side.
    w.In([&] { m->GetComponent<game::MotoStatus>()->dislodged.setValue(true); });
    StepSeconds(0.5f);
    // The roll set below would be fought by a controller that is still running, so the test stops
    // here unless being thrown off has disabled it.
    ASSERT_FALSE(m->enabled());
    w.In([&] {
        // Lifted before it is turned, so the bike falls onto the road instead of starting inside
        // it; the loop below gives it up to 150 steps to land.
        m->transform()->setPosition(m->transform()->position() + Vector3(0, 0.3f, 0));
        m->transform()->setRotation(Quaternion::Euler(0, 0, 80));
    });
    for (int i = 0; i < 150 && !left->isTouchingGround; ++i) Step();
    EXPECT_TRUE(left->isTouchingGround);
    EXPECT_TRUE(left->audioSource->isPlaying());
    EXPECT_TRUE(left->particleSystem->isPlaying());
}

// Sound components on their own, in a bare engine.
struct Bare {
    Engine engine;
    template <class Fn>
    auto In(Fn&& fn) {
        // The engine is current only while fn runs, so anything that creates or looks up objects
        // has to go through In. The plain auto return type hands the result back by value.
        Engine::Scope scope(engine);
        return fn();
    }
};

TEST(ObjectSound, AtTheThresholdCountsAsStopped) {
    Bare b;
    game::ObjectSound* os = b.In([&] {
        GameObject* go = GameObject::Create("Crate");
        go->AddComponent<BoxCollider>();
        auto* rb = go->AddComponent<Rigidbody>();
        // Without gravity, falling cannot add to the speed that each row sets.
        rb->setUseGravity(false);
        auto* src = go->AddComponent<AudioSource>();
        src->playOnAwake = false;
        src->clip = Synth::Tone(200, 0.3f);
        src->loop = true;
        auto* s = go->AddComponent<game::ObjectSound>();
        s->objectBody = rb;
        s->objectSoundSource = src;
        return s;
    });
    struct Row {
        float speed;
        bool stopped;
    };
    // The sound plays while the object is stopped, and the threshold itself counts as stopped: 0.1
    // plays, 0.1001 does not. The speeds cross the limit in both directions, so stopping again
    // after moving is covered. Naming Row in the first element lets the list's type be deduced for
    // the others.
    for (Row r : {Row{0.5f, false}, {0.1f, true}, {0.05f, true}, {0.1001f, false}, {0.1f, true}}) {
        b.In([&] { os->objectBody->setVelocity({r.speed, 0, 0}); });
        b.engine.Frame(0.02f);
        EXPECT_EQ(os->isObjectStopped, r.stopped) << r.speed;
        EXPECT_EQ(os->objectSoundSource->isPlaying(), r.stopped) << r.speed;
        if (r.stopped) EXPECT_FLOAT_EQ(os->objectSoundSource->volume, os->objectStopSoundVolume);
    }
}

TEST(ColliderSound, OnlyGroundCountsAndATouchDoesNotRestart) {
    Bare b;
    b.In([&] {
        GameObject* go = GameObject::Create("Peg");
        go->AddComponent<AudioSource>();
        auto* ps = go->AddComponent<ParticleSystem>();
        // The component's audioSource is not assigned here. The checks after the first frame show
        // that it picks up a source by itself, gives it groundSound as its clip and turns
        // playOnAwake off.
        auto* cs = go->AddComponent<game::ColliderSound>();
        cs->groundSound = Synth::Scrape(1);
        cs->particleSystem = ps;
        GameObject* road = GameObject::Create("Road");
        // The tag is what sets the road apart from the wall, which is an otherwise similar box
        // collider.
        road->tag = "Ground";
        auto* roadCol = road->AddComponent<BoxCollider>();
        auto* wallCol = GameObject::Create("Wall")->AddComponent<BoxCollider>();
        return std::tuple{cs, roadCol, wallCol};
    });
    b.engine.Frame(0.02f);
    auto [cs, road, wall] = b.In([&] {
        return std::tuple{FindObjectOfType<game::ColliderSound>(), GameObject::Find("Road")->GetComponent<BoxCollider>(),
                          GameObject::Find("Wall")->GetComponent<BoxCollider>()};
    });
    ASSERT_EQ(cs->audioSource->clip, cs->groundSound);
    EXPECT_FALSE(cs->audioSource->playOnAwake);
    // The trigger callbacks are called directly, so the test needs no real overlap and the
    // colliders' positions do not matter.
    b.In([&] { cs->OnTriggerEnter(*wall); });
    EXPECT_FALSE(cs->isTouchingGround || cs->audioSource->isPlaying());
    b.In([&] { cs->OnTriggerEnter(*road); });
    EXPECT_TRUE(cs->isTouchingGround && cs->audioSource->isPlaying() && cs->particleSystem->isPlaying());
    b.In([&] {
        // The playback position serves as a marker: a restart on the second contact would move it
        // away from 0.5.
        cs->audioSource->setTime(0.5f);
        cs->OnTriggerEnter(*road);
    });
    EXPECT_FLOAT_EQ(cs->audioSource->time(), 0.5f);
    b.In([&] { cs->OnTriggerExit(*wall); });
    EXPECT_TRUE(cs->audioSource->isPlaying());
    // Two enters are answered by a single exit and the sound stops, so contact is kept as a flag
    // and not as a count. Code that lets several ground colliders overlap has to reckon with that.
    b.In([&] { cs->OnTriggerExit(*road); });
    EXPECT_FALSE(cs->isTouchingGround || cs->audioSource->isPlaying() || cs->particleSystem->isPlaying());
}

}  // namespace
}  // namespace biketest

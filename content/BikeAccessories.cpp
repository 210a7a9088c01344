/*
 * Builds a bike's lamps, siren, engine voices and scrape triggers as child objects, then hands the
 * game components the renderers, slot numbers and audio sources they drive. The pieces of a lamp
 * cluster become one mesh with a material per piece, so the piece list, the material list and the
 * lampslots constants must keep the same order. Meshes and clips sit in function-local static
 * caches that live as long as the process and are shared between bikes. PrepareBikeSounds fills
 * the clip caches ahead of time, which works only while it asks with the same kinds and lengths as
 * the builders. The caches have no lock, so calls belong on one thread.
 */
#include "content/BikeAccessories.h"

#include <map>

#include "content/RidingScene.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Matrix4x4.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "game/accessories/AudioSystem.h"
#include "game/accessories/ColliderSound.h"
#include "game/accessories/MotoSound.h"
#include "game/accessories/PiscaAlertaSetasSystem.h"
#include "game/accessories/SetasConfig.h"
#include "game/accessories/SirenSystem.h"

using namespace engine;

namespace content {
namespace {

// Lamp glass and housings: glossy plain surfaces.
std::shared_ptr<Material> Glass(const char* name, Color glass, float gloss = 0.8f) {
    return Surface(name, glass, gloss);
}

// A shape with its place in the cluster: position in metres and Euler angles in degrees, both
// relative to the cluster's own origin.
struct Piece {
    std::shared_ptr<Mesh> mesh;
    Vector3 pos;
    Vector3 euler;
};

// One mesh with a sub-mesh per piece, so each piece has its own material slot.
std::shared_ptr<Mesh> Cluster(const std::string& key, const std::vector<Piece>& pieces) {
    // The key alone decides the result: a second call with a known key gets the first mesh and its
    // pieces are ignored. Pieces must therefore not depend on the bike's data; sizes that differ
    // between bikes go into the object's position instead.
    static std::map<std::string, std::shared_ptr<Mesh>> cache;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::vector<CombineInstance> parts;
    for (const Piece& p : pieces)
        parts.push_back({p.mesh, 0, Matrix4x4::TRS(p.pos, Quaternion::Euler(p.euler), Vector3::one())});
    // With false the parts stay separate sub-meshes in list order. Merged into one, the lamps
    // would share a material and could not be lit one by one.
    auto mesh = Mesh::Combine(parts, false);
    mesh->name = key;
    cache[key] = mesh;
    return mesh;
}

// Material i of `mats` paints piece i of the cluster, so both lists need the same length and
// order. `at` is in the parent's space.
MeshRenderer* ClusterObject(Transform* parent, const char* name, std::shared_ptr<Mesh> mesh,
                            std::vector<std::shared_ptr<Material>> mats, Vector3 at) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->setLocalPosition(at);
    go->AddComponent<MeshFilter>()->setSharedMesh(std::move(mesh));
    auto* mr = go->AddComponent<MeshRenderer>();
    mr->setSharedMaterials(std::move(mats));
    return mr;
}

// Synthesised clips, made once per voice and shared by every bike with that voice.
AudioClipPtr EngineClip(Synth::EngineSound kind, const BikeData& d, float seconds) {
    static std::map<std::string, AudioClipPtr> cache;
    // Everything that shapes the sound is in the key, so two models with the same firing rate and
    // cylinder count share one clip, while another length of the same voice is a separate clip.
    std::string key = Str(static_cast<int>(kind), "/", d.engineHz, "/", d.cylinders, "/", seconds);
    // The lookup inserts an empty pointer for a new key, and the reference lets the next line fill
    // that entry in place.
    auto& clip = cache[key];
    if (!clip) clip = Synth::Engine(kind, d.engineHz, seconds, d.cylinders);
    return clip;
}
// A quieter copy of a clip, for a voice that plays on top of others.
AudioClipPtr Scaled(const AudioClipPtr& clip, float gain) {
    if (!clip) return nullptr;
    // Works on a copy of the samples, because the source clip is shared and must keep its full
    // level for the voices that play it directly.
    std::vector<float> samples = clip->samples();
    for (float& v : samples) v *= gain;
    return AudioClip::Create(clip->name() + "_quiet", std::move(samples), clip->channels(), clip->frequency());
}
// The continuous tone's clip: the idle voice at half volume (it rises to 1 under throttle).
AudioClipPtr ToneClip(const BikeData& d) {
    static std::map<std::string, AudioClipPtr> quiet;
    // Kind and length are left out of this key because they are fixed here: idle, 2 s. The idle
    // source uses the same pair, so that voice is synthesised once for both.
    auto& clip = quiet[Str(d.engineHz, "/", d.cylinders)];
    if (!clip) clip = Scaled(EngineClip(Synth::EngineSound::Idle, d, 2), 0.5f);
    return clip;
}
AudioClipPtr SirenClip(Synth::SirenKind kind) {
    static std::map<int, AudioClipPtr> cache;
    auto& clip = cache[static_cast<int>(kind)];
    if (!clip) clip = Synth::Siren(kind);
    return clip;
}
AudioClipPtr ScrapeClip() {
    static AudioClipPtr clip = Synth::Scrape();
    return clip;
}

// Creates a child object at the parent's origin with a positional source that does not start by
// itself. Callers that need a longer reach or an automatic start change the fields afterwards.
AudioSource* Source(Transform* parent, const char* name, AudioClipPtr clip, bool loop, float volume = 1) {
    GameObject* go = GameObject::Create(name, parent);
    auto* s = go->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = std::move(clip);
    s->loop = loop;
    s->volume = volume;
    s->spatialBlend = 1;
    s->minDistance = 3;
    s->maxDistance = 120;
    return s;
}

void AddLights(GameObject& root, Transform* handles, const BikeData& d) {
    auto* lights = root.AddComponent<game::PiscaAlertaSetasSystem>();
    // The component is added before this return, so on a pedal bike it exists with no renderer and
    // no signal configuration assigned here.
    if (d.style == "pedal") return;  // no lamps: the states are still kept and replicated
    const Color amber{0.9f, 0.55f, 0.1f, 1};
    auto ball = Primitives::Sphere(0.035f, 16);
    auto small = Primitives::Sphere(0.03f, 16);

    // Rear cluster behind the tail: a housing, the brake lamp, the two rear signals.
    auto rear = Cluster("rearLamps", {{Primitives::RoundedBox({0.34f, 0.06f, 0.04f}, 0.015f, 3), {0, 0, 0.012f}, {}},
                                      {Primitives::RoundedBox({0.12f, 0.05f, 0.03f}, 0.015f, 3), {0, 0, 0}, {}},
                                      {small, {-0.14f, 0, -0.005f}, {}},
                                      {small, {0.14f, 0, -0.005f}, {}}});
    // Slots by position in the list: 0 housing, 1 brake, 2 left, 3 right, the numbers lampslots
    // gives. With a rear radius of 0.3 the cluster sits 0.3 + 0.55 = 0.85 m up.
    MeshRenderer* rearMr = ClusterObject(
        root.transform(), bikeparts::kRearLamps, rear,
        {Glass("LampHousing", d.trim, 0.3f), Glass("BrakeLight", {0.45f, 0.04f, 0.04f, 1}), Glass("SignalRearLeft", amber),
         Glass("SignalRearRight", amber)},
        {0, d.rearRadius + 0.55f, -0.67f});
    lights->TraseiraMesh = rearMr;
    lights->luzDeFreioIndex = lampslots::kRearBrake;
    // Each cluster carries its own slot numbers for left and right, since they differ: 2 and 3 at
    // the rear, 1 and 2 at the front.
    auto* rearSetas = rearMr->gameObject()->AddComponent<game::SetasConfig>();
    rearSetas->setaEsquerdaIndex = lampslots::kRearLeft;
    rearSetas->setaDireitaIndex = lampslots::kRearRight;

    // Front cluster on the handlebar: the headlight (always lit) and the two front signals.
    const float barY = d.frontRadius + 0.78f;
    auto front = Cluster("frontLamps", {{Primitives::Cylinder(0.09f, 0.08f, 16), {0, -0.04f, 0.03f}, {90, 0, 0}},
                                        {ball, {-0.22f, 0, 0}, {}},
                                        {ball, {0.22f, 0, 0}, {}}});
    auto headlight = Glass("Headlight", {0.9f, 0.9f, 0.8f, 1});
    headlight->SetColor("_EmissionColor", {2.5f, 2.4f, 2.0f, 1});
    headlight->EnableKeyword("_EMISSION");
    // Parented to `handles`, so the lamps and the beam turn with the steering. The height is in
    // that transform's space: a front radius of 0.3 gives 1.08 - 0.1 = 0.98 above its origin.
    MeshRenderer* frontMr =
        ClusterObject(handles, bikeparts::kFrontLamps, front,
                      {headlight, Glass("SignalFrontLeft", amber), Glass("SignalFrontRight", amber)},
                      {0, barY - 0.1f, 0.02f});
    // The beam: a spot along the road ahead, tipped a little down, lit at night.
    GameObject* beam = GameObject::Create("FarolLuz", frontMr->transform());
    beam->transform()->SetLocalPositionAndRotation({0, -0.04f, 0.12f}, Quaternion::Euler(7, 0, 0));
    auto* spot = beam->AddComponent<Light>();
    spot->type = LightType::Spot;
    spot->color = {1.0f, 0.95f, 0.82f, 1};
    spot->intensity = 9;
    spot->range = 45;      // m
    spot->spotAngle = 64;  // degrees
    spot->innerSpotAngle = 34;
    spot->shadows = LightShadows::None;
    spot->onlyInTheDark = true;
    auto* frontSetas = frontMr->gameObject()->AddComponent<game::SetasConfig>();
    frontSetas->setaEsquerdaIndex = lampslots::kFrontLeft;
    frontSetas->setaDireitaIndex = lampslots::kFrontRight;
    // Both clusters are registered with the one system on the root, which lets front and rear
    // signals follow the same state.
    lights->setasConfig = {rearSetas, frontSetas};
}

void AddSiren(GameObject& root, const BikeData& d) {
    if (d.style != "police") return;
    auto lamp = Primitives::RoundedBox({0.1f, 0.07f, 0.07f}, 0.02f, 3);
    auto bar = Cluster("sirenLamps", {{Primitives::Box({0.36f, 0.04f, 0.04f}), {0, -0.05f, 0}, {}},
                                      {lamp, {-0.13f, 0, 0}, {}},
                                      {lamp, {0.13f, 0, 0}, {}}});
    // Slot 0 is the bar, which no index refers to; 1 and 2 are the two lamps handed to the siren
    // component below.
    MeshRenderer* mr = ClusterObject(root.transform(), bikeparts::kSirenLamps, bar,
                                     {Glass("SirenBar", d.trim, 0.3f), Glass("SirenLamp1", {0.55f, 0.06f, 0.06f, 1}),
                                      Glass("SirenLamp2", {0.55f, 0.06f, 0.06f, 1})},
                                     {0, d.rearRadius + 0.87f, -0.55f});
    auto* siren = root.AddComponent<game::SirenSystem>();
    siren->sirenMesh = mr;
    siren->siren1Index = lampslots::kSiren1;
    siren->siren2Index = lampslots::kSiren2;
    GameObject* sounds = GameObject::Create(bikeparts::kSirenSounds, root.transform());
    sounds->transform()->setLocalPosition({0, 1.2f, -0.5f});
    // The order here is the order in sirenSounds: wail at index 0, yelp at 1.
    for (auto [name, kind] : {std::pair{"Wail", Synth::SirenKind::Wail}, std::pair{"Yelp", Synth::SirenKind::Yelp}}) {
        AudioSource* s = Source(sounds->transform(), name, SirenClip(kind), true, 0.9f);
        s->maxDistance = 300;
        siren->sirenSounds.push_back(s);
    }
}

void AddEngineSounds(GameObject& root, const BikeData& d) {
    // Without an engine sound no EngineSounds child is made at all, so code that looks it up must
    // accept that it is absent.
    if (!d.engineSound) return;
    GameObject* engine = GameObject::Create(bikeparts::kEngineSounds, root.transform());
    engine->transform()->setLocalPosition({0, d.rearRadius + 0.1f, 0});
    auto* audio = engine->AddComponent<game::AudioSystem>();
    using K = Synth::EngineSound;
    // The recorded sounds and the continuous tone play together: each keeps to about half of the
    // output's range, so together they do not clip.
    audio->acelerando = Source(engine->transform(), "Acelerando", EngineClip(K::Accelerating, d, 3), false, 0.45f);
    // Accelerating and slowing down play through once, while idle and cut-off loop for as long as
    // they are wanted. The lengths, 3 s for accelerating and 2 s for the others, are part of the
    // cache key and must match PrepareBikeSounds.
    audio->reduzindo = Source(engine->transform(), "Reduzindo", EngineClip(K::SlowingDown, d, 2), false, 0.45f);
    audio->parado = Source(engine->transform(), "Parado", EngineClip(K::Idle, d, 2), true, 0.35f);
    audio->corte = Source(engine->transform(), "Corte", EngineClip(K::CutOff, d, 2), true, 0.45f);

    // The continuous tone: the idle voice, its pitch and volume driven by the bike.
    AudioSource* src = Source(engine->transform(), bikeparts::kEngineTone, ToneClip(d), true, 0.5f);
    src->playOnAwake = true;
    src->maxDistance = 150;
    GameObject* tone = src->gameObject();
    auto* ms = tone->AddComponent<game::MotoSound>();
    ms->engineRPM = d.engineRPM;
    ms->EngineFlow = d.engineFlow;
}

// Where the bike touches the road when it lies over: footpeg height, each side.
void AddScrapes(GameObject& root, const BikeData& d) {
    const float side = d.style == "pedal" ? 0.2f : 0.3f;
    for (auto [name, x] : {std::pair{bikeparts::kScrapeLeft, -side}, std::pair{bikeparts::kScrapeRight, side}}) {
        GameObject* go = GameObject::Create(name, root.transform());
        // Keeps these boxes out of ray casts that skip this layer, so they are not taken for
        // something in the bike's way.
        go->layer = Physics::IgnoreRaycastLayer;
        go->transform()->setLocalPosition({x, 0.3f, -0.05f});
        auto* box = go->AddComponent<BoxCollider>();
        box->setSize({0.1f, 0.1f, 0.5f});
        // A trigger reports the touch without pushing back, so the bike is not propped up on its
        // footpegs.
        box->setIsTrigger(true);
        auto* src = go->AddComponent<AudioSource>();
        src->spatialBlend = 1;
        src->minDistance = 3;
        src->maxDistance = 100;
        auto* sparks = go->AddComponent<ParticleSystem>();
        // One play gives the burst of 25 plus 80 per second for 0.5 s, about 65 sparks, the last
        // of them gone after roughly 0.85 s.
        sparks->loop = false;
        sparks->duration = 0.5f;
        sparks->emissionRate = 80;
        sparks->burst = 25;
        sparks->startLifetime = 0.35f;
        sparks->startSpeed = 4;
        sparks->coneAngle = 55;
        sparks->startSize = 0.04f;
        sparks->endSize = 0.01f;
        sparks->startColor = {1, 0.8f, 0.3f, 1};
        sparks->endColor = {1, 0.3f, 0.05f, 0};
        sparks->gravityModifier = 0.6f;
        sparks->blend = QuadBlend::Additive;
        // Aims the sparks outward on each side and a little up. The turn applies to the whole
        // object, so the trigger box is swung round with the cone.
        go->transform()->setLocalRotation(Quaternion::Euler(-20, x < 0 ? -60.0f : 60.0f, 0));
        auto* cs = go->AddComponent<game::ColliderSound>();
        cs->groundSound = ScrapeClip();
        cs->particleSystem = sparks;
    }
}

}  // namespace

// `handles` is used for the front lamps only, and not at all for a pedal bike.
void AddBikeAccessories(GameObject& root, Transform* handles, const BikeData& d) {
    AddLights(root, handles, d);
    AddSiren(root, d);
    AddEngineSounds(root, d);
    AddScrapes(root, d);
}

// Each call here must repeat the kind and length used by the builders above; with a different
// length the key would miss and the clip would be synthesised again when the bike is built. The
// returned pointers can be dropped because the caches hold the clips.
void PrepareBikeSounds(const BikeData& d) {
    ScrapeClip();
    if (d.style == "police") {
        SirenClip(Synth::SirenKind::Wail);
        SirenClip(Synth::SirenKind::Yelp);
    }
    if (!d.engineSound) return;
    using K = Synth::EngineSound;
    EngineClip(K::Accelerating, d, 3);
    EngineClip(K::SlowingDown, d, 2);
    EngineClip(K::Idle, d, 2);
    EngineClip(K::CutOff, d, 2);
    ToneClip(d);
}

}  // namespace content

/*
 * Drives the game from a timed script and writes JSON lines about the local bike. At the start of
 * a frame BeginFrame takes the due events from player_ and turns each into a call on a named
 * control or an injected key or focus change; a control name that matches no object ends the run.
 * OpenReport opens the file and brings in HarnessReport, whose AfterLateUpdate calls back into
 * WriteReport late in the frame. WriteReport decides whether a line is due and has ReportLine
 * build it, and without an open file it does nothing.
 */
#include "app/Harness.h"

#include <cxxabi.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiControl.h"
#include "game/accessories/AudioSystem.h"
#include "game/accessories/PiscaAlertaSetasSystem.h"
#include "game/accessories/SirenSystem.h"
#include "game/bike/MotoController.h"
#include "game/bike/NameLabel.h"
#include "game/ui/Console.h"
#include "game/player/LocalPlayer.h"
#include "game/rider/MotoStatus.h"
#include "game/rider/TricksController.h"
#include "net/FixedString.h"
#include "net/NetworkBehaviour.h"

using namespace engine;
using nlohmann::ordered_json;

namespace app {
namespace {

// Demangles the runtime type name and drops the namespaces, so game::MotoStatus becomes
// MotoStatus. If demangling fails, the raw name is used instead. The buffer from __cxa_demangle is
// malloc'd and has to be freed here; freeing null is harmless.
std::string ShortTypeName(const std::type_info& t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : t.name();
    std::free(d);
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

constexpr size_t kReportChatLines = 10;  // the last lines of the chat list in each report line

ordered_json Vec(Vector3 v) { return ordered_json::array({v.x, v.y, v.z}); }

// The value of a replicated variable as JSON, whatever its type.
ordered_json ValueOf(const net::NetworkVariableBase* v) {
    // Each cast matches one exact instantiation of NetworkVariable, so a type without a branch
    // here falls through to null at the end. Add a branch when a variable of a new type should
    // show its value in reports.
    if (auto* f = dynamic_cast<const net::NetworkVariable<float>*>(v)) return f->value();
    if (auto* i = dynamic_cast<const net::NetworkVariable<int32_t>*>(v)) return i->value();
    if (auto* b = dynamic_cast<const net::NetworkVariable<bool>*>(v)) return b->value();
    if (auto* p = dynamic_cast<const net::NetworkVariable<Vector3>*>(v)) return Vec(p->value());
    if (auto* q = dynamic_cast<const net::NetworkVariable<Quaternion>*>(v)) {
        Quaternion r = q->value();
        return ordered_json::array({r.x, r.y, r.z, r.w});
    }
    if (auto* c = dynamic_cast<const net::NetworkVariable<Color>*>(v)) {
        Color k = c->value();
        return ordered_json::array({k.r, k.g, k.b, k.a});
    }
    if (auto* s = dynamic_cast<const net::NetworkVariable<net::FixedString32>*>(v)) return s->value().str();
    if (auto* s = dynamic_cast<const net::NetworkVariable<net::FixedString512>*>(v)) return s->value().str();
    return nullptr;
}

// Every replicated variable of the bike and its parts, as "Component.name": value.
ordered_json VarsOf(game::MotoController& m) {
    ordered_json vars = ordered_json::object();
    for (net::NetworkBehaviour* b : m.gameObject()->GetComponentsInChildren<net::NetworkBehaviour>(true)) {
        // typeid of the dereferenced pointer gives the runtime type, so keys carry the derived
        // component's name rather than NetworkBehaviour.
        std::string type = ShortTypeName(typeid(*b));
        for (const net::NetworkVariableBase* var : b->variables()) vars[type + "." + var->name()] = ValueOf(var);
    }
    return vars;
}

}  // namespace

Harness::~Harness() {
    if (report_) std::fclose(report_);
}

// Replaces an existing file of that name. On failure error is set, the interval and peerVars
// settings stay as they were, and no report module is asked for.
bool Harness::OpenReport(const std::string& path, float everySeconds, bool peerVars, std::string& error) {
    report_ = std::fopen(path.c_str(), "w");
    if (!report_) {
        error = "cannot write the report file " + path;
        return false;
    }
    every_ = everySeconds;
    peerVars_ = peerVars;
    // Called for its effect, with the result dropped: HarnessReport has to be among the engine's
    // modules for WriteReport to be reached each frame.
    engine().module<HarnessReport>();
    return true;
}

void Harness::BeginFrame() {
    if (!player_) return;
    // Unscaled time: a script goes on while game time is stopped (the consent prompt stops it).
    for (const ScriptEvent& e : player_->Due(engine().time.unscaledTime)) {
        bool ok = true;
        switch (e.kind) {
            case ScriptEvent::Kind::Press: ok = ui::Press(e.target); break;
            case ScriptEvent::Kind::Release: ok = ui::Release(e.target); break;
            case ScriptEvent::Kind::Tap: ok = ui::Tap(e.target); break;
            case ScriptEvent::Kind::Type: ok = ui::TypeText(e.target, e.text); break;
            case ScriptEvent::Kind::Clear: ok = ui::EnterText(e.target, ""); break;
            case ScriptEvent::Kind::Choose:
                // Script values are floats; the option number is cut to a whole one.
                ok = ui::ChooseOption(e.target, static_cast<int>(e.values[0]));
                break;
            case ScriptEvent::Kind::Pick:
                ok = ui::PickColor(e.target, Color{e.values[0], e.values[1], e.values[2], 1});
                break;
            case ScriptEvent::Kind::FocusLost:
            case ScriptEvent::Kind::FocusGained:
                Input::module().InjectFocus(e.kind == ScriptEvent::Kind::FocusGained);
                // Focus events name no control, so they skip the success check below.
                continue;
            case ScriptEvent::Kind::KeyDown:
            case ScriptEvent::Kind::KeyUp: {
                KeyCode key = KeyCodeFromName(e.target);
                // An unknown key name counts as a failure, but one that only logs a warning below.
                if (key == KeyCode::None) {
                    ok = false;
                    break;
                }
                if (e.kind == ScriptEvent::Kind::KeyDown) Input::module().InjectKeyDown(key);
                else Input::module().InjectKeyUp(key);
                break;
            }
        }
        if (ok) continue;
        // The UI calls report just success or failure, so the scene is searched by name to tell a
        // control that is hidden or busy from one that does not exist.
        bool exists = false;
        for (auto& o : engine().objects())
            if (o->name == e.target) exists = true;
        // A key event's target is a key name, not an object, so finding no such object must not
        // stop the run.
        if (exists || e.kind == ScriptEvent::Kind::KeyDown || e.kind == ScriptEvent::Kind::KeyUp) {
            // A hidden control, or one that does not react at this moment: the script goes on.
            Debug::LogWarning(
                Str("script line ", e.line, ": '", e.target, "' is not shown or does not react now"));
        } else {
            Debug::LogError(Str("script line ", e.line, ": there is no control or text field named '",
                                e.target, "' in this scene; stopping the run"));
            // The flag outlives this call so that scriptFailed() can tell this stop from a normal
            // one. Events still due in this frame are dropped.
            scriptFailed_ = true;
            Application::Quit();
            return;
        }
    }
}

// Returns an empty string while there is no local bike or it has no rigidbody, which WriteReport
// takes as nothing to write yet. The ordered JSON type keeps the keys in the order they are
// assigned here.
std::string Harness::ReportLine(double t, bool peerVars) {
    game::MotoController* m = game::LocalPlayer::Bike().get();
    if (!m || !m->rb) return {};
    Transform* tr = m->transform();
    Vector3 v = m->rb->velocity();
    ordered_json j;
    j["t"] = t;
    // Wall-clock seconds, so reports of several games side by side line up (only then: a report
    // of one game stays the same from run to run).
    if (peerVars)
        j["wall"] = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    j["speed"] = v.magnitude();
    // Signed speed along the bike's heading, where speed above has no sign: moving at 10 at 60
    // degrees off the heading gives 5, and rolling backwards gives a negative number.
    j["fwd"] = Vector3::Dot(v, tr->forward());
    j["gear"] = m->engineSettings.currentGear;
    j["gearRatio"] = m->engineSettings.gearRatio;
    j["pos"] = Vec(tr->position());
    j["euler"] = Vec(tr->eulerAngles());
    j["wheelie"] = m->isOnWheelie;
    j["noseWheelie"] = m->isOnNoseWheelie;
    j["airborne"] = m->isAirborne;
    j["stunt"] = m->stuntMode;
    j["steer"] = m->controls.steer;
    j["accel"] = m->controls.throttle;
    j["rawAccel"] = m->rawCustomAccelerationAxis.value();
    j["lean"] = m->customLeanAxis.value();
    auto* status = m->GetComponent<game::MotoStatus>();
    // A missing component reads as false here and in the flags below, so a report does not tell
    // absent from off.
    j["dislodged"] = status && status->dislodged.value();
    auto* tricks = m->GetComponentInChildren<game::TricksController>(true);
    // -1 stands for a bike without a TricksController.
    j["trick"] = tricks ? tricks->Active.value() : -1;
    auto* lights = m->GetComponent<game::PiscaAlertaSetasSystem>();
    j["piscaAlerta"] = lights && lights->piscaAlerta.value();
    j["left"] = lights && lights->left.value();
    j["right"] = lights && lights->right.value();
    j["luzDeFreio"] = lights && lights->luzDeFreio.value();
    auto* siren = m->GetComponent<game::SirenSystem>();
    j["sirenActive"] = siren && siren->sirenActive.value();
    auto* audio = m->GetComponentInChildren<game::AudioSystem>(true);
    j["isFPressed"] = audio && audio->isFPressed.value();
    j["isCPressed"] = audio && audio->isCPressed.value();
    j["temp"] = audio && audio->temp.value();
    Camera* cam = Camera::main();
    j["camera"] = cam ? Vec(cam->transform()->position()) : ordered_json(nullptr);
    j["vars"] = VarsOf(*m);
    // The other players as this app sees them, and the end of its chat list.
    ordered_json players = ordered_json::array();
    for (game::MotoController* other : FindObjectsOfType<game::MotoController>()) {
        // Bikes this app owns are left out, as the list is for the other players.
        if (other->IsOwner()) continue;
        ordered_json p;
        p["name"] = other->playerName.value().str();
        p["pos"] = Vec(other->transform()->position());
        auto* s = other->GetComponent<game::MotoStatus>();
        p["dislodged"] = s && s->dislodged.value();
        game::NameLabel* plate = other->namePlateLabel();
        p["plate"] = plate ? ordered_json(plate->text) : ordered_json(nullptr);
        if (peerVars) p["vars"] = VarsOf(*other);
        players.push_back(p);
    }
    j["players"] = players;
    ordered_json chat = ordered_json::array();
    if (auto* console = FindObjectOfType<game::Console>(true)) {
        std::vector<std::string> lines = console->Lines();
        // Compared before subtracting because the sizes are unsigned: 13 lines start at index 3,
        // while 4 lines start at 0 instead of wrapping.
        size_t from = lines.size() > kReportChatLines ? lines.size() - kReportChatLines : 0;
        for (size_t i = from; i < lines.size(); ++i) chat.push_back(lines[i]);
        // This key is present only when a console was found; the chat array is written either way,
        // empty without one.
        j["chatCount"] = console->LinesReceived();
    }
    j["chat"] = chat;
    // Indent -1 keeps the object on one line, as JSON lines need. The replace handler puts a
    // substitute character for invalid UTF-8 in names or chat, where the default handler would
    // throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void HarnessReport::AfterLateUpdate() {
    engine().module<Harness>().WriteReport();
}

void Harness::WriteReport() {
    if (!report_) return;
    // Game time, unlike the script's unscaled clock: after a line is written, no further one falls
    // due while game time stands still.
    double t = engine().time.time;
    // The small slack lets a time that rounding left just under the due moment still count as due.
    if (t + 1e-9 < nextReport_) return;
    std::string line = ReportLine(t, peerVars_);
    // Returns before nextReport_ moves, so the first line comes in the first due frame that has a
    // bike.
    if (line.empty()) return;
    // Counted from the time of this line, not from the moment it was due, so intervals stretch to
    // whole frames: every 0.1 s with 0.03 s frames gives lines at 0, 0.12 and 0.24.
    nextReport_ = t + every_;
    std::fputs(line.c_str(), report_);
    std::fputc('\n', report_);
    // Flushed line by line so a reader can follow the file and an abrupt end loses no finished
    // line.
    std::fflush(report_);
}

}  // namespace app

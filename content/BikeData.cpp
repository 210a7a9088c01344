#include "content/BikeData.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

using nlohmann::json;
using namespace engine;

namespace content {
namespace {

struct Reader {
    const json& j;
    std::string& error;
    std::string where;

    bool Fail(const std::string& key, const std::string& why) {
        if (error.empty()) error = where + key + ": " + why;
        return false;
    }
    template <class T>
    void Num(const char* key, T& out) {
        if (!j.contains(key)) return;
        if (!j[key].is_number()) {
            Fail(key, "must be a number");
            return;
        }
        double v = j[key].get<double>();
        if (!std::isfinite(v)) {
            Fail(key, "must be finite");
            return;
        }
        out = static_cast<T>(v);
    }
    void Bool(const char* key, bool& out) {
        if (!j.contains(key)) return;
        if (!j[key].is_boolean()) Fail(key, "must be true or false");
        else out = j[key].get<bool>();
    }
    void Text(const char* key, std::string& out) {
        if (!j.contains(key)) return;
        if (!j[key].is_string()) Fail(key, "must be text");
        else out = j[key].get<std::string>();
    }
    bool Floats(const char* key, float* out, size_t n) {
        if (!j.contains(key)) return false;
        const json& a = j[key];
        if (!a.is_array() || a.size() != n) return Fail(key, "must be a list of " + std::to_string(n) + " numbers");
        for (size_t i = 0; i < n; ++i) {
            if (!a[i].is_number()) return Fail(key, "must hold numbers");
            out[i] = a[i].get<float>();
        }
        return true;
    }
    void Vec2(const char* key, Vector2& v) {
        float f[2];
        if (Floats(key, f, 2)) v = {f[0], f[1]};
    }
    void Vec3(const char* key, Vector3& v) {
        float f[3];
        if (Floats(key, f, 3)) v = {f[0], f[1], f[2]};
    }
    void Col(const char* key, Color& c) {
        float f[3];
        if (Floats(key, f, 3)) c = {f[0], f[1], f[2], 1};
    }
    // A curve is a list of keys: [time, value] (straight segments between keys) or
    // [time, value, inTangent, outTangent].
    void Curve(const char* key, AnimationCurve& curve) {
        if (!j.contains(key)) return;
        const json& a = j[key];
        if (!a.is_array() || a.empty()) {
            Fail(key, "must be a list of [time, value] keys");
            return;
        }
        std::vector<Keyframe> keys;
        std::vector<bool> explicitTangents;
        for (const json& k : a) {
            if (!k.is_array() || (k.size() != 2 && k.size() != 4) ||
                !std::all_of(k.begin(), k.end(), [](const json& x) { return x.is_number(); })) {
                Fail(key, "each key must be [time, value] or [time, value, in, out]");
                return;
            }
            Keyframe kf(k[0].get<float>(), k[1].get<float>());
            if (k.size() == 4) {
                kf.inTangent = k[2].get<float>();
                kf.outTangent = k[3].get<float>();
            }
            keys.push_back(kf);
            explicitTangents.push_back(k.size() == 4);
        }
        for (size_t i = 1; i < keys.size(); ++i)
            if (keys[i].time <= keys[i - 1].time) {
                Fail(key, "key times must increase");
                return;
            }
        for (size_t i = 0; i < keys.size(); ++i) {
            if (explicitTangents[i]) continue;
            auto slope = [&](size_t a, size_t b) { return (keys[b].value - keys[a].value) / (keys[b].time - keys[a].time); };
            keys[i].inTangent = i > 0 ? slope(i - 1, i) : 0;
            keys[i].outTangent = i + 1 < keys.size() ? slope(i, i + 1) : 0;
        }
        curve = AnimationCurve(keys);
    }
    Reader Sub(const char* key) {
        static const json empty = json::object();
        if (j.contains(key) && !j[key].is_object()) Fail(key, "must be an object");
        return Reader{j.contains(key) && j[key].is_object() ? j[key] : empty, error, where + key + "."};
    }
};

}  // namespace

std::optional<BikeData> BikeData::Parse(const std::string& text, const std::string& id, std::string& error) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    BikeData b;
    b.id = id;
    Reader r{doc, error, ""};
    r.Text("name", b.name);
    r.Text("style", b.style);
    r.Num("index", b.index);
    r.Num("price", b.price);
    {
        Reader s = r.Sub("body");
        s.Num("mass", b.bodyMass);
        s.Num("drag", b.bodyDrag);
        s.Num("angularDrag", b.bodyAngularDrag);
        s.Vec3("boxCenter", b.boxCenter);
        s.Vec3("boxSize", b.boxSize);
        s.Num("solverIterations", b.solverIterations);
    }
    {
        Reader s = r.Sub("wheels");
        s.Num("wheelbase", b.wheelbase);
        s.Num("frontRadius", b.frontRadius);
        s.Num("rearRadius", b.rearRadius);
        s.Num("mass", b.wheelMass);
        s.Num("forkMass", b.forkMass);
        s.Num("swingarmMass", b.swingarmMass);
        s.Num("swingarmLength", b.swingarmLength);
    }
    {
        Reader s = r.Sub("engine");
        s.Num("numOfGears", b.engine.numOfGears);
        s.Num("torque", b.engine.torque);
        s.Curve("accelerationCurve", b.engine.accelerationCurve);
        s.Num("topSpeed", b.engine.topSpeed);
        s.Num("reversingSpeed", b.engine.reversingSpeed);
    }
    {
        Reader s = r.Sub("airTime");
        s.Bool("freestyle", b.airTime.freestyle);
        s.Num("airTimeRotationSensitivity", b.airTime.airTimeRotationSensitivity);
        s.Num("heightThreshold", b.airTime.heightThreshold);
        s.Num("groundSnapSensitivity", b.airTime.groundSnapSensitivity);
    }
    {
        Reader s = r.Sub("wheelie");
        s.Num("WheelieBrakeForce", b.wheelieBrakeForce);
        s.Num("WheelieMultiplier", b.wheelieMultiplier);
        s.Num("WheelieDrag", b.wheelieDrag);
        s.Num("wheelieAngularMultiplier", b.wheelieAngularMultiplier);
        s.Num("noseWheelieBrakeForce", b.noseWheelieBrakeForce);
        s.Num("noseWheelieMultiplier", b.noseWheelieMultiplier);
        s.Num("noseWheelieDrag", b.noseWheelieDrag);
        s.Num("minSpeedToNoseWheelie", b.minSpeedToNoseWheelie);
        s.Vec3("CenterOfMassOffset", b.raisedCenterOfMassOffset);
        Vector2 band{b.angleToAdjustCenter.m_minValue, b.angleToAdjustCenter.m_maxValue};
        s.Vec2("angleToAdjustCenter", band);
        b.angleToAdjustCenter = game::Range(band.x, band.y);
    }
    {
        Reader s = r.Sub("friction");
        s.Vec2("front", b.frontFriction);
        s.Vec2("rear", b.rearFriction);
    }
    {
        Reader s = r.Sub("steering");
        s.Curve("steerAngle", b.steerAngle);
        s.Vec2("steerControls", b.steerControls);
        s.Vec3("RotationAxis", b.rotationAxis);
        s.Curve("leanCurve", b.leanCurve);
        s.Bool("groundConformity", b.groundConformity);
        s.Num("rotationHandleMax", b.rotationHandleMax);
        s.Num("sensiRotHandle", b.sensiRotHandle);
    }
    r.Vec3("centerOfMassOffset", b.centerOfMassOffset);
    r.Bool("pedals", b.pedals);
    r.Num("pedalSpeed", b.pedalSpeed);
    {
        Reader s = r.Sub("controls");
        s.Num("joystickYSensitivity", b.joystickYSensitivity);
    }
    {
        Reader s = r.Sub("crash");
        s.Num("impactThreshold", b.impactThreshold);
        s.Num("angularThreshold", b.angularThreshold);
        s.Num("safeTime", b.safeTime);
    }
    {
        Reader s = r.Sub("suspension");
        s.Bool("enable", b.suspension);
        s.Num("frontSpring", b.frontSpring);
        s.Num("frontDamper", b.frontDamper);
        s.Num("rearSpring", b.rearSpring);
        s.Num("rearDamper", b.rearDamper);
    }
    {
        Reader s = r.Sub("tyres");
        s.Num("stiffness", b.tyreStiffness);
        s.Num("damping", b.tyreDamping);
    }
    {
        Reader s = r.Sub("sound");
        s.Bool("engine", b.engineSound);
        s.Num("engineHz", b.engineHz);
        s.Num("cylinders", b.cylinders);
        s.Curve("engineRPM", b.engineRPM);
        s.Num("engineFlow", b.engineFlow);
    }
    {
        Reader s = r.Sub("look");
        s.Col("paint", b.paint);
        s.Col("trim", b.trim);
    }
    if (error.empty() && b.engine.numOfGears < 1) error = "engine.numOfGears: must be at least 1";
    if (error.empty() && (b.bodyMass <= 0 || b.wheelMass <= 0)) error = "body.mass and wheels.mass must be above 0";
    if (error.empty() && (b.frontRadius <= 0 || b.rearRadius <= 0 || b.wheelbase <= 0))
        error = "wheel radii and wheelbase must be above 0";
    if (error.empty() && (b.engineHz <= 0 || b.cylinders < 1 || b.cylinders > 12))
        error = "sound.engineHz must be above 0 and sound.cylinders 1 to 12";
    if (!error.empty()) return std::nullopt;
    if (b.name.empty()) b.name = id;
    return b;
}

std::vector<BikeData> BikeData::LoadAll(const std::string& folder) {
    std::vector<BikeData> bikes;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(folder + "/bikes", ec)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto bike = Parse(text.str(), entry.path().stem().string(), error);
        if (!bike) {
            Debug::LogError(Str("Bike data ", entry.path().filename().string(), " was not loaded: ", error));
            continue;
        }
        bikes.push_back(std::move(*bike));
    }
    if (ec) Debug::LogError(Str("No bike data folder at ", folder, "/bikes: ", ec.message()));
    std::stable_sort(bikes.begin(), bikes.end(), [](const BikeData& a, const BikeData& b) { return a.index < b.index; });
    return bikes;
}

std::string BikeData::DataFolder() {
    if (const char* env = std::getenv("MOTO_DATA_DIR"); env && *env) return env;
    // Next to the executable: build/bin/moto finds build/data.
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        auto candidate = std::filesystem::path(exe).parent_path().parent_path() / "data";
        if (std::filesystem::exists(candidate / "bikes")) return candidate.string();
    }
    return MOTO_DATA_DIR;
}

}  // namespace content

/*
 * Turns the JSON files of the data folder into BikeData records. LoadAll passes the text of each
 * file to Parse, logs and leaves out the ones that fail, and sorts the rest into garage order.
 * Parse starts from a default record and overwrites what the file gives, while faults gather in
 * the DataReader and are judged once at the end. DataFolder picks the folder that holds the bikes
 * directory.
 */
#include "content/BikeData.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/DataReader.h"
#include "engine/core/Log.h"

using namespace engine;

namespace content {

// Serves as the initialiser of BikeData::tuning, so these values are in place before Parse reads a
// file and remain wherever the file is silent.
game::MotoTuning BikeData::DefaultTuning() {
    game::MotoTuning t;
    t.steerControls = {2, 2};
    t.wheelFrictionSettings.fFriction = {1, 1};
    t.wheelFrictionSettings.rFriction = {1, 1};
    return t;
}

std::optional<BikeData> BikeData::Parse(const std::string& text, const std::string& id, std::string& error) {
    // The name is used for messages only; the text has already been read by the caller.
    DataReader reader("bikes/" + id + ".json");
    if (!reader.Parse(text)) {
        error = reader.FirstError();
        return std::nullopt;
    }
    BikeData b;
    b.id = id;
    // An alias into `b`, so what is read through `t` lands in the record that is returned.
    game::MotoTuning& t = b.tuning;
    DataNode r = reader.Root();
    r.Text("name", b.name);
    r.Text("style", b.style);
    r.Integer("index", b.index);
    r.Number("price", b.price);
    {
        DataNode s = r.Object("body");
        // The check runs only when the number was read, so a default is not tested. A mass of 0 in
        // the file is read, fails the check and marks the reader as faulty, which rejects the bike
        // at the end; the result of the expression itself is not needed.
        s.Number("mass", b.bodyMass) && s.Check(b.bodyMass > 0, "mass", "must be above 0");
        s.Number("drag", b.bodyDrag);
        s.Number("angularDrag", b.bodyAngularDrag);
        s.Vec3("boxCenter", b.boxCenter);
        s.Vec3("boxSize", b.boxSize);
        s.Integer("solverIterations", b.solverIterations);
    }
    {
        DataNode s = r.Object("wheels");
        s.Number("wheelbase", b.wheelbase) && s.Check(b.wheelbase > 0, "wheelbase", "must be above 0");
        s.Number("frontRadius", b.frontRadius) &&
            s.Check(b.frontRadius > 0, "frontRadius", "must be above 0");
        s.Number("rearRadius", b.rearRadius) && s.Check(b.rearRadius > 0, "rearRadius", "must be above 0");
        s.Number("mass", b.wheelMass) && s.Check(b.wheelMass > 0, "mass", "must be above 0");
        s.Number("forkMass", b.forkMass);
        s.Number("swingarmMass", b.swingarmMass);
        s.Number("swingarmLength", b.swingarmLength);
    }
    {
        DataNode s = r.Object("engine");
        game::EngineSettings& e = t.engineSettings;
        s.Integer("numOfGears", e.numOfGears) &&
            s.Check(e.numOfGears >= 1, "numOfGears", "must be at least 1");
        s.Number("torque", e.torque);
        s.Curve("accelerationCurve", e.accelerationCurve);
        s.Number("topSpeed", e.topSpeed);
        s.Number("reversingSpeed", e.reversingSpeed);
    }
    {
        DataNode s = r.Object("airTime");
        game::AirTimeSettings& a = t.airTimeSettings;
        s.Bool("freestyle", a.freestyle);
        s.Number("airTimeRotationSensitivity", a.airTimeRotationSensitivity);
        s.Number("heightThreshold", a.heightThreshold);
        s.Number("groundSnapSensitivity", a.groundSnapSensitivity);
    }
    {
        DataNode s = r.Object("wheelie");
        game::NoseWheelieConfig& w = t.noseWheelieConfig;
        s.Number("WheelieBrakeForce", w.WheelieBrakeForce);
        s.Number("WheelieMultiplier", w.WheelieMultiplier);
        s.Number("WheelieDrag", w.WheelieDrag);
        s.Number("wheelieAngularMultiplier", w.wheelieAngularMultiplier);
        // These four are reached through getters and set together, so the current values are
        // loaded into locals first. A field the file leaves out then goes back unchanged through
        // SetSceneValues, whose order is brake, power, drag, minimum speed.
        float brake = w.NoseWheelieBrakeForce(), power = w.NoseWheelieMultiplier(),
              drag = w.NoseWheelieDrag(), minSpeed = w.MinSpeedToNoseWheelie();
        s.Number("noseWheelieBrakeForce", brake);
        s.Number("noseWheelieMultiplier", power);
        s.Number("noseWheelieDrag", drag);
        s.Number("minSpeedToNoseWheelie", minSpeed);
        w.SetSceneValues(brake, power, drag, minSpeed);
        s.Vec3("CenterOfMassOffset", t.CenterOfMassOffset);
        // Same pattern for the range: start from its present limits, let the file replace them as
        // a pair, x the minimum and y the maximum, then rebuild it.
        Vector2 band{t.angleToAdjustCenter.m_minValue, t.angleToAdjustCenter.m_maxValue};
        s.Vec2("angleToAdjustCenter", band);
        t.angleToAdjustCenter = game::Range(band.x, band.y);
    }
    {
        DataNode s = r.Object("friction");
        s.Vec2("front", t.wheelFrictionSettings.fFriction);
        s.Vec2("rear", t.wheelFrictionSettings.rFriction);
    }
    {
        DataNode s = r.Object("steering");
        s.Curve("steerAngle", t.steerAngle);
        s.Vec2("steerControls", t.steerControls);
        s.Vec3("RotationAxis", t.RotationAxis);
        s.Curve("leanCurve", t.leanCurve);
        s.Bool("groundConformity", t.groundConformity);
        s.Number("rotationHandleMax", t.rotationHandleMax);
        s.Number("sensiRotHandle", t.sensiRotHandle);
    }
    // Not the same field as CenterOfMassOffset in the wheelie block: the two differ only in the
    // case of the first letter, in the file as well as in the tuning.
    r.Vec3("centerOfMassOffset", t.centerOfMassOffset);
    r.Bool("pedals", b.pedals);
    r.Number("pedalSpeed", b.pedalSpeed);
    {
        DataNode s = r.Object("controls");
        s.Number("joystickYSensitivity", b.joystickYSensitivity);
    }
    {
        DataNode s = r.Object("crash");
        s.Number("impactThreshold", b.impactThreshold);
        s.Number("angularThreshold", b.angularThreshold);
        s.Number("safeTime", b.safeTime);
    }
    {
        DataNode s = r.Object("suspension");
        s.Bool("enable", b.suspension);
        s.Number("frontSpring", b.frontSpring);
        s.Number("frontDamper", b.frontDamper);
        s.Number("rearSpring", b.rearSpring);
        s.Number("rearDamper", b.rearDamper);
    }
    {
        DataNode s = r.Object("tyres");
        s.Number("stiffness", b.tyreStiffness);
        s.Number("damping", b.tyreDamping);
    }
    {
        DataNode s = r.Object("sound");
        s.Bool("engine", b.engineSound);
        s.Number("engineHz", b.engineHz) && s.Check(b.engineHz > 0, "engineHz", "must be above 0");
        s.Integer("cylinders", b.cylinders) && s.InRange("cylinders", static_cast<float>(b.cylinders), 1, 12);
        s.Curve("engineRPM", b.engineRPM);
        s.Number("engineFlow", b.engineFlow);
    }
    {
        DataNode s = r.Object("look");
        s.Rgb("paint", b.paint);
        s.Rgb("trim", b.trim);
    }
    // Reading carries on past a bad field, so this single test covers all the blocks above. One
    // fault drops the whole bike, and only the first is reported.
    if (!reader.ok()) {
        error = reader.FirstError();
        return std::nullopt;
    }
    if (b.name.empty()) b.name = id;
    return b;
}

std::vector<BikeData> BikeData::LoadAll(const std::string& folder) {
    std::vector<BikeData> bikes;
    std::error_code ec;
    // With `ec` a missing folder does not throw: the loop runs zero times, the error is logged
    // below and the list comes back empty.
    for (auto& entry : std::filesystem::directory_iterator(folder + "/bikes", ec)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        // The file name without its extension becomes the id, so street.json gives "street";
        // renaming a file changes the id.
        auto bike = Parse(text.str(), entry.path().stem().string(), error);
        if (!bike) {
            // A faulty file costs only its own bike; the others still load.
            Debug::LogError(Str(error, "; the bike was not loaded"));
            continue;
        }
        bikes.push_back(std::move(*bike));
    }
    if (ec) Debug::LogError(Str("No bike data folder at ", folder, "/bikes: ", ec.message()));
    // Directory order is unspecified, so the index decides the garage order. Bikes with equal
    // indexes stay in the order the directory gave them.
    std::stable_sort(bikes.begin(), bikes.end(), [](const BikeData& a, const BikeData& b) { return a.index < b.index; });
    return bikes;
}

std::string BikeData::DataFolder() {
    // A non-empty environment variable wins and is returned as it is, without a look at whether
    // the folder exists.
    if (const char* env = std::getenv("MOTO_DATA_DIR"); env && *env) return env;
    // Next to the executable: build/bin/moto finds build/data.
    char exe[4096];
    // readlink does not terminate the string, so one byte is held back for the zero written below.
    // It returns -1 on failure, which falls through to the last return.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        auto candidate = std::filesystem::path(exe).parent_path().parent_path() / "data";
        // The folder counts only if it contains bikes; an unrelated data directory beside the
        // executable's folder is passed over.
        if (std::filesystem::exists(candidate / "bikes")) return candidate.string();
    }
    // Here MOTO_DATA_DIR is the macro fixed at build time, not the environment variable of the
    // same name read above.
    return MOTO_DATA_DIR;
}

}  // namespace content

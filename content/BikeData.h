#pragma once
// A bike model as its data file describes it: tuning of the controller, suspension and grip, the
// physical layout (masses, wheel positions) and the look. Loaded from content/data/bikes/*.json.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Color.h"
#include "engine/core/Vector.h"
#include "game/bike/BikeSettings.h"

namespace content {

struct BikeData {
    std::string id;          // file name without extension
    std::string name;        // shown in the garage
    std::string style;       // street, trail, sport, police, pedal: picks the body meshes
    int index = 0;           // garage position
    float price = 0;         // R$ to unlock; 0 for bikes open from the start

    // Physical layout (m, kg). The bike's origin is on the ground between the wheels.
    float bodyMass = 150;
    float bodyDrag = 0.15f;          // 1/s
    float bodyAngularDrag = 2;       // 1/s
    engine::Vector3 boxCenter{0, 0.6f, 0};
    engine::Vector3 boxSize{0.4f, 0.5f, 1.2f};
    float wheelbase = 1.32f;
    float frontRadius = 0.3f, rearRadius = 0.3f;
    float wheelMass = 10;
    float forkMass = 3, swingarmMass = 5;
    float swingarmLength = 0.55f;    // pivot to rear axle
    int solverIterations = 30;

    // The controller's tuning, copied into it whole when the bike is built. Where the data says
    // nothing: steering sensitivity and return rate 2, tyre friction 1 (static and dynamic).
    game::MotoTuning tuning = DefaultTuning();
    float pedalSpeed = 0.14f;
    bool pedals = false;

    // Riding controls.
    float joystickYSensitivity =
        -0.5f;  // stick deflection (-1..1) below which pulling it back pulls a wheelie

    // Crash limits.
    float impactThreshold = 2.5f;  // m/s, largest speed change between two frames
    float angularThreshold = 720;  // degrees per second, largest turn rate between two frames
    float safeTime = 2;            // s without the crash test after the bike appears

    // Suspension.
    bool suspension = true;
    float frontSpring = 35000, frontDamper = 2500;  // N/m, N·s/m
    float rearSpring = 6000, rearDamper = 400;      // N·m/rad, N·m·s/rad

    // Tyres: contact spring and damper (0 = rigid).
    float tyreStiffness = 80000;  // N/m
    float tyreDamping = 400;      // N·s/m

    // Engine sound: the synthesised clips and the continuous tone (bikes without an engine have none).
    bool engineSound = true;
    float engineHz = 45;              // Hz, firing rate heard at idle
    int cylinders = 1;                // shapes the voice: 1 barks, 4 is smooth
    engine::AnimationCurve engineRPM = engine::AnimationCurve::Linear(0, 0, 1.5f, 2.4f);  // tone pitch added over gearRatio + 0.1 × gear
    float engineFlow = 1;             // 1/s, how fast the tone follows its target

    // Look.
    engine::Color paint{0.8f, 0.1f, 0.1f, 1};
    engine::Color trim{0.1f, 0.1f, 0.12f, 1};

    static game::MotoTuning DefaultTuning();
    // Parses one data file's text (the file bikes/<id>.json); on a fault returns nothing and sets
    // `error` to the data reader's message naming the file, the field and the rule.
    static std::optional<BikeData> Parse(const std::string& json, const std::string& id, std::string& error);
    // Every bike of the garage, in garage order, from the data folder.
    static std::vector<BikeData> LoadAll(const std::string& folder);
    // The folder of the game's data files (next to the executable or in the source tree).
    static std::string DataFolder();
};

}  // namespace content

// The bike data files: every fault is refused with the file, the field and the rule, and what
// the data sets on the controller arrives as one record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "BikeFixture.h"
#include "content/BikeData.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace biketest;
using nlohmann::json;

namespace {

// Parses the shipped street bike afresh on each call, so every caller gets its own copy to damage.
// If the file can't be opened the text is empty and json::parse throws, which fails the test
// instead of letting it run on empty data.
json StreetBike() {
    std::ifstream in(content::BikeData::DataFolder() + "/bikes/street160.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

// Each row breaks one field of an otherwise shipped bike and parses the result from text, so the
// error has to come from that field. Removing the whole engine object must give the same message
// as removing numOfGears: a missing count is held to the same minimum as a 0.
TEST(BikeData, FaultsNameTheFileTheFieldAndTheRule) {
    struct Case {
        const char* field;  // JSON pointer into the street bike's data
        json value;         // nullptr removes the field
        // Text that must occur somewhere in the message, not the whole of it. Rows that begin with
        // the file path pin that part too; the leanCurve row stops at "or" and leaves the rest
        // open.
        const char* error;
    } cases[] = {
        {"/engine/numOfGears", 0, "bikes/street160.json: engine.numOfGears: must be at least 1"},
        {"/engine/numOfGears", nullptr, "bikes/street160.json: engine.numOfGears: must be at least 1"},
        {"/engine", nullptr, "bikes/street160.json: engine.numOfGears: must be at least 1"},
        {"/engine/numOfGears", 2.5, "engine.numOfGears: must be a whole number"},
        {"/engine/torque", "lots", "engine.torque: must be a number"},
        {"/engine/accelerationCurve", json::array(),
         "engine.accelerationCurve: must be a list of [time, value] keys"},
        {"/steering/steerAngle", json::parse("[[1, 0], [0, 1]]"),
         "steering.steerAngle[1]: key times must increase"},
        {"/steering/leanCurve", json::parse("[[0, 1, 2]]"),
         "steering.leanCurve[0]: must be [time, value] or"},
        {"/body/mass", 0, "body.mass: must be above 0"},
        {"/wheels/mass", -10, "wheels.mass: must be above 0"},
        {"/wheels/frontRadius", 0, "wheels.frontRadius: must be above 0"},
        {"/wheels/wheelbase", -1, "wheels.wheelbase: must be above 0"},
        {"/friction/front", json::parse("[1]"), "friction.front: must be [x, y]: a list of 2 finite numbers"},
        {"/airTime/freestyle", 1, "airTime.freestyle: must be true or false"},
        {"/wheelie", 5, "bikes/street160.json: wheelie: must be an object"},
        {"/sound/cylinders", 13, "sound.cylinders: is 13; it must be between 1 and 12"},
        {"/sound/engineHz", 0, "sound.engineHz: must be above 0"},
        {"/look/paint", "red", "look.paint: must be [r, g, b]"},
        {"/name", 7, "bikes/street160.json: name: must be text"},
    };
    for (const Case& c : cases) {
        json doc = StreetBike();
        json::json_pointer at(c.field);
        // To remove a field the pointer is split: "/engine/numOfGears" erases the key numOfGears
        // from the object at "/engine", and "/engine" erases engine from the root. A null value
        // therefore can't be used to test a JSON null in the data.
        if (c.value.is_null())
            doc[at.parent_pointer()].erase(at.back());
        else
            doc[at] = c.value;
        // Declared inside the loop so that a message left by one row can't satisfy the next.
        std::string error;
        EXPECT_FALSE(content::BikeData::Parse(doc.dump(), "street160", error)) << c.field;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.field << " gave: " << error;
    }
    // These faults concern the whole document and have no field to name, so the message is
    // compared in full. The string is reused for the second call, which also shows that Parse
    // replaces old text rather than adding to it.
    std::string error;
    EXPECT_FALSE(content::BikeData::Parse("{ \"name\": ", "street160", error));
    EXPECT_EQ(error, "bikes/street160.json: not valid JSON");
    EXPECT_FALSE(content::BikeData::Parse("[]", "street160", error));
    EXPECT_EQ(error, "bikes/street160.json: the top level must be an object");
}

TEST(BikeData, ABadFileIsLeftOutAndTheOthersLoad) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "moto-bike-data";
    // An aborted run may have left files here, and an extra bike would upset the count below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "bikes");
    json good = StreetBike(), bad = StreetBike();
    bad["engine"]["numOfGears"] = 0;
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before LoadAll reads it.
    std::ofstream(dir / "bikes" / "good.json") << good.dump();
    std::ofstream(dir / "bikes" / "bad.json") << bad.dump();
    // Has to exist before LoadAll runs, since the refusal is reported only through the log.
    LogCapture log;
    auto bikes = content::BikeData::LoadAll(dir.string());
    ASSERT_EQ(bikes.size(), 1u);
    // Both files hold the street bike's data, so this id follows the file's name and not its
    // content.
    EXPECT_EQ(bikes[0].id, "good");
    EXPECT_TRUE(
        log.HasError("bikes/bad.json: engine.numOfGears: must be at least 1; the bike was not loaded"));
    std::filesystem::remove_all(dir);
}

TEST_F(BikeFixture, TheControllerCarriesTheDataTuningWhole) {
    // The edits come before Host(), because that is where the bike template is built from data.
    data.tuning.engineSettings.torque = 12.5f;
    data.tuning.noseWheelieConfig.SetSceneValues(40, 6, 14, 9);
    data.tuning.wheelFrictionSettings.fFriction = {0.7f, 0.5f};
    data.tuning.CenterOfMassOffset = {0, 0, -0.4f};
    data.tuning.sensiRotHandle = 25;
    World& w = Host();
    game::MotoController* m = w.Bike();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->engineSettings.torque, 12.5f);
    // A field the test leaves alone, to show that the rest of the engine record arrives along with
    // the changed torque.
    EXPECT_EQ(m->engineSettings.numOfGears, data.tuning.engineSettings.numOfGears);
    // Of the four values set above, the first reads back as the brake force and the last as the
    // minimum speed.
    EXPECT_EQ(m->noseWheelieConfig.NoseWheelieBrakeForce(), 40);
    EXPECT_EQ(m->noseWheelieConfig.MinSpeedToNoseWheelie(), 9);
    EXPECT_EQ(m->wheelFrictionSettings.fFriction, (Vector2{0.7f, 0.5f}));
    EXPECT_EQ(m->CenterOfMassOffset, (Vector3{0, 0, -0.4f}));
    EXPECT_EQ(m->sensiRotHandle, 25);
    EXPECT_EQ(m->steerAngle.Evaluate(4), data.tuning.steerAngle.Evaluate(4));
    ASSERT_TRUE(m->wheelFrictionSettings.fPhysicMaterial);  // the builder's tyre materials
}

}  // namespace

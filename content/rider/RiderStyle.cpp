/*
 * Layers the styles read from JSON over a built-in table and hands out single entries by name. The
 * built-in table fixes which styles exist: parsing can change an entry but cannot add or remove
 * one. The first lookup loads and parses the file, and later lookups read the same constant map.
 */
#include "content/rider/RiderStyle.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "content/BikeData.h"
#include "content/DataReader.h"
#include "engine/core/Log.h"

using namespace engine;

namespace content {
namespace {

std::map<std::string, RiderStyle> BuiltIn() {
    std::map<std::string, RiderStyle> s;
    // Each entry starts from the struct's default member values, so a field not assigned here
    // keeps its default; trail, for example, keeps the default colours.
    s["street"] = RiderStyle{};
    RiderStyle& trail = s["trail"];
    trail.seat = {{0.3f, 0.0f}, {12, 0, 0}};
    trail.chestTilt = 18;
    trail.footpeg = {0.21f, 0.42f, -0.06f};
    RiderStyle& sport = s["sport"];
    sport.seat = {{0.35f, 0.15f}, {24, 0, 0}};
    sport.chestTilt = 18;
    sport.footpeg = {0.2f, 0.5f, -0.2f};
    RiderStyle& police = s["police"];
    police.seat = {{0.3f, 0.02f}, {12, 0, 0}};
    police.chestTilt = 14;
    police.footpeg = {0.21f, 0.4f, -0.04f};
    RiderStyle& pedal = s["pedal"];
    pedal.seat = {{0.25f, 0.15f}, {16, 0, 0}};
    pedal.chestTilt = 16;
    return s;
}

// Reads one style's entry over the values in `r`, up to the first fault.
void ReadStyle(DataNode j, RiderStyle& r) {
    // The && chain stops at the first read that returns false, which can leave `r` partly
    // overwritten, so callers pass a copy.
    j.Vec2("MaxMin", r.seat.MaxMin) && j.Vec3("rotationOffset", r.seat.rotationOffset) &&
        j.Vec3("footpeg", r.footpeg) && j.Rgb("jacket", r.jacket) && j.Rgb("trousers", r.trousers) &&
        j.Rgb("helmet", r.helmet) && j.Number("chestTilt", r.chestTilt);
}

}  // namespace

std::map<std::string, RiderStyle> ParseRiderStyles(const std::string& text, const std::string& file) {
    std::map<std::string, RiderStyle> styles = BuiltIn();
    DataReader reader(file);
    if (!reader.Parse(text)) {
        Debug::LogError(Str(reader.FirstError(), "; using the built-in rider values"));
        return styles;
    }
    for (auto& [name, entry] : reader.Root().Members()) {
        // The error count before this entry is also the index of its first new error: with 2
        // earlier errors, errors()[2] belongs to this entry.
        const size_t faults = reader.errors().size();
        auto known = styles.find(name);
        if (known == styles.end()) {
            reader.Fail(name, "is not a bike style (street, trail, sport, police, pedal)");
        } else {
            RiderStyle read = known->second;
            ReadStyle(entry, read);
            if (reader.errors().size() == faults) known->second = read;
        }
        if (reader.errors().size() > faults)
            Debug::LogError(Str(reader.errors()[faults].Text(), "; keeping the built-in values of ", name));
    }
    return styles;
}

const RiderStyle& RiderStyleFor(const std::string& style) {
    // Initialised once, on the first call, and never modified, so returned references stay valid
    // until program exit.
    static const std::map<std::string, RiderStyle> styles = [] {
        std::ifstream in(BikeData::DataFolder() + "/rider.json");
        if (!in) {
            Debug::LogError("rider.json: could not be opened; using the built-in rider values");
            return BuiltIn();
        }
        std::stringstream text;
        text << in.rdbuf();
        return ParseRiderStyles(text.str());
    }();
    auto it = styles.find(style);
    if (it != styles.end()) return it->second;
    Debug::LogError(Str("no rider values for bike style \"", style, "\"; using the street ones"));
    return styles.at("street");
}

}  // namespace content

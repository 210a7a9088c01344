/*
 * Builds the table of rider values per bike style by laying rider.json over a set of compiled-in
 * styles. RiderStyleFor loads the file on its first call and keeps the result for the life of the
 * program, so later edits to the file go unseen until a restart. ParseRiderStyles starts from the
 * built-in map and can change its entries but not add or remove any, which is why the street
 * fallback is there to be found. Each style is read into a copy and committed whole, so one bad
 * field drops the other fields given for that style too.
 */
#include "content/rider/RiderStyle.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/BikeData.h"
#include "engine/core/Log.h"

using nlohmann::json;
using namespace engine;

namespace content {
namespace {

std::map<std::string, RiderStyle> BuiltIn() {
    // Map references stay valid while further styles are inserted, so filling each entry through
    // one works. Fields not set here keep the defaults of RiderStyle: street takes them all, and
    // pedal keeps the default footpeg.
    std::map<std::string, RiderStyle> s;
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

// Reads `n` finite numbers of an array field into out[0..n); false (and nothing written) otherwise.
bool Numbers(const json& j, const char* key, float* out, size_t n, std::string& error) {
    // An absent field counts as success and leaves `out` untouched. Elements past the first n are
    // ignored.
    if (!j.contains(key)) return true;
    const json& a = j[key];
    bool ok = a.is_array() && a.size() >= n;
    for (size_t i = 0; ok && i < n; ++i) ok = a[i].is_number() && std::isfinite(a[i].get<double>());
    if (!ok) {
        error = Str(key, " must be an array of ", n, " finite numbers");
        return false;
    }
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(a[i].get<double>());
    return true;
}

bool ReadStyle(const json& j, RiderStyle& s, std::string& error) {
    if (!j.is_object()) {
        error = "must be an object";
        return false;
    }
    // Works on a copy, so a failure halfway leaves `s` as it was. With a valid "jacket" and a
    // "footpeg" of [0.2, 0.5], the footpeg fails for having two numbers instead of three, and the
    // jacket is dropped with it.
    RiderStyle r = s;
    float v[3];
    bool ok = true;
    // Once `ok` is false the remaining readers do nothing, so `error` keeps the first problem
    // found.
    auto vec2 = [&](const char* key, Vector2& out) {
        if (ok && j.contains(key) && (ok = Numbers(j, key, v, 2, error))) out = {v[0], v[1]};
    };
    auto vec3 = [&](const char* key, Vector3& out) {
        if (ok && j.contains(key) && (ok = Numbers(j, key, v, 3, error))) out = {v[0], v[1], v[2]};
    };
    auto color = [&](const char* key, Color& out) {
        if (ok && j.contains(key) && (ok = Numbers(j, key, v, 3, error))) out = {v[0], v[1], v[2], 1};
    };
    vec2("MaxMin", r.seat.MaxMin);
    vec3("rotationOffset", r.seat.rotationOffset);
    vec3("footpeg", r.footpeg);
    color("jacket", r.jacket);
    color("trousers", r.trousers);
    color("helmet", r.helmet);
    if (ok && j.contains("chestTilt")) {
        ok = j["chestTilt"].is_number() && std::isfinite(j["chestTilt"].get<double>());
        if (ok)
            r.chestTilt = j["chestTilt"].get<float>();
        else
            error = "chestTilt must be a finite number";
    }
    if (ok) s = r;
    return ok;
}

}  // namespace

std::map<std::string, RiderStyle> ParseRiderStyles(const std::string& text) {
    std::map<std::string, RiderStyle> styles = BuiltIn();
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // takes the same path as a wrong top-level type.
    json j = json::parse(text, nullptr, /*allow_exceptions*/ false);
    if (!j.is_object()) {
        Debug::LogError("rider.json: not a JSON object; using the built-in rider values");
        return styles;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto known = styles.find(it.key());
        if (known == styles.end()) {
            Debug::LogError(Str("rider.json: unknown bike style \"", it.key(), "\""));
            continue;
        }
        std::string error;
        if (!ReadStyle(it.value(), known->second, error))
            Debug::LogError(Str("rider.json: ", it.key(), ": ", error, "; keeping the built-in values"));
    }
    return styles;
}

const RiderStyle& RiderStyleFor(const std::string& style) {
    static const std::map<std::string, RiderStyle> styles = [] {
        std::ifstream in(BikeData::DataFolder() + "/rider.json");
        if (!in) {
            Debug::LogError("rider.json not found; using the built-in rider values");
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

/*
 * Turns the JSON description of a town into checked TownData, and checked data into a TownLayout
 * of rectangles and points. Text and files both go through Read; Parse hands the first fault back
 * to the caller, while Load writes it to the error log. Read works in stages, because later limits
 * are computed from values that earlier stages have already checked. Plan then lays out blocks,
 * lots, lanes and sidewalk points, drawing its random numbers from one Dice, so one draw more or
 * less shifts everything placed after it.
 */
#include "content/town/TownData.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "content/BikeData.h"
#include "content/DataReader.h"
#include "engine/core/Log.h"

using engine::Color;
using engine::Str;
using engine::Vector2;
using engine::Vector3;
using nlohmann::json;

namespace content {
namespace {

// Uniform numbers from a fixed generator, the same on every platform.
struct Dice {
    std::mt19937 gen;
    explicit Dice(uint32_t seed) : gen(seed) {}
    // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result can reach
    // 16777215/16777216 but not 1. A test such as Next() < 1 therefore always succeeds.
    float Next() { return static_cast<float>(gen() >> 8) * (1.0f / 16777216.0f); }  // 0..1
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
    // Gives 0 to n - 1. n must be at least 1: with 0 the result is -1, which is no index.
    int Below(int n) { return std::min(n - 1, static_cast<int>(Next() * static_cast<float>(n))); }
    template <class T>
    void Shuffle(std::vector<T>& v) {
        // Walks from the back and swaps each element with one at or before it. It is written out
        // because the order std::shuffle gives differs between standard libraries.
        for (int i = static_cast<int>(v.size()) - 1; i > 0; --i) std::swap(v[i], v[Below(i + 1)]);
    }
};

std::vector<Color> DefaultColors() {
    return {{0.82f, 0.74f, 0.62f, 1}, {0.72f, 0.42f, 0.33f, 1}, {0.9f, 0.86f, 0.78f, 1},
            {0.55f, 0.6f, 0.66f, 1},  {0.85f, 0.66f, 0.4f, 1},  {0.62f, 0.7f, 0.58f, 1},
            {0.78f, 0.55f, 0.6f, 1},  {0.45f, 0.5f, 0.58f, 1}};
}

// Four lanes per segment of the inner roads, less those whose next crossing is the town's edge (a
// town of one block has no inner road and keeps the lanes of its outer ones).
int SpawnCandidates(const TownData& d) {
    if (d.blocks == 1) return 8;
    // Each of the blocks - 1 inner roads has 4 lanes on every segment, less 2 on the first and 2
    // on the last. With 10 blocks that is 9 * (40 - 4) = 324. The count must agree with the lane
    // loop in Plan.
    return 4 * (d.blocks - 1) * (d.blocks - 1);
}
int SidewalkCandidates(const TownData& d) {
    // Two points on each of four sides. Blocks are all counted here, the workshop's too, though
    // Plan puts no points on that one.
    return 8 * d.blocks * d.blocks;
}

}  // namespace

std::optional<TownData> TownData::Parse(const std::string& text, std::string& error,
                                        const std::string& file) {
    error.clear();
    DataReader reader(file);
    std::optional<TownData> d;
    if (reader.Parse(text)) d = Read(reader);
    // Covers both a text that does not parse and a field that Read refused, as both leave their
    // fault in the reader.
    if (!reader.ok()) {
        error = reader.FirstError();
        return std::nullopt;
    }
    return d;
}

std::optional<TownData> TownData::Read(DataReader& reader) {
    TownData d;
    DataNode r = reader.Root();
    // The reader fills an int, so the seed takes a detour through one. A negative seed is accepted
    // and wraps when cast back: -1 becomes 4294967295.
    int seed = static_cast<int>(d.seed);
    // The && chain stops at the first field that fails. Its own result is dropped, since the
    // reader remembers the fault and is asked for it below.
    r.Integer("blocks", d.blocks) && r.Number("blockSize", d.blockSize) &&
        r.Number("roadWidth", d.roadWidth) && r.Number("kerbHeight", d.kerbHeight) &&
        r.Number("kerbWidth", d.kerbWidth) && r.Number("sidewalkWidth", d.sidewalkWidth) &&
        r.Number("minBuildingHeight", d.minBuildingHeight) &&
        r.Number("maxBuildingHeight", d.maxBuildingHeight) && r.Number("floorHeight", d.floorHeight) &&
        r.Number("parkChance", d.parkChance) && r.Number("batchCellSize", d.batchCellSize) &&
        r.Number("detailCellSize", d.detailCellSize) && r.Number("lodCellSize", d.lodCellSize) &&
        r.Integer("seed", seed) && r.Cell("plazaBlock", d.plazaBlock) &&
        r.Cell("workshopBlock", d.workshopBlock) && r.Integer("spawnPoints", d.spawnPoints) &&
        r.Integer("pickUpPoints", d.pickUpPoints) && r.Integer("dropOffPoints", d.dropOffPoints);
    if (!reader.ok()) return std::nullopt;
    d.seed = static_cast<uint32_t>(seed);

    // The order matters for the heights: the minimum is checked first and then serves as the lower
    // limit of the maximum. Everything below relies on blocks being at least 1.
    r.InRange("blocks", static_cast<float>(d.blocks), 1, 40) &&
        r.InRange("blockSize", d.blockSize, 20, 300, " m") &&
        r.InRange("roadWidth", d.roadWidth, 4, 40, " m") &&
        r.InRange("kerbHeight", d.kerbHeight, 0.02f, 0.25f, " m") &&
        r.InRange("kerbWidth", d.kerbWidth, 0.1f, 1, " m") &&
        r.InRange("sidewalkWidth", d.sidewalkWidth, 1, 10, " m") &&
        r.InRange("minBuildingHeight", d.minBuildingHeight, 2, 300, " m") &&
        r.InRange("maxBuildingHeight", d.maxBuildingHeight, d.minBuildingHeight, 300, " m") &&
        r.InRange("floorHeight", d.floorHeight, 2, 10, " m") && r.InRange("parkChance", d.parkChance, 0, 1) &&
        r.InRange("batchCellSize", d.batchCellSize, 32, 4096, " m") &&
        r.InRange("detailCellSize", d.detailCellSize, 16, 4096, " m") &&
        r.InRange("lodCellSize", d.lodCellSize, 16, 4096, " m");
    if (!reader.ok()) return std::nullopt;
    // Cells count from 0, so a grid of 10 blocks takes 0 to 9 for both column and row.
    for (const auto& [key, cell] : {std::pair<const char*, const int*>{"plazaBlock", d.plazaBlock},
                                    std::pair<const char*, const int*>{"workshopBlock", d.workshopBlock}})
        if (!r.Check(cell[0] >= 0 && cell[1] >= 0 && cell[0] < d.blocks && cell[1] < d.blocks, key,
                     Str("block [", cell[0], ", ", cell[1], "] is outside the grid of ", d.blocks, " x ",
                         d.blocks)))
            return std::nullopt;
    // A town of one block is exempt because both cells can only be [0, 0] there.
    if (!r.Check(
            !(d.plazaBlock[0] == d.workshopBlock[0] && d.plazaBlock[1] == d.workshopBlock[1] && d.blocks > 1),
            "workshopBlock", "the plaza and the workshop need different blocks"))
        return std::nullopt;
    // These limits depend on the grid: 10 blocks allow 324 spawn points and 400 each of pick-ups
    // and drop-offs, while 2 blocks allow only 4 spawn points. Half of the sidewalk places go to
    // each kind, so that the two together never ask for more than there are.
    r.InRange("spawnPoints", static_cast<float>(d.spawnPoints), 1, static_cast<float>(SpawnCandidates(d))) &&
        r.InRange("pickUpPoints", static_cast<float>(d.pickUpPoints), 1,
                  static_cast<float>(SidewalkCandidates(d) / 2)) &&
        r.InRange("dropOffPoints", static_cast<float>(d.dropOffPoints), 1,
                  static_cast<float>(SidewalkCandidates(d) / 2));
    if (!reader.ok()) return std::nullopt;

    // The town is centred on the origin. With the default sizes it is 10 * 100 + 14 = 1014 m wide,
    // so positions run from -507 to 507.
    const float half = d.size() * 0.5f;
    for (size_t i = 0, n = r.ListSize("ramps"); i < n && reader.ok(); ++i) {
        DataNode q = r.Item("ramps", i);
        TownRamp ramp;
        q.Required("position") && q.Vec2("position", ramp.position) && q.Number("heading", ramp.heading) &&
            q.Number("length", ramp.length) && q.Number("width", ramp.width) &&
            q.Number("height", ramp.height) && q.InRange("length", ramp.length, 1, 50, " m") &&
            q.InRange("width", ramp.width, 1, 20, " m") && q.InRange("height", ramp.height, 0.1f, 10, " m") &&
            q.InRange("position[0]", ramp.position.x, -half, half, " m") &&
            q.InRange("position[1]", ramp.position.y, -half, half, " m");
        // A ramp that failed a check is added as well, but the fault ends the loop and the whole
        // town is then refused.
        d.ramps.push_back(ramp);
    }
    if (!reader.ok()) return std::nullopt;
    for (size_t i = 0, n = r.ListSize("looseObjects"); i < n && reader.ok(); ++i) {
        DataNode q = r.Item("looseObjects", i);
        TownLooseObject o;
        // The kind is checked before the numbers, so an unknown kind is the fault reported even
        // when the size is wrong too.
        q.Text("kind", o.kind) &&
            q.Check(o.kind == "box" || o.kind == "cone", "kind",
                    Str("is \"", o.kind, "\"; it must be \"box\" or \"cone\"")) &&
            q.Required("position") && q.Vec2("position", o.position) && q.Number("size", o.size) &&
            q.Number("mass", o.mass) && q.InRange("size", o.size, 0.1f, 5, " m") &&
            q.InRange("mass", o.mass, 0.1f, 2000, " kg") &&
            q.InRange("position[0]", o.position.x, -half, half, " m") &&
            q.InRange("position[1]", o.position.y, -half, half, " m");
        d.looseObjects.push_back(o);
    }
    if (!reader.ok()) return std::nullopt;
    if (r.Has("buildingColors")) {
        // Checked by hand on the raw JSON. An empty list is refused because Plan picks a colour
        // for every building and needs at least one to pick from.
        const json& a = r.raw()["buildingColors"];
        bool ok = a.is_array() && !a.empty();
        for (size_t i = 0; ok && i < a.size(); ++i) {
            const json& c = a[i];
            // The tests run from the outside in: list, length, then number before range, so that a
            // value is compared only once it is known to be a number. Alpha is not read and is set
            // to 1.
            ok = c.is_array() && c.size() == 3 && std::all_of(c.begin(), c.end(), [](const json& x) {
                     return x.is_number() && x >= 0 && x <= 1;
                 });
            if (ok) d.buildingColors.push_back({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 1});
        }
        if (!r.Check(ok, "buildingColors", "must be a list of [r, g, b] with values from 0 to 1"))
            return std::nullopt;
    } else {
        d.buildingColors = DefaultColors();
    }
    return d;
}

std::optional<TownData> TownData::Load(const std::string& path) {
    DataReader reader(path);
    std::optional<TownData> d;
    if (reader.Load(path)) d = Read(reader);
    if (!reader.ok()) {
        engine::Debug::LogError(Str(reader.FirstError(), "; no town was built"));
        return std::nullopt;
    }
    return d;
}

std::string TownData::DefaultPath() {
    return BikeData::DataFolder() + "/town.json";
}

// Looks through the blocks one by one, with p.y holding z. Block edges count as sidewalk level;
// ramps and buildings are not considered.
float TownLayout::GroundHeight(Vector2 p) const {
    for (const TownRect& b : blocks)
        if (b.Contains(p)) return kerbHeight;
    return 0;
}

// Expects data that has passed Read. A TownData made by hand starts without building colours and
// needs some before it comes here.
TownLayout TownLayout::Plan(const TownData& d) {
    TownLayout t;
    Dice dice(d.seed);
    // The pitch is the distance from one block to the next, 86 + 14 = 100 m by default.
    const float half = d.size() * 0.5f, pitch = d.blockSize + d.roadWidth;
    t.bounds = {-half, -half, half, half};
    t.kerbHeight = d.kerbHeight;
    // One road more than there are blocks, as roads also run round the outside: by default 11
    // centre lines, from -500 to 500. The same list serves both directions because the grid is
    // square.
    for (int i = 0; i <= d.blocks; ++i) t.roadCenters.push_back(-half + d.roadWidth * 0.5f + i * pitch);
    auto blockRect = [&](int c, int r) {
        // By default the first block starts at -507 + 14 = -493 and ends at -407, where the next
        // road begins.
        float x0 = -half + d.roadWidth + c * pitch, z0 = -half + d.roadWidth + r * pitch;
        return TownRect{x0, z0, x0 + d.blockSize, z0 + d.blockSize};
    };
    const float inset = d.kerbWidth + d.sidewalkWidth;
    const size_t palette = d.buildingColors.size();

    for (int r = 0; r < d.blocks; ++r)
        for (int c = 0; c < d.blocks; ++c) {
            TownRect b = blockRect(c, r);
            // Added before the special cases below, so the plaza and the workshop have a kerb
            // outline too, and block (c, r) is at index r * blocks + c.
            t.blocks.push_back(b);
            TownRect inner{b.x0 + inset, b.z0 + inset, b.x1 - inset, b.z1 - inset};
            if (c == d.plazaBlock[0] && r == d.plazaBlock[1]) {
                t.plaza = inner;
                continue;
            }
            if (c == d.workshopBlock[0] && r == d.workshopBlock[1]) {
                // A marked pad on the side that faces the road to the south, the garage behind it.
                float cx = inner.center().x, w = std::min(16.0f, inner.x1 - inner.x0);
                // At most 12 m, and at most 40% of the depth on small blocks, which leaves room
                // for the garage to the north.
                float depth = std::min(12.0f, (inner.z1 - inner.z0) * 0.4f);
                t.workshopPad = {cx - w * 0.5f, inner.z0, cx + w * 0.5f, inner.z0 + depth};
                t.workshop.position = {cx, d.kerbHeight, inner.z0 + depth * 0.5f};
                // Heading 0 looks along +z, from the middle of the pad towards the garage.
                t.workshop.heading = 0;
                t.workshopBuilding.footprint = {cx - w * 0.6f, t.workshopPad.z1, cx + w * 0.6f,
                                                std::min(inner.z1, t.workshopPad.z1 + 14)};
                t.workshopBuilding.height = std::min(7.0f, d.maxBuildingHeight);
                t.workshopBuilding.color = {0.85f, 0.32f, 0.12f, 1};
                // The grass covers the whole inner block, under the pad and the garage as well.
                t.parks.push_back(inner);
                continue;
            }
            // Lots: 2 x 2 or 3 x 3, taller towards the middle of the town.
            int k = dice.Next() < 0.5f ? 2 : 3;
            float lw = (inner.x1 - inner.x0) / k, ld = (inner.z1 - inner.z0) / k;
            // 1 in the middle of the town, falling to 0 at a distance of half its side. Corner
            // blocks of the default town lie 636 m out, beyond 507, and get 0.
            float centre = 1 - std::min(1.0f, b.center().magnitude() / half);
            for (int lz = 0; lz < k; ++lz)
                for (int lx = 0; lx < k; ++lx) {
                    TownRect lot{inner.x0 + lx * lw, inner.z0 + lz * ld, inner.x0 + (lx + 1) * lw,
                                 inner.z0 + (lz + 1) * ld};
                    t.parks.push_back(lot);  // grass, and between buildings
                    // The draw is made for every lot, even with a chance of 0. Park lots get 2 to
                    // 5 trees, placed with a margin of 3 m.
                    if (dice.Next() < d.parkChance) {
                        int n = 2 + dice.Below(4);
                        for (int i = 0; i < n; ++i)
                            t.trees.push_back({dice.Range(lot.x0 + 3, lot.x1 - 3), d.kerbHeight,
                                               dice.Range(lot.z0 + 3, lot.z1 - 3)});
                        continue;
                    }
                    float gap = 1.5f;
                    TownBuilding bld;
                    // Each side moves in by 1.5 to 3.5 m, so neighbours differ in size and stay at
                    // least 3 m apart. Braces evaluate from left to right, which fixes the order
                    // of the four draws.
                    bld.footprint = {lot.x0 + gap + dice.Range(0, 2), lot.z0 + gap + dice.Range(0, 2),
                                     lot.x1 - gap - dice.Range(0, 2), lot.z1 - gap - dice.Range(0, 2)};
                    // A share of the height range: up to 0.45 anywhere, and up to 0.55 more
                    // towards the centre. With heights from 6 to 36 m, a building at the edge
                    // stays below 19.5 m before rounding.
                    float h = dice.Range(0.0f, 0.45f) + 0.55f * centre * dice.Next();
                    bld.height =
                        d.minBuildingHeight + (d.maxBuildingHeight - d.minBuildingHeight) * std::min(1.0f, h);
                    // Rounds to whole floors, so 20 m with floors of 3.2 m becomes 6 floors, 19.2
                    // m. The max lifts the result back when rounding down went below the minimum.
                    bld.height =
                        std::max(d.minBuildingHeight, std::round(bld.height / d.floorHeight) * d.floorHeight);
                    bld.color = d.buildingColors[static_cast<size_t>(dice.Below(static_cast<int>(palette)))];
                    t.buildings.push_back(bld);
                }
        }

    // Spawn points: middle of a road between two crossings, on the right-hand lane, heading along
    // the road into the streets: the roads round the town's edge, and a lane on an end segment
    // that heads for the edge (the open field past the last crossing), are left out, unless the
    // town has one block only. Candidates close to a ramp are left out.
    std::vector<TownPoint> lanes;
    // A quarter of the road width is the middle of one half: 3.5 m from the centre line of a 14 m
    // road.
    const float lane = d.roadWidth * 0.25f;
    const bool keepEdgeLanes = d.blocks == 1;
    for (int i = 0; i <= d.blocks; ++i)
        for (int s = 0; s < d.blocks; ++s) {
            if (!keepEdgeLanes && (i == 0 || i == d.blocks)) continue;
            // Middle of segment s, used as z on the north-south road and as x on the east-west
            // one. The first is at -450 by default.
            float along = -half + d.roadWidth + s * pitch + d.blockSize * 0.5f;
            float road = t.roadCenters[static_cast<size_t>(i)];
            const bool first = s == 0, last = s == d.blocks - 1;
            if (keepEdgeLanes || !last) {
                lanes.push_back({{road + lane, 0, along}, 0});   // north-bound, right lane at +x
                lanes.push_back({{along, 0, road - lane}, 90});  // east-bound, right lane at -z
            }
            if (keepEdgeLanes || !first) {
                lanes.push_back({{road - lane, 0, along}, 180});  // south-bound
                lanes.push_back({{along, 0, road + lane}, 270});  // west-bound
            }
        }
    // The distance is taken from the foot of the ramp whatever its heading: a ramp of 8 m clears a
    // circle of 14 m. This can leave fewer lanes than the data asks for, hence the min below.
    lanes.erase(
        std::remove_if(
            lanes.begin(), lanes.end(),
            [&](const TownPoint& p) {
                for (const TownRamp& ramp : d.ramps)
                    if ((Vector2{p.position.x, p.position.z} - ramp.position).magnitude() < ramp.length + 6)
                        return true;
                return false;
            }),
        lanes.end());
    // Shuffled before the cut, as otherwise the spawn points would all come from the first roads
    // of the loop.
    dice.Shuffle(lanes);
    lanes.resize(std::min(lanes.size(), static_cast<size_t>(d.spawnPoints)));
    t.spawns = lanes;

    // Pick-up and drop-off points: on the middle of a sidewalk, two per block side, facing the road.
    std::vector<TownPoint> walks;
    const float off = d.kerbWidth + d.sidewalkWidth * 0.5f;
    for (const TownRect& b : t.blocks) {
        // Relies on the workshop position set in the block loop above, so this part has to come
        // after it.
        if (b.Contains({t.workshop.position.x, t.workshop.position.z}))
            continue;  // keep the workshop's block free of markers
        // On a side of 86 m the points are 25.8 m and 60.2 m from the corner. The headings look
        // outwards: 180 on the south side, 0 north, 270 west and 90 east.
        for (float f : {0.3f, 0.7f}) {
            float x = b.x0 + (b.x1 - b.x0) * f, z = b.z0 + (b.z1 - b.z0) * f;
            walks.push_back({{x, d.kerbHeight, b.z0 + off}, 180});
            walks.push_back({{x, d.kerbHeight, b.z1 - off}, 0});
            walks.push_back({{b.x0 + off, d.kerbHeight, z}, 270});
            walks.push_back({{b.x1 - off, d.kerbHeight, z}, 90});
        }
    }
    dice.Shuffle(walks);
    // Both kinds are cut from one shuffled list, pick-ups first and drop-offs right behind, so no
    // place serves as both. Pick-ups take at most half, which leaves the other half for drop-offs.
    size_t nPick = std::min(walks.size() / 2, static_cast<size_t>(d.pickUpPoints));
    size_t nDrop = std::min(walks.size() - nPick, static_cast<size_t>(d.dropOffPoints));
    t.pickUps.assign(walks.begin(), walks.begin() + static_cast<long>(nPick));
    t.dropOffs.assign(walks.begin() + static_cast<long>(nPick),
                      walks.begin() + static_cast<long>(nPick + nDrop));
    return t;
}

}  // namespace content

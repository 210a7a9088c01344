#pragma once
// The town as its data file describes it (content/data/town.json): the street grid, kerbs and
// sidewalks, building ranges, the plaza, ramps, loose objects and how many spawn, pick-up and
// drop-off points to place. TownLayout turns the data into a plan of rectangles and points, the
// same plan the builder turns into objects and the minimap picture is drawn from.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vector.h"

namespace content {

class DataReader;

struct TownRamp {
    engine::Vector2 position;  // m, (x, z) of the foot of the ramp, on the ground it stands on
    float heading = 0;         // degrees about y; the ramp climbs along this direction
    float length = 8;          // m, along the heading
    float width = 4;           // m
    float height = 1.2f;       // m, at the high end
};

struct TownLooseObject {
    std::string kind = "box";  // "box" or "cone"
    engine::Vector2 position;  // m, (x, z)
    float size = 0.8f;         // m, edge of a box or height of a cone
    float mass = 15;           // kg
};

struct TownData {
    int blocks = 10;               // blocks along each side of the square grid
    float blockSize = 86;          // m, side of a block from kerb to kerb
    float roadWidth = 14;          // m, asphalt between two blocks
    float kerbHeight = 0.13f;      // m, step from the road to the sidewalk
    float kerbWidth = 0.3f;        // m, kerb stones
    float sidewalkWidth = 4;       // m, from the kerb to the building lots
    float minBuildingHeight = 6;   // m
    float maxBuildingHeight = 36;  // m
    float floorHeight = 3.2f;      // m, spacing of window rows
    float parkChance = 0.12f;      // share of lots left as grass
    float batchCellSize = 256;     // m, static meshes are merged per material in squares of this side
    float detailCellSize = 64;     // m, the same for small details (kerbs, road paint, trunks), which
                                   // are left out in the distance cell by cell
    float lodCellSize = 128;       // m, the same for pieces with a simpler far version (windows, crowns)
    uint32_t seed = 1;
    int plazaBlock[2] = {4, 4};     // grid cell (column, row) of the plaza
    int workshopBlock[2] = {5, 4};  // grid cell of the workshop
    std::vector<TownRamp> ramps;
    std::vector<TownLooseObject> looseObjects;
    int spawnPoints = 8;
    int pickUpPoints = 12;
    int dropOffPoints = 12;
    std::vector<engine::Color> buildingColors;

    // Side of the town from outer road edge to outer road edge (m).
    float size() const { return blocks * (blockSize + roadWidth) + roadWidth; }

    // Parses and checks the data; on any fault returns nothing and sets `error` to the data
    // reader's message naming the file, the field and the rule.
    static std::optional<TownData> Parse(const std::string& text, std::string& error,
                                         const std::string& file = "town.json");
    // Reads a file and parses it. Faults go to the error log.
    static std::optional<TownData> Load(const std::string& path);
    // Reads the town from a parsed data file; nothing when it records a fault.
    static std::optional<TownData> Read(DataReader& reader);
    // The town file of the data folder.
    static std::string DefaultPath();
};

// Axis-aligned rectangle on the ground, in metres (x, z).
struct TownRect {
    float x0, z0, x1, z1;
    engine::Vector2 center() const { return {(x0 + x1) * 0.5f, (z0 + z1) * 0.5f}; }
    bool Contains(engine::Vector2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= z0 && p.y <= z1; }
};

struct TownBuilding {
    TownRect footprint;
    float height = 10;  // m
    engine::Color color;
};

struct TownPoint {
    engine::Vector3 position;  // m, world
    float heading = 0;         // degrees about y
};

struct TownLayout {
    TownRect bounds;                  // the whole town, outer road edges
    std::vector<TownRect> blocks;     // kerb outline of every block
    std::vector<TownRect> parks;      // grass lots
    TownRect plaza{}, workshopPad{};  // paved plaza; the workshop's marked area
    std::vector<TownBuilding> buildings;
    TownBuilding workshopBuilding;
    TownPoint workshop;                        // where a bike stands in the workshop
    std::vector<TownPoint> spawns;             // on the right lane of a road, heading along it
    std::vector<TownPoint> pickUps, dropOffs;  // on sidewalks, next to a road
    std::vector<float> roadCenters;      // m, centre lines (x of the north-south roads, z of the others)
    std::vector<engine::Vector3> trees;  // m, foot of each park tree
    float kerbHeight = 0;                // m

    // Height of the walkable surface at (x, z): the sidewalk level on a block, 0 elsewhere (m).
    float GroundHeight(engine::Vector2 p) const;

    // Plans the town from its data; the same data and seed always give the same plan.
    static TownLayout Plan(const TownData& data);
};

}  // namespace content

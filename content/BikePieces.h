#pragma once
// The workshop pieces of the motor bikes: for each kind of bike, groups of interchangeable
// pieces (exhaust, handlebar, seat, bodywork), read from content/data/pieces.json, and one builder
// per group that makes each piece's mesh from its shape, with its two paint slots.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/BikeData.h"
#include "engine/core/Color.h"
#include "engine/core/Engine.h"
#include "engine/render/Material.h"

namespace content {

struct PieceSlotData {
    std::string colorName;  // one of the bike's colours (paint, trim, metal, seat, rubber), or empty
    engine::Color color;    // the colour when colorName is empty
    bool paint = true;      // the player may repaint it
};

struct PieceData {
    std::string name;   // shown in the piece list; unique in its group
    std::string shape;  // picks the mesh within the group's builder
    float price = 0;    // R$
    PieceSlotData primary, secondary;
};

struct PieceGroupData {
    std::string builder;            // exhaust, handlebar, seat, bodywork
    std::string name;               // shown in the group list
    engine::Vector3 pivot;          // m, bike space: the workshop camera's pivot while the group is open
    float radius = 2;               // m, the camera's middle orbit radius
    float height = 0.5f;            // m, its height
    std::vector<PieceData> pieces;  // menu order; the first comes with the bike
};

struct BikePiecesData {
    std::map<std::string, std::vector<PieceGroupData>> styles;  // by bike style

    // Parses and checks the data; on a fault returns nothing and names the field in `error`.
    static std::optional<BikePiecesData> Parse(const std::string& text, std::string& error);
    // The groups of a kind of bike from the data folder's pieces.json (loaded once); empty, with
    // the fault logged, when the file is missing or refused or the style has none.
    static const std::vector<PieceGroupData>& For(const std::string& style);
};

// The colours a bike's pieces may take by name.
struct BikeColours {
    std::shared_ptr<engine::Material> paint, trim, metal, seat, rubber;
    engine::Color Resolve(const PieceSlotData& slot) const;
};

namespace bikeparts {
inline constexpr const char* kWorkshopPivot = "pivo camera";
inline constexpr const char* kWorkshopRig = "CM FreeLook1";
}  // namespace bikeparts

// Adds the piece groups of a motor bike: the exhaust and bodywork groups on the root, the
// handlebar group on `handles`, the seat group as the bike's "Seat" (whose mesh filter is the
// surface the rider sits on). Each group is a Category with one ModPiece per piece; only the
// first piece is shown. Returns false when the style has no pieces (nothing is added).
bool AddPieceGroups(engine::GameObject& root, engine::Transform* handles, const BikeData& d,
                    const BikeColours& colours);

// The workshop camera of a bike: its pivot "pivo camera" and the free-look rig "CM FreeLook1"
// (inactive until its owner enters the workshop).
void AddWorkshopCamera(engine::GameObject& root);

// The seat's size and place of each kind of motor bike (m, bike space), as the rider expects it.
struct SeatShape {
    engine::Vector3 size, position;
};
SeatShape SeatFor(const BikeData& d);

}  // namespace content

/*
 * Turns the workshop's piece data into swappable parts on a bike. BikePiecesData::For loads
 * pieces.json once through Parse, which rejects the whole file at the first error, and gives the
 * piece groups of a style. AddPieceGroups then makes one object per group and one child per piece,
 * with a mesh assembled from simple shapes by the Build functions, and leaves just the first piece
 * of each group active. Two paint slots run through it all: slot 0 is the primary colour and slot
 * 1 the secondary, in the data, the sub-meshes and the materials. AddWorkshopCamera adds the
 * orbiting view.
 */
#include "content/BikePieces.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/ui/FreeLookCamera.h"
#include "game/camera/DragCamera.h"
#include "game/workshop/Category.h"
#include "game/workshop/ModPiece.h"

using nlohmann::json;
using namespace engine;

namespace content {
namespace {

// These names are the keys under "groups", "pieces" and each style in the file, and their order is
// the order of the groups on the bike. A new one also needs an entry in Shapes, because Parse
// looks it up with at(), and a branch in BuildShape, which treats any other name as bodywork.
const char* const kBuilders[] = {"exhaust", "handlebar", "seat", "bodywork"};
// The shape names Parse accepts for each builder. Each must have its branch in the matching Build
// function: a name added only here would pass the check and then be drawn as that function's last
// case, such as a straight exhaust.
const std::map<std::string, std::set<std::string>>& Shapes() {
    static const std::map<std::string, std::set<std::string>> shapes = {
        {"exhaust", {"straight", "upswept", "twin", "megaphone"}},
        {"handlebar", {"straight", "cross", "clipon", "ape"}},
        {"seat", {"flat", "racing", "touring"}},
        {"bodywork", {"sidecover", "cowl", "full", "windshield", "sidepanels"}},
    };
    return shapes;
}

// `out` is written only after all three entries have passed, so a failed read leaves the caller's
// value as it was.
bool ReadVec3(const json& j, Vector3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (const json& x : j)
        if (!x.is_number() || !std::isfinite(x.get<double>())) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

// A colour is either one of five names, such as "trim", or a list of three numbers from 0 up, such
// as [0.2, 0.2, 0.25]. A name is only stored here and becomes a colour when a bike is built, so
// one piece can match bikes of different paint. The names must agree with those in
// BikeColours::Resolve.
bool ReadColour(const json& j, PieceSlotData& slot) {
    static const std::set<std::string> names = {"paint", "trim", "metal", "seat", "rubber"};
    if (j.is_string()) {
        if (!names.count(j.get<std::string>())) return false;
        slot.colorName = j.get<std::string>();
        return true;
    }
    Vector3 c;
    if (!ReadVec3(j, c) || c.x < 0 || c.y < 0 || c.z < 0) return false;
    slot.color = {c.x, c.y, c.z, 1};
    return true;
}

// A slot can be a bare colour or an object such as {"color": "paint", "paint": true}. In the bare
// form, or with "paint" left out, the flag keeps its default from PieceSlotData.
bool ReadSlot(const json& j, PieceSlotData& slot) {
    if (j.is_object()) {
        if (!j.contains("color") || !ReadColour(j["color"], slot)) return false;
        if (j.contains("paint")) {
            if (!j["paint"].is_boolean()) return false;
            slot.paint = j["paint"].get<bool>();
        }
        return true;
    }
    return ReadColour(j, slot);
}

// --- Meshes -------------------------------------------------------------------------------------

// A piece's mesh while it is built: shapes per paint slot, merged into one sub-mesh each.
struct PieceMesh {
    // Index 0 holds the primary shapes and index 1 the secondary ones. Build keeps this order as
    // the sub-mesh order, which the renderer's material list relies on.
    std::vector<CombineInstance> slots[2];

    void Add(int slot, std::shared_ptr<Mesh> m, Vector3 at, Vector3 euler = Vector3::zero()) {
        slots[slot].push_back(
            {std::move(m), 0, Matrix4x4::TRS(at, Quaternion::Euler(euler), Vector3::one())});
    }
    // The rounding is held just below half the shortest side, since opposite corners would
    // otherwise meet. A box 0.036 by 0.1 by 0.14 with a rounding of 0.02 gets 0.49 * 0.036 =
    // 0.0176 instead.
    void Box(int slot, Vector3 size, float round, Vector3 at, Vector3 euler = Vector3::zero()) {
        Add(slot,
            round > 0
                ? Primitives::RoundedBox(size, std::min(round, 0.49f * std::min({size.x, size.y, size.z})), 3)
                : Primitives::Box(size),
            at, euler);
    }
    // A round tube between two points.
    void Tube(int slot, Vector3 from, Vector3 to, float radius) {
        Vector3 d = to - from;
        float length = d.magnitude();
        // Points this close give no usable direction, and the division below would be by nearly
        // zero, so nothing is added.
        if (length < 1e-4f) return;
        // The cylinder stands along y around its own middle, so it is turned from up to the tube's
        // direction and placed halfway between the points.
        Quaternion along = Quaternion::FromToRotation(Vector3::up(), d / length);
        slots[slot].push_back({Primitives::Cylinder(radius, length, 14), 0,
                               Matrix4x4::TRS((from + to) * 0.5f, along, Vector3::one())});
    }
    // Works in two steps: the first Combine melts each slot's shapes into one sub-mesh, and the
    // second joins the two results while keeping them separate. Merging everything at once would
    // leave no border between the primary and secondary materials.
    std::shared_ptr<Mesh> Build(const std::string& name) const {
        std::vector<CombineInstance> parts;
        for (const auto& s : slots) {
            std::shared_ptr<Mesh> merged = Mesh::Combine(s, true);
            parts.push_back({merged, 0, Matrix4x4::identity()});
        }
        std::shared_ptr<Mesh> mesh = Mesh::Combine(parts, false);
        mesh->name = name;
        return mesh;
    }
};

// Points are in the root's space, with heights from the rear axle, x to the right and z forward.
// Where a silencer in slot 1 follows a pipe it often starts a little before the pipe's end, for
// example at z = -0.6 against -0.62 in the straight shape, so that no gap shows at the bend.
void BuildExhaust(PieceMesh& m, const std::string& shape, const BikeData& d) {
    const float y = d.rearRadius;
    if (shape == "upswept") {
        m.Tube(0, {0.12f, y + 0.06f, 0.12f}, {0.17f, y + 0.1f, -0.22f}, 0.035f);
        m.Tube(0, {0.17f, y + 0.1f, -0.22f}, {0.19f, y + 0.36f, -0.46f}, 0.035f);
        m.Tube(1, {0.19f, y + 0.34f, -0.44f}, {0.21f, y + 0.52f, -0.72f}, 0.075f);
        m.Tube(0, {0.21f, y + 0.52f, -0.72f}, {0.215f, y + 0.545f, -0.77f}, 0.04f);
    } else if (shape == "twin") {
        for (float side : {-1.0f, 1.0f}) {
            m.Tube(0, {side * 0.08f, y + 0.08f, 0.14f}, {side * 0.17f, y + 0.06f, -0.1f}, 0.032f);
            m.Tube(0, {side * 0.17f, y + 0.06f, -0.1f}, {side * 0.17f, y + 0.1f, -0.5f}, 0.04f);
            m.Tube(1, {side * 0.17f, y + 0.1f, -0.48f}, {side * 0.17f, y + 0.13f, -0.7f}, 0.058f);
        }
    } else if (shape == "megaphone") {
        m.Tube(0, {0.13f, y + 0.06f, 0.12f}, {0.17f, y + 0.08f, -0.25f}, 0.035f);
        // The widening cone is made of four straight tubes, each 0.13 further back and 0.04 higher
        // than the one before. They run from z = -0.25 to -0.77 while the radius grows from 0.045
        // to 0.09.
        const float radii[] = {0.045f, 0.06f, 0.075f, 0.09f};
        for (int i = 0; i < 4; ++i) {
            float z0 = -0.25f - 0.13f * i, z1 = z0 - 0.13f;
            m.Tube(1, {0.17f, y + 0.08f + 0.04f * i, z0}, {0.17f, y + 0.08f + 0.04f * (i + 1), z1}, radii[i]);
        }
    } else {  // straight: one long pipe low on the right
        m.Tube(0, {0.12f, y + 0.08f, 0.12f}, {0.16f, y + 0.07f, -0.1f}, 0.035f);
        m.Tube(0, {0.16f, y + 0.07f, -0.1f}, {0.16f, y + 0.02f, -0.62f}, 0.045f);
        m.Tube(1, {0.16f, y + 0.02f, -0.6f}, {0.16f, y + 0.012f, -0.72f}, 0.052f);
    }
}

void BuildHandlebar(PieceMesh& m, const std::string& shape, const BikeData& d) {
    // Points are in the space of the handles, whose origin is on the ground below the front axle.
    // This height must equal `barY` in BuildBike, where the grips are placed; a front radius of
    // 0.3 gives 1.08 in both.
    const float y = d.frontRadius + 0.78f, z = -0.12f;
    const float grip = 0.28f;  // m, where the bar meets the inner end of each grip
    if (shape == "cross") {
        m.Tube(0, {-grip, y, z}, {grip, y, z}, 0.018f);
        m.Tube(0, {-0.18f, y + 0.08f, z + 0.01f}, {0.18f, y + 0.08f, z + 0.01f}, 0.013f);
        for (float s : {-1.0f, 1.0f}) m.Tube(0, {s * 0.2f, y, z}, {s * 0.17f, y + 0.08f, z + 0.01f}, 0.012f);
        m.Box(1, {0.2f, 0.055f, 0.055f}, 0.02f, {0, y + 0.08f, z + 0.01f});
        m.Box(1, {0.1f, 0.05f, 0.07f}, 0.015f, {0, y - 0.035f, z + 0.01f});
    } else if (shape == "clipon") {
        // Two short bars with no middle: each starts at a clamp on a fork leg, at x = 0.1 where
        // BuildBike places the legs, and runs out to the grip. The clamp's radius of 0.042 covers
        // the leg's 0.03.
        for (float s : {-1.0f, 1.0f}) {
            m.Tube(0, {s * 0.1f, y - 0.16f, z + 0.07f}, {s * grip, y, z}, 0.019f);
            m.Add(1, Primitives::Cylinder(0.042f, 0.07f, 14), {s * 0.1f, y - 0.17f, z + 0.07f});
        }
    } else if (shape == "ape") {
        // The bar rises 0.26 above the grips and comes back down to them. The grips do not move
        // with the piece, so every bar shape has to end at the same two points.
        const float top = y + 0.26f;
        for (float s : {-1.0f, 1.0f}) {
            m.Tube(0, {s * 0.11f, y - 0.05f, z + 0.01f}, {s * 0.12f, top, z - 0.02f}, 0.017f);
            m.Tube(0, {s * 0.12f, top, z - 0.02f}, {s * grip, y, z}, 0.017f);
        }
        m.Tube(0, {-0.12f, top, z - 0.02f}, {0.12f, top, z - 0.02f}, 0.015f);
        m.Box(1, {0.3f, 0.05f, 0.06f}, 0.02f, {0, y - 0.06f, z + 0.01f});
    } else {  // straight
        m.Tube(0, {-grip, y, z}, {grip, y, z}, 0.018f);
        m.Box(1, {0.12f, 0.05f, 0.07f}, 0.015f, {0, y - 0.03f, z + 0.01f});
        for (float s : {-1.0f, 1.0f})
            m.Tube(1, {s * 0.04f, y - 0.14f, z + 0.02f}, {s * 0.04f, y - 0.03f, z + 0.01f}, 0.016f);
    }
}

void BuildSeat(PieceMesh& m, const std::string& shape, const BikeData& d) {
    // The seat group's object is already at the seat's position, so the points below are measured
    // from the middle of the cushion and not from the ground.
    const Vector3 s = SeatFor(d).size;
    if (shape == "racing") {
        // The cushion is shortened from the back only. At a length of 0.4 it becomes 0.28 and
        // moves forward by 0.06, so its front edge stays at 0.2, and the hump in slot 1 fills the
        // space behind it.
        m.Box(0, {s.x, s.y, s.z * 0.7f}, 0.03f, {0, 0, s.z * 0.15f});
        m.Box(1, {s.x * 0.95f, s.y + 0.1f, s.z * 0.26f}, 0.05f, {0, 0.05f, -s.z * 0.37f}, {-8, 0, 0});
        m.Box(1, {s.x + 0.02f, 0.025f, s.z * 0.7f}, 0.01f, {0, -s.y * 0.5f - 0.008f, s.z * 0.15f});
    } else if (shape == "touring") {
        // The cushion is 0.05 thicker but centred 0.025 lower, so its top stays where it was: with
        // a height of 0.08, -0.025 + 0.065 = 0.04, the same as half of 0.08. The rider therefore
        // sits at the same height on it.
        m.Box(0, {s.x + 0.05f, s.y + 0.05f, s.z}, 0.035f, {0, -0.025f, 0});
        m.Box(1, {s.x * 0.8f, 0.24f, 0.07f}, 0.03f, {0, 0.16f, -s.z * 0.5f - 0.03f}, {-12, 0, 0});
        for (float side : {-1.0f, 1.0f})
            m.Tube(1, {side * s.x * 0.42f, -0.04f, -s.z * 0.45f},
                   {side * s.x * 0.38f, 0.2f, -s.z * 0.5f - 0.06f}, 0.012f);
    } else {  // flat
        m.Box(0, s, 0.03f, Vector3::zero());
        // The base sticks out 0.01 all round and overlaps the cushion's underside by about 0.005,
        // so no gap shows between them.
        m.Box(1, {s.x + 0.02f, 0.025f, s.z + 0.02f}, 0.01f, {0, -s.y * 0.5f - 0.008f, 0});
    }
}

void BuildBodywork(PieceMesh& m, const std::string& shape, const BikeData& d) {
    // The bodywork hangs on the root and so does not turn with the bars. The cowl is placed from
    // the bar height and half the wheelbase to stay at the front of a long or short bike; the
    // other shapes use fixed distances from the root.
    const float y = d.rearRadius, half = d.wheelbase * 0.5f, bar = d.frontRadius + 0.78f;
    if (shape == "cowl") {
        m.Box(0, {0.3f, 0.24f, 0.2f}, 0.08f, {0, bar - 0.18f, half - 0.02f}, {-15, 0, 0});
        m.Box(1, {0.24f, 0.16f, 0.025f}, 0.05f, {0, bar - 0.02f, half - 0.06f}, {-30, 0, 0});
        m.Box(0, {0.3f, 0.16f, 0.2f}, 0.04f, {0, y + 0.38f, -0.15f});
    } else if (shape == "full") {
        // The size and place of this fairing and its screen repeat those StyleBody gives a sport
        // bike without piece data. The windshield and side cover here have the same kind of twin
        // there, so a change in one place needs the other.
        m.Box(0, {0.42f, 0.45f, 0.7f}, 0.12f, {0, y + 0.48f, 0.35f}, {-20, 0, 0});
        m.Box(1, {0.3f, 0.2f, 0.03f}, 0.05f, {0, y + 0.78f, 0.55f}, {-35, 0, 0});
        m.Box(1, {0.44f, 0.06f, 0.5f}, 0.03f, {0, y + 0.28f, 0.3f}, {-20, 0, 0});
    } else if (shape == "windshield") {
        m.Box(0, {0.3f, 0.16f, 0.2f}, 0.04f, {0, y + 0.38f, -0.15f});
        m.Box(0, {0.34f, 0.12f, 0.12f}, 0.04f, {0, y + 0.78f, 0.5f}, {-15, 0, 0});
        m.Box(1, {0.5f, 0.35f, 0.03f}, 0.08f, {0, y + 0.95f, 0.52f}, {-15, 0, 0});
    } else if (shape == "sidepanels") {
        for (float side : {-1.0f, 1.0f}) {
            m.Box(0, {0.03f, 0.2f, 0.28f}, 0.03f, {side * 0.14f, y + 0.5f, -0.45f}, {-10, 0, 0});
            // The inset is 0.006 thicker than the panel, so it stands out by 0.003 on each face;
            // at equal thickness the two surfaces would flicker.
            m.Box(1, {0.036f, 0.1f, 0.14f}, 0.02f, {side * 0.14f, y + 0.5f, -0.45f}, {-10, 0, 0});
        }
    } else {  // sidecover
        m.Box(0, {0.3f, 0.16f, 0.2f}, 0.04f, {0, y + 0.38f, -0.15f});
        m.Box(1, {0.31f, 0.03f, 0.12f}, 0.01f, {0, y + 0.38f, -0.15f});
    }
}

void BuildShape(PieceMesh& m, const std::string& builder, const std::string& shape, const BikeData& d) {
    if (builder == "exhaust")
        BuildExhaust(m, shape, d);
    else if (builder == "handlebar")
        BuildHandlebar(m, shape, d);
    else if (builder == "seat")
        BuildSeat(m, shape, d);
    else
        BuildBodywork(m, shape, d);
}

// Each call makes a new material, so repainting one slot of one piece leaves the other slot, the
// other pieces and the bike's own paint unchanged.
std::shared_ptr<Material> SlotMaterial(const std::string& name, Color c) {
    auto m = std::make_shared<Material>(name);
    m->setColor(c);
    m->SetFloat("_Glossiness", 0.55f);
    return m;
}

}  // namespace

Color BikeColours::Resolve(const PieceSlotData& slot) const {
    const std::shared_ptr<Material>* named = slot.colorName == "paint"    ? &paint
                                             : slot.colorName == "trim"   ? &trim
                                             : slot.colorName == "metal"  ? &metal
                                             : slot.colorName == "seat"   ? &seat
                                             : slot.colorName == "rubber" ? &rubber
                                                                          : nullptr;
    // An empty or unknown name, or a name whose material is null, falls back to the slot's own
    // numbers. The result is a copy of the colour at build time, so a later change to the bike's
    // paint does not reach the piece by itself.
    return named && *named ? (*named)->color() : slot.color;
}

// The one source for the seat's size and place, in the root's space. StyleBody, BuildSeat and
// AddPieceGroups all use it, so the plain seat, the seat pieces and the rider's surface agree. Any
// style other than sport or trail gets the last case.
SeatShape SeatFor(const BikeData& d) {
    const float y = d.rearRadius;
    if (d.style == "sport") return {{0.26f, 0.08f, 0.4f}, {0, y + 0.6f, -0.3f}};
    if (d.style == "trail") return {{0.22f, 0.08f, 0.7f}, {0, y + 0.68f, -0.22f}};
    return {{0.26f, 0.08f, 0.55f}, {0, y + 0.58f, -0.25f}};  // street and police
}

std::optional<BikePiecesData> BikePiecesData::Parse(const std::string& text, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    // Records where and why, for example "groups.seat.camera.radius: must be above 0", and ends
    // the parse with no data. Nothing read up to then is returned.
    auto fail = [&](const std::string& where, const std::string& why) {
        error = where + ": " + why;
        return std::nullopt;
    };
    for (const char* key : {"groups", "pieces", "styles"})
        if (!doc.contains(key) || !doc[key].is_object()) return fail(key, "must be an object");
    // Every piece of each builder, by name.
    std::map<std::string, std::map<std::string, PieceData>> pieces;
    std::map<std::string, PieceGroupData> groups;
    for (const char* b : kBuilders) {
        const std::string where = std::string("groups.") + b;
        // A missing group becomes a null value, which fails the is_object test below and is
        // reported like any other bad entry. The camera is handled in the same way.
        const json& g = doc["groups"].contains(b) ? doc["groups"][b] : json();
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string() ||
            g["name"].get<std::string>().empty())
            return fail(where, "needs a name");
        PieceGroupData group;
        group.builder = b;
        group.name = g["name"].get<std::string>();
        const json& cam = g.contains("camera") ? g["camera"] : json();
        if (!cam.is_object() || !cam.contains("pivot") || !ReadVec3(cam["pivot"], group.pivot))
            return fail(where + ".camera.pivot", "must be a list of 3 numbers");
        for (auto [key, out] : {std::pair{"radius", &group.radius}, std::pair{"height", &group.height}}) {
            if (!cam.contains(key) || !cam[key].is_number() || !std::isfinite(cam[key].get<double>()))
                return fail(where + ".camera." + key, "must be a number");
            *out = cam[key].get<float>();
        }
        // The radius must be positive, while the height may be zero or negative.
        if (group.radius <= 0) return fail(where + ".camera.radius", "must be above 0");
        groups[b] = group;

        const std::string pw = std::string("pieces.") + b;
        if (!doc["pieces"].contains(b) || !doc["pieces"][b].is_array()) return fail(pw, "must be a list");
        for (size_t i = 0; i < doc["pieces"][b].size(); ++i) {
            const json& p = doc["pieces"][b][i];
            const std::string at = pw + "[" + std::to_string(i) + "]";
            PieceData piece;
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() ||
                p["name"].get<std::string>().empty())
                return fail(at, "needs a name");
            piece.name = p["name"].get<std::string>();
            if (!p.contains("shape") || !p["shape"].is_string() ||
                !Shapes().at(b).count(p["shape"].get<std::string>()))
                return fail(at + ".shape", "is not a shape of this group");
            piece.shape = p["shape"].get<std::string>();
            if (!p.contains("price") || !p["price"].is_number() || !std::isfinite(p["price"].get<double>()) ||
                p["price"].get<double>() < 0)
                return fail(at + ".price", "must be a number of reais, 0 or more");
            piece.price = p["price"].get<float>();
            if (!p.contains("primary") || !ReadSlot(p["primary"], piece.primary))
                return fail(at + ".primary", "must be a colour or {\"color\", \"paint\"}");
            if (!p.contains("secondary") || !ReadSlot(p["secondary"], piece.secondary))
                return fail(at + ".secondary", "must be a colour or {\"color\", \"paint\"}");
            // Names are the keys by which styles pick pieces, so a repeat would silently replace
            // the earlier piece. Two different groups may still use the same name.
            if (pieces[b].count(piece.name))
                return fail(at + ".name", "\"" + piece.name + "\" is used twice");
            pieces[b][piece.name] = piece;
        }
    }
    BikePiecesData out;
    // Styles are read last because they refer to pieces by name. Each style has to list all four
    // groups with at least one piece, which is why AddPieceGroups can count on a first piece to
    // show. The style's own name is not checked; one that no bike uses is just never looked up.
    for (auto& [style, lists] : doc["styles"].items()) {
        if (!lists.is_object()) return fail("styles." + style, "must be an object");
        std::vector<PieceGroupData>& list = out.styles[style];
        for (const char* b : kBuilders) {
            const std::string at = "styles." + style + "." + b;
            if (!lists.contains(b) || !lists[b].is_array() || lists[b].empty())
                return fail(at, "must list the group's pieces");
            // Each style gets its own copy of the group with copies of its pieces, in the order
            // the style lists them. That order has a meaning: the first piece is the one the bike
            // starts with, so moving a name to the front changes the default.
            PieceGroupData group = groups[b];
            std::set<std::string> seen;
            for (const json& name : lists[b]) {
                if (!name.is_string() || !pieces[b].count(name.get<std::string>()))
                    return fail(at, "names a piece that pieces." + std::string(b) + " does not have");
                if (!seen.insert(name.get<std::string>()).second)
                    return fail(at, "lists \"" + name.get<std::string>() + "\" twice");
                group.pieces.push_back(pieces[b][name.get<std::string>()]);
            }
            list.push_back(std::move(group));
        }
    }
    return out;
}

const std::vector<PieceGroupData>& BikePiecesData::For(const std::string& style) {
    // Read once, at the first call, and kept for the rest of the run, so edits to the file show
    // after a restart. A missing or rejected file is remembered too: the error is logged once, and
    // every style then gets an empty list.
    static const std::optional<BikePiecesData> data = [] {
        std::string path = BikeData::DataFolder() + "/pieces.json";
        std::ifstream in(path);
        if (!in) {
            Debug::LogError(Str("No piece data at ", path, ": the bikes have no workshop pieces"));
            return std::optional<BikePiecesData>();
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto parsed = Parse(text.str(), error);
        if (!parsed) Debug::LogError(Str("Piece data pieces.json was not loaded: ", error));
        return parsed;
    }();
    // The function returns a reference, so the empty answer has to be an object that outlives the
    // call.
    static const std::vector<PieceGroupData> none;
    if (!data) return none;
    auto it = data->styles.find(style);
    return it == data->styles.end() ? none : it->second;
}

bool AddPieceGroups(GameObject& root, Transform* handles, const BikeData& d, const BikeColours& colours) {
    const std::vector<PieceGroupData>& groups = BikePiecesData::For(d.style);
    // Nothing has been added at this point, so the caller can build the plain bars, seat, exhaust
    // and bodywork instead.
    if (groups.empty()) return false;
    for (const PieceGroupData& g : groups) {
        // The bars have to turn with the steering, so their group goes under the handles; the
        // other groups go on the root. With null handles the bars go on the root as well.
        Transform* parent = g.builder == "handlebar" && handles ? handles : root.transform();
        // The seat keeps the fixed name "Seat", the value of bikeparts::kSeat, whatever the file
        // calls its group. Code that looks the seat up by that name then finds it on bikes with
        // and without pieces.
        std::string objectName = g.builder == "seat" ? "Seat" : g.name;
        GameObject* groupObject = GameObject::Create(objectName, parent);
        if (g.builder == "seat") {
            SeatShape seat = SeatFor(d);
            groupObject->transform()->setLocalPosition(seat.position);
            // The surface the rider sits on, whichever seat is shown (not drawn).
            groupObject->AddComponent<MeshFilter>()->setSharedMesh(
                Primitives::RoundedBox(seat.size, 0.03f, 3));
        }
        auto* category = groupObject->AddComponent<game::Category>();
        category->categoryName = g.name;
        category->radius = g.radius;
        category->height = g.height;
        GameObject* pivot = GameObject::Create("CameraPivot", groupObject->transform());
        // The file gives the pivot in the bike's space, but the seat and handlebar groups have
        // origins of their own. Going through world space puts the pivot at the right spot under
        // any parent.
        pivot->transform()->setPosition(root.transform()->TransformPoint(g.pivot));
        category->pivoPosition = pivot->transform();
        for (size_t i = 0; i < g.pieces.size(); ++i) {
            const PieceData& p = g.pieces[i];
            // All pieces are built now, including the hidden ones, so changing a piece later is a
            // matter of switching objects on and off.
            PieceMesh mesh;
            BuildShape(mesh, g.builder, p.shape, d);
            GameObject* go = GameObject::Create(p.name, groupObject->transform());
            go->AddComponent<MeshFilter>()->setSharedMesh(mesh.Build(g.name + " " + p.name));
            auto* renderer = go->AddComponent<MeshRenderer>();
            // The list order must match the sub-meshes from PieceMesh::Build, primary first, or
            // the two colours would be swapped.
            renderer->setSharedMaterials({SlotMaterial(p.name + " primary", colours.Resolve(p.primary)),
                                          SlotMaterial(p.name + " secondary", colours.Resolve(p.secondary))});
            auto* piece = go->AddComponent<game::ModPiece>();
            piece->pieceName = p.name;
            piece->value = i == 0 ? 0 : p.price;  // the first piece comes with the bike
            piece->PrimaryColor = {nullptr, "", 0, p.primary.paint};
            piece->SecondaryColor = {nullptr, "", 1, p.secondary.paint};
            category->pieces.emplace_back(piece);
            // Exactly one piece per group is active on a new bike. Code that shows another must
            // hide this one, or both are drawn in the same place.
            go->SetActive(i == 0);
        }
    }
    return true;
}

// Adds a pivot 0.75 above the ground at the middle of the bike and a camera rig that both follows
// it and looks at it. Both are children of the root, so they go wherever the bike goes.
void AddWorkshopCamera(GameObject& root) {
    GameObject* pivot = GameObject::Create(bikeparts::kWorkshopPivot, root.transform());
    pivot->transform()->setLocalPosition({0, 0.75f, 0});
    GameObject* rigObject = GameObject::Create(bikeparts::kWorkshopRig, root.transform());
    auto* rig = rigObject->AddComponent<ui::FreeLookCamera>();
    rig->follow = pivot->transform();
    rig->lookAt = pivot->transform();
    rig->orbits[0] = {2.2f, 2.6f};
    rig->orbits[1] = {0.9f, 3.4f};
    rig->orbits[2] = {0.2f, 2.8f};
    rig->bindingMode = ui::FreeLookCamera::BindingMode::LockToTargetWithWorldUp;
    rig->xAxis.Value = -135;  // degrees: from the front right (the exhaust side)
    rig->priority = 20;
    rigObject->AddComponent<game::DragCamera>()->rig = rig;
    // The rig starts switched off, so a new bike does not bring up the workshop view until
    // something activates this object.
    rigObject->SetActive(false);
}

}  // namespace content

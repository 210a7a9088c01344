#include "content/town/TownBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/RidingScene.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Matrix4x4.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/TextMesh.h"
#include "game/accessories/ObjectSound.h"

using namespace engine;

namespace content {
namespace {

// Where a piece is merged and how far it is drawn: pieces of one material and layer are baked
// together per square cell of the layer's side.
struct Layer {
    float cell;               // m, side of the merge cells
    float detailSize = 0;     // m, Renderer::detailSize of the merged meshes (0: drawn as far as seen)
    float lodDetailSize = 0;  // m, MeshRenderer::lodDetailSize, for pieces that bring a far version
};

// The unit box with only the faces whose outward normals are listed: thin boxes lying on the
// ground need only their top, boxes standing on something no bottom, windows no back.
std::shared_ptr<const Mesh> BoxFaces(const std::vector<Vector3>& normals) {
    auto box = Primitives::Box(Vector3::one());
    const auto& v = box->vertices();
    const auto& n = box->normals();
    const auto& uv = box->uv();
    const auto& tri = box->GetTriangles();
    std::vector<Vector3> kv, kn;
    std::vector<Vector2> kuv;
    std::vector<uint32_t> kt;
    std::map<uint32_t, uint32_t> remap;
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        bool keep = false;
        for (Vector3 want : normals) keep |= Vector3::Dot(n[tri[i]], want) > 0.99f;
        if (!keep) continue;
        for (size_t k = 0; k < 3; ++k) {
            auto [it, added] = remap.try_emplace(tri[i + k], static_cast<uint32_t>(kv.size()));
            if (added) {
                kv.push_back(v[tri[i + k]]);
                kn.push_back(n[tri[i + k]]);
                kuv.push_back(uv[tri[i + k]]);
            }
            kt.push_back(it->second);
        }
    }
    auto m = std::make_shared<Mesh>("BoxFaces");
    m->SetVertices(std::move(kv));
    m->SetNormals(std::move(kn));
    m->SetUVs(std::move(kuv));
    m->SetTriangles(std::move(kt));
    m->RecalculateBounds();
    return m;
}

const std::shared_ptr<const Mesh>& TopFace() {
    static const auto mesh = BoxFaces({Vector3::up()});
    return mesh;
}
const std::shared_ptr<const Mesh>& NoBottom() {
    static const auto mesh =
        BoxFaces({Vector3::up(), Vector3::right(), Vector3::left(), Vector3::forward(), Vector3::back()});
    return mesh;
}

// Static pieces gathered per material, layer and cell, then baked into one mesh each. Pieces of
// plain paints (one colour, the usual gloss, untextured) share one white material and carry their colour in
// their vertices, so a cell's walls, roofs, slabs and lawns are one draw.
class Batcher {
public:
    explicit Batcher(float cell) : main_{cell}, plain_(Surface("Town", Color::white())) {}

    // The layer of the big shapes (building blocks, roofs, slabs), drawn as far as they are seen.
    const Layer* main() const { return &main_; }

    void Add(const std::shared_ptr<Material>& m, const std::shared_ptr<const Mesh>& mesh, Vector3 pos,
             Quaternion rot, Vector3 scale, bool shadows = true, const Layer* layer = nullptr,
             const std::shared_ptr<const Mesh>& far = nullptr) {
        if (!layer) layer = &main_;
        if (m != plain_ && IsPlain(*m)) {
            Color c = m->color();
            Add(plain_, Tinted(mesh, c), pos, rot, scale, shadows, layer, far ? Tinted(far, c) : nullptr);
            return;
        }
        auto key = std::make_tuple(m.get(), layer, static_cast<int>(std::floor(pos.x / layer->cell)),
                                   static_cast<int>(std::floor(pos.z / layer->cell)), shadows);
        auto& e = groups_[key];
        e.material = m;
        Matrix4x4 place = Matrix4x4::TRS(pos, rot, scale);
        e.parts.push_back({mesh, 0, place});
        if (far) e.farParts.push_back({far, 0, place});
    }
    // A box of `size` whose centre is at `pos`.
    void Box(const std::shared_ptr<Material>& m, Vector3 pos, Vector3 size, bool shadows = true,
             const Layer* layer = nullptr, const std::shared_ptr<const Mesh>& mesh = UnitBox()) {
        Add(m, mesh, pos, Quaternion::identity(), size, shadows, layer);
    }
    // A thin box lying on the ground, of which only the top shows: paint, lawns, paving.
    void Flat(const std::shared_ptr<Material>& m, Vector3 pos, Vector3 size, const Layer* layer = nullptr) {
        Box(m, pos, size, false, layer, TopFace());
    }
    // A box standing on the ground drawn in `colour` times the material's (every facade shares
    // one material).
    void TintedBox(const std::shared_ptr<Material>& m, Vector3 pos, Vector3 size, Color colour) {
        Add(m, Tinted(NoBottom(), colour), pos, Quaternion::identity(), size);
    }

    // Creates one object per group under `parent`; returns how many.
    int Bake(Transform* parent) {
        int n = 0;
        for (auto& [key, g] : groups_) {
            const Layer* layer = std::get<1>(key);
            GameObject* go = GameObject::Create("Combined " + g.material->name, parent);
            go->AddComponent<MeshFilter>()->setSharedMesh(Mesh::Combine(g.parts));
            auto* r = go->AddComponent<MeshRenderer>();
            r->setSharedMaterial(g.material);
            r->castShadows = std::get<4>(key);
            r->detailSize = layer->detailSize;
            if (!g.farParts.empty()) {
                r->lodMesh = Mesh::Combine(g.farParts);
                r->lodDetailSize = layer->lodDetailSize;
            }
            ++n;
        }
        groups_.clear();
        return n;
    }

    static const std::shared_ptr<const Mesh>& UnitBox() {
        static const std::shared_ptr<const Mesh> box = Primitives::Box(Vector3::one());
        return box;
    }

private:
    // One colour, untextured, opaque, and as glossy as the shared material.
    bool IsPlain(const Material& m) const {
        return !m.mainTexture() && m.glossiness() == plain_->glossiness() && !m.transparent &&
               !m.emissionEnabled() && !m.doubleSided && !m.unlit;
    }
    // `mesh` with its vertex colours (white where it has none) times `colour`, made once.
    const std::shared_ptr<const Mesh>& Tinted(const std::shared_ptr<const Mesh>& mesh, Color colour) {
        auto& out = tinted_[{mesh.get(), colour.r, colour.g, colour.b}];
        if (!out) {
            auto copy = std::make_shared<Mesh>(*mesh);
            std::vector<Color> colours = mesh->colors();
            colours.resize(static_cast<size_t>(mesh->vertexCount()), Color::white());
            for (Color& c : colours)
                c = Color(c.r * colour.r, c.g * colour.g, c.b * colour.b, c.a * colour.a);
            copy->SetColors(std::move(colours));
            out = copy;
            keep_.push_back(mesh);  // the key's pointer stays valid
        }
        return out;
    }

    struct Group {
        std::shared_ptr<Material> material;
        std::vector<CombineInstance> parts, farParts;
    };
    Layer main_;
    std::shared_ptr<Material> plain_;
    std::map<std::tuple<Material*, const Layer*, int, int, bool>, Group> groups_;
    std::map<std::tuple<const Mesh*, float, float, float>, std::shared_ptr<const Mesh>> tinted_;
    std::vector<std::shared_ptr<const Mesh>> keep_;
};

// Flat ground: quads between the given x and z lines at height y, kept where `keep` says.
struct FlatGrid {
    std::vector<Vector3> verts;
    std::vector<int> idx;
    template <class Keep>
    void Add(const std::vector<float>& xs, const std::vector<float>& zs, float y, Keep keep) {
        for (size_t i = 0; i + 1 < xs.size(); ++i)
            for (size_t k = 0; k + 1 < zs.size(); ++k) {
                // `keep` is asked once per cell, for its centre. The lines must therefore include
                // every border where the answer changes, or a cell lying across one would go
                // wholly to one side.
                if (!keep(Vector2{(xs[i] + xs[i + 1]) * 0.5f, (zs[k] + zs[k + 1]) * 0.5f})) continue;
                // Each quad brings four corners of its own: a at the low x and z, a + 1 at the
                // high x, a + 2 at the high z, a + 3 at both.
                int a = static_cast<int>(verts.size());
                verts.push_back({xs[i], y, zs[k]});
                verts.push_back({xs[i + 1], y, zs[k]});
                verts.push_back({xs[i], y, zs[k + 1]});
                verts.push_back({xs[i + 1], y, zs[k + 1]});
                // In this order the cross product of each triangle's edges points up; swapping two
                // indices would turn the ground's face down.
                idx.insert(idx.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
            }
    }
    // A mesh for drawing: normals up, texture coordinates in metres / 4.
    std::shared_ptr<Mesh> Visual() const {
        auto m = std::make_shared<Mesh>("Ground");
        std::vector<Vector2> uv;
        // Taken from the position, not per cell, so the texture runs on unbroken from quad to quad
        // and repeats every 4 m.
        for (auto& v : verts) uv.push_back({v.x * 0.25f, v.z * 0.25f});
        m->SetVertices(verts);
        m->SetNormals(std::vector<Vector3>(verts.size(), Vector3::up()));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::vector<uint32_t>(idx.begin(), idx.end()));
        m->RecalculateBounds();
        return m;
    }
};

// Lines at the given edges, with extra lines so that no cell is wider than `step` (m).
std::vector<float> Lines(std::vector<float> edges, float step) {
    std::sort(edges.begin(), edges.end());
    // Works only on sorted input, as std::unique drops equal neighbours. Blocks in one row share
    // their edges, and without this each repeat would give a cell of no width.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<float> out;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        // For edges 0 and 30 with a step of 12, 30 / 12 = 2.5 rounds up to three cells of 10 m.
        // The small subtraction keeps a length that is a whole number of steps, give or take
        // rounding error, from gaining an extra cell.
        int n = std::max(1, static_cast<int>(std::ceil((edges[i + 1] - edges[i]) / step - 1e-4f)));
        for (int k = 0; k < n; ++k) out.push_back(edges[i] + (edges[i + 1] - edges[i]) * k / n);
    }
    // The loop writes only the start of each interval, so the last edge is added here. No edges
    // give no lines.
    if (!edges.empty()) out.push_back(edges.back());
    return out;
}

// A wedge: a ramp rising from 0 at local z = 0 to `height` at z = `length`, `width` wide, with
// flat-shaded faces. Origin at the middle of its foot.
std::shared_ptr<Mesh> Wedge(float width, float length, float height, std::vector<Vector3>& colliderVerts,
                            std::vector<int>& colliderIdx) {
    float w = width * 0.5f;
    Vector3 a{-w, 0, 0}, b{w, 0, 0}, c{-w, 0, length}, d{w, 0, length}, e{-w, height, length},
        f{w, height, length};
    // The collider gets the six corners once each, while the drawn mesh repeats them per face
    // below, so that every face has its own normals.
    colliderVerts = {a, b, c, d, e, f};
    // Eight triangles: two each for the slope, the back wall and the bottom, one for each side.
    colliderIdx = {0, 4, 1, 1, 4, 5, 2, 3, 4, 4, 3, 5, 0, 1, 2, 2, 1, 3, 0, 2, 4, 1, 5, 3};
    std::vector<Vector3> v;
    std::vector<uint32_t> t;
    // Splits a convex face into a fan from its first point: four points give (0, 1, 2) and (0, 2,
    // 3), three give one triangle. The points must go round the face in the order that turns its
    // normal outward.
    auto face = [&](std::initializer_list<Vector3> pts) {
        uint32_t base = static_cast<uint32_t>(v.size());
        for (Vector3 p : pts) v.push_back(p);
        for (uint32_t i = 1; i + 1 < pts.size(); ++i) t.insert(t.end(), {base, base + i, base + i + 1});
    };
    face({a, e, f, b});  // slope
    face({c, d, f, e});  // back wall
    face({a, b, d, c});  // bottom
    face({a, c, e});     // sides
    face({b, f, d});
    auto m = std::make_shared<Mesh>("Ramp");
    m->SetVertices(v);
    m->SetTriangles(t);
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

// A traffic cone: a cylinder whose top is drawn in to a quarter of its radius.
std::shared_ptr<Mesh> Cone(float radius, float height) {
    auto m = Primitives::Cylinder(radius, height, 12);
    // The test on y picks the upper ring, which relies on the cylinder having its origin at half
    // its height.
    std::vector<Vector3> v = m->vertices();
    for (Vector3& p : v)
        if (p.y > 0) p = {p.x * 0.25f, p.y, p.z * 0.25f};
    m->SetVertices(std::move(v));
    // The sides now lean inward, so the cylinder's normals no longer fit.
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

void FillRect(TownMap& map, const TownRect& r, const uint8_t c[4]) {
    int x0, y0, x1, y1;
    // Picture rows run down from z1, so the corner (x0, z1) gives the smallest pixel and (x1, z0)
    // the largest. Both ends are painted, so even a rectangle smaller than a pixel shows, and
    // where neighbours share a border pixel the later one wins.
    map.PixelAt({r.x0, r.z1}, x0, y0);
    map.PixelAt({r.x1, r.z0}, x1, y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            std::copy(c, c + 4, map.rgba.begin() + (static_cast<long>(y) * map.width + x) * 4);
}

GameObject* Point(const char* name, Transform* parent, const TownPoint& p, const char* tag = "Untagged") {
    GameObject* go = GameObject::Create(name, parent);
    go->tag = tag;
    go->transform()->SetPositionAndRotation(p.position, Quaternion::Euler(0, p.heading, 0));
    return go;
}

}  // namespace

void TownMap::PixelAt(Vector2 p, int& px, int& py) const {
    // The y of `p` is the world's z, and v is flipped so that row 0 lies at z1. In a world from
    // -100 to 100 drawn 200 pixels wide and high, (0, 50) gives u = 0.5 and v = 0.25, so pixel
    // (100, 50).
    float u = (p.x - world.x0) / (world.x1 - world.x0), v = (world.z1 - p.y) / (world.z1 - world.z0);
    // A point exactly on x1 would give `width`, one past the last column. Clamping also sends
    // points outside the world to the nearest border pixel.
    px = std::clamp(static_cast<int>(std::floor(u * width)), 0, width - 1);
    py = std::clamp(static_cast<int>(std::floor(v * height)), 0, height - 1);
}

Color TownMap::ColorAt(Vector2 p) const {
    int x, y;
    PixelAt(p, x, y);
    const uint8_t* c = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

std::shared_ptr<Texture> TownMap::MakeTexture() const {
    auto t = Texture::FromPixels(width, height, rgba);
    t->name = "TownMap";
    // Keeps samples at the picture's edge from taking colour from the opposite side.
    t->wrapMode = TextureWrapMode::Clamp;
    return t;
}

TownMap TownMap::Draw(const TownLayout& layout, float metresPerPixel) {
    TownMap map;
    map.world = layout.bounds;
    // Rounded up, with at least one pixel: 250.4 m at 1 m per pixel gives 251. PixelAt scales by
    // the real world size, so the picture still spans the world exactly. `metresPerPixel` must be
    // above zero.
    map.width = std::max(1, static_cast<int>(std::ceil((map.world.x1 - map.world.x0) / metresPerPixel)));
    map.height = std::max(1, static_cast<int>(std::ceil((map.world.z1 - map.world.z0) / metresPerPixel)));
    map.rgba.assign(static_cast<size_t>(map.width) * map.height * 4, 0);
    // Painted back to front: asphalt everywhere, then blocks and what stands on them.
    FillRect(map, map.world, kRoad);
    for (const TownRect& b : layout.blocks) FillRect(map, b, kSidewalk);
    for (const TownRect& p : layout.parks) FillRect(map, p, kGrass);
    FillRect(map, layout.plaza, kPlaza);
    FillRect(map, layout.workshopPad, kWorkshop);
    auto building = [&](const TownBuilding& b) {
        // Taller buildings darker, so the map reads like a relief.
        float shade = std::clamp(1.05f - b.height / 120.0f, 0.6f, 1.0f);
        uint8_t c[4] = {static_cast<uint8_t>(b.color.r * shade * 255),
                        static_cast<uint8_t>(b.color.g * shade * 255),
                        static_cast<uint8_t>(b.color.b * shade * 255), 255};
        FillRect(map, b.footprint, c);
    };
    for (const TownBuilding& b : layout.buildings) building(b);
    // The workshop's building is kept apart from `buildings`, so here and in Build it needs a call
    // of its own.
    building(layout.workshopBuilding);
    return map;
}

Town TownBuilder::Build(const TownData& d, float mapMetresPerPixel) {
    Town town;
    town.layout = TownLayout::Plan(d);
    const TownLayout& L = town.layout;
    town.map = TownMap::Draw(L, mapMetresPerPixel);

    auto asphalt = Surface("Asphalt", {0.2f, 0.2f, 0.22f});
    auto paint = Surface("RoadPaint", {0.93f, 0.93f, 0.88f});
    auto yellow = Surface("YellowPaint", {0.95f, 0.75f, 0.1f});
    auto kerb = Surface("Kerb", {0.7f, 0.69f, 0.66f});
    auto sidewalk = Surface("Sidewalk", {0.62f, 0.6f, 0.57f});
    auto grass = Surface("Grass", {0.3f, 0.5f, 0.22f});
    auto plaza = Surface("PlazaStone", {0.78f, 0.7f, 0.58f});
    auto facade = Surface("Facade", {1, 1, 1});
    auto glass = Surface("Glass", {0.16f, 0.24f, 0.32f}, 0.8f);
    auto roof = Surface("Roof", {0.35f, 0.33f, 0.32f});
    auto trunk = Surface("Trunk", {0.36f, 0.25f, 0.16f});
    auto leaves = Surface("Leaves", {0.2f, 0.42f, 0.16f});
    auto rampMat = Surface("Ramp", {0.55f, 0.55f, 0.6f}, 0.3f);
    auto water = Surface("Water", {0.25f, 0.5f, 0.7f}, 0.9f);
    auto awning = Surface("Awning", {0.75f, 0.15f, 0.12f});

    GameObject* root = GameObject::Create("Town");
    town.root = root;
    Transform* R = root->transform();
    Batcher batch(d.batchCellSize);
    const float kh = d.kerbHeight, kw = d.kerbWidth, half = d.size() * 0.5f;
    // Small details drop out cell by cell where they are too small to see (sizes in m: a kerb's
    // height, a painted line's or a zebra stripe's width, a trunk's); windows and crowns have a simpler far
    // version (sizes: a window's depth, how far a coarser crown's outline strays).
    const Layer kerbLayer{d.detailCellSize, kh}, paintLayer{d.detailCellSize, 0.15f},
        zebraLayer{d.detailCellSize, 0.6f}, woodLayer{d.detailCellSize, 0.5f},
        windowLayer{d.lodCellSize, 0, 0.08f}, crownLayer{d.lodCellSize, 0, 0.12f};
    const float margin = TownBuilder::kFieldMargin;

    // Ground surfaces as triangle meshes: the asphalt between the blocks, the block tops, and the
    // grass around the town.
    std::vector<float> xEdges{-half - margin, half + margin}, zEdges = xEdges;
    for (const TownRect& b : L.blocks) {
        xEdges.insert(xEdges.end(), {b.x0, b.x1});
        zEdges.insert(zEdges.end(), {b.z0, b.z1});
    }
    xEdges.insert(xEdges.end(), {-half, half});
    zEdges.insert(zEdges.end(), {-half, half});
    std::vector<float> xs = Lines(xEdges, 12), zs = Lines(zEdges, 12);
    auto onBlock = [&](Vector2 p) {
        for (const TownRect& b : L.blocks)
            if (b.Contains(p)) return true;
        return false;
    };
    // The colliders take quads of at most 12 m; the drawn ground only the quads between block
    // edges, since light and fog are worked out per pixel.
    std::vector<float> coarseX = Lines(xEdges, 1e6f), coarseZ = Lines(zEdges, 1e6f);
    auto onRoad = [&](Vector2 p) { return L.bounds.Contains(p) && !onBlock(p); };
    auto outsideTown = [&](Vector2 p) { return !L.bounds.Contains(p); };
    FlatGrid roads, tops, outside, roadsSeen, outsideSeen;
    roads.Add(xs, zs, 0, onRoad);
    tops.Add(xs, zs, kh, onBlock);
    outside.Add(xs, zs, 0, outsideTown);
    roadsSeen.Add(coarseX, coarseZ, 0, onRoad);
    outsideSeen.Add(coarseX, coarseZ, 0, outsideTown);
    auto ground = [&](const char* name, FlatGrid& g, const FlatGrid* seen,
                      const std::shared_ptr<Material>& m) {
        GameObject* go = GameObject::Create(name, R);
        go->tag = "Ground";
        if (m) {
            go->AddComponent<MeshFilter>()->setSharedMesh(seen->Visual());
            auto* r = go->AddComponent<MeshRenderer>();
            r->setSharedMaterial(m);
            r->castShadows = false;
        }
        go->AddComponent<MeshCollider>()->SetMesh(std::move(g.verts), std::move(g.idx));
    };
    ground("Roads", roads, &roadsSeen, asphalt);
    ground("Sidewalks", tops, nullptr, nullptr);  // drawn as slabs and lawns below
    ground("Fields", outside, &outsideSeen, grass);

    // A wall round the fields' edge: the world ends there, so nothing rides off it and falls.
    {
        GameObject* walls = GameObject::Create("EdgeWalls", R);
        auto stone = Surface("EdgeWall", {0.55f, 0.52f, 0.48f});
        const float edge = half + margin, h = 2.5f, t = 1.0f;
        const Vector3 sides[][2] = {{{0, h * 0.5f, edge + t * 0.5f}, {2 * edge + 2 * t, h, t}},
                                    {{0, h * 0.5f, -edge - t * 0.5f}, {2 * edge + 2 * t, h, t}},
                                    {{edge + t * 0.5f, h * 0.5f, 0}, {t, h, 2 * edge}},
                                    {{-edge - t * 0.5f, h * 0.5f, 0}, {t, h, 2 * edge}}};
        for (const auto& side : sides) {
            GameObject* go = GameObject::Create("EdgeWall", walls->transform());
            go->transform()->setPosition(side[0]);
            go->AddComponent<BoxCollider>()->setSize(side[1]);
            batch.Box(stone, side[0], side[1], true, batch.main(), NoBottom());
        }
    }

    // Blocks: kerb stones with box colliders (in pieces no longer than 24 m), the sidewalk slab,
    // lawns, and the plaza.
    GameObject* kerbs = GameObject::Create("Kerbs", R);
    auto kerbPiece = [&](Vector3 c, Vector3 size) {
        GameObject* go = GameObject::Create("Kerb", kerbs->transform());
        go->tag = "Ground";
        go->transform()->setPosition(c);
        go->AddComponent<BoxCollider>()->setSize(size);
        batch.Box(kerb, c, size, false, &kerbLayer, NoBottom());
    };
    auto kerbRun = [&](float a0, float a1, float fixed, bool alongX) {
        int n = std::max(1, static_cast<int>(std::ceil((a1 - a0) / 24)));
        float len = (a1 - a0) / n;
        for (int i = 0; i < n; ++i) {
            float mid = a0 + len * (i + 0.5f);
            if (alongX)
                kerbPiece({mid, kh * 0.5f, fixed}, {len, kh, kw});
            else
                kerbPiece({fixed, kh * 0.5f, mid}, {kw, kh, len});
        }
    };
    for (const TownRect& b : L.blocks) {
        kerbRun(b.x0, b.x1, b.z0 + kw * 0.5f, true);
        kerbRun(b.x0, b.x1, b.z1 - kw * 0.5f, true);
        kerbRun(b.z0 + kw, b.z1 - kw, b.x0 + kw * 0.5f, false);
        kerbRun(b.z0 + kw, b.z1 - kw, b.x1 - kw * 0.5f, false);
        Vector2 c = b.center();
        batch.Box(sidewalk, {c.x, kh * 0.5f - 0.005f, c.y},
                  {b.x1 - b.x0 - 2 * kw, kh - 0.01f, b.z1 - b.z0 - 2 * kw}, false, batch.main(), NoBottom());
    }
    for (const TownRect& p : L.parks) {
        Vector2 c = p.center();
        batch.Flat(grass, {c.x, kh + 0.005f, c.y}, {p.x1 - p.x0, 0.01f, p.z1 - p.z0});
    }
    {
        Vector2 c = L.plaza.center();
        batch.Flat(plaza, {c.x, kh + 0.005f, c.y}, {L.plaza.x1 - L.plaza.x0, 0.01f, L.plaza.z1 - L.plaza.z0});
        // A round fountain in the middle, with a box collider for the basin.
        auto basin = Primitives::Cylinder(5, 0.6f, 32);
        auto pool = Primitives::Cylinder(4.6f, 0.05f, 32);
        auto column = Primitives::Cylinder(0.6f, 3, 16);
        batch.Add(kerb, basin, {c.x, kh + 0.3f, c.y}, Quaternion::identity(), Vector3::one());
        batch.Add(water, pool, {c.x, kh + 0.5f, c.y}, Quaternion::identity(), Vector3::one(), false);
        batch.Add(kerb, column, {c.x, kh + 1.5f, c.y}, Quaternion::identity(), Vector3::one());
        GameObject* f = GameObject::Create("Fountain", R);
        f->transform()->setPosition({c.x, kh + 0.3f, c.y});
        f->AddComponent<BoxCollider>()->setSize({7.2f, 0.6f, 7.2f});
        // Benches round the plaza.
        for (int i = 0; i < 8; ++i) {
            float a = i * 45.0f * Mathf::Deg2Rad, r = 14;
            Vector3 p{c.x + std::sin(a) * r, kh + 0.25f, c.y + std::cos(a) * r};
            batch.Add(trunk, NoBottom(), p, Quaternion::Euler(0, i * 45.0f, 0), {2.2f, 0.5f, 0.6f}, true,
                      &woodLayer);
        }
    }

    // Road paint: dashed centre lines between the crossings and zebra crossings before each one.
    const float pitch = d.blockSize + d.roadWidth;
    for (float road : L.roadCenters)
        for (int s = 0; s < d.blocks; ++s) {
            float a0 = -half + d.roadWidth + s * pitch, a1 = a0 + d.blockSize;
            for (float a = a0 + 6; a + 3 < a1 - 6; a += 6) {
                batch.Flat(paint, {road, 0.005f, a + 1.5f}, {0.15f, 0.01f, 3}, &paintLayer);
                batch.Flat(paint, {a + 1.5f, 0.005f, road}, {3, 0.01f, 0.15f}, &paintLayer);
            }
            for (float end : {a0 + 2.0f, a1 - 2.0f})
                for (float o = -d.roadWidth * 0.5f + 1; o < d.roadWidth * 0.5f - 0.5f; o += 1.2f) {
                    batch.Flat(paint, {road + o + 0.3f, 0.005f, end}, {0.6f, 0.01f, 3}, &zebraLayer);
                    batch.Flat(paint, {end, 0.005f, road + o + 0.3f}, {3, 0.01f, 0.6f}, &zebraLayer);
                }
        }

    // Buildings: a tinted box with a box collider, glass bands for the floors, a roof cap, and on
    // some a shop awning or a rooftop unit.
    GameObject* buildings = GameObject::Create("Buildings", R);
    const Vector3 sides[4] = {Vector3::back(), Vector3::forward(), Vector3::left(), Vector3::right()};
    std::shared_ptr<const Mesh> windowNear[4], windowFar[4];
    for (int i = 0; i < 4; ++i) {
        std::vector<Vector3> open{Vector3::up(), Vector3::down()};
        for (Vector3 o : sides)
            if (Vector3::Dot(o, sides[i]) > -0.5f) open.push_back(o);
        windowNear[i] = BoxFaces(open);
        windowFar[i] = BoxFaces({sides[i]});
    }
    auto build = [&](const TownBuilding& b, int index, const char* name) {
        Vector2 c = b.footprint.center();
        float w = b.footprint.x1 - b.footprint.x0, dpt = b.footprint.z1 - b.footprint.z0;
        GameObject* go = GameObject::Create(name, buildings->transform());
        go->transform()->setPosition({c.x, kh + b.height * 0.5f, c.y});
        go->AddComponent<BoxCollider>()->setSize({w, b.height, dpt});
        batch.TintedBox(facade, {c.x, kh + b.height * 0.5f, c.y}, {w, b.height, dpt}, b.color);
        batch.Box(roof, {c.x, kh + b.height + 0.2f, c.y}, {w + 0.3f, 0.4f, dpt + 0.3f});
        // Window bands: near, a slab without the back hidden in the wall; far, only its front.
        auto band = [&](Vector3 pos, Vector3 size, int side) {
            batch.Add(glass, windowNear[side], pos, Quaternion::identity(), size, false, &windowLayer,
                      windowFar[side]);
        };
        for (float y = d.floorHeight * 0.55f; y + 1.0f < b.height; y += d.floorHeight) {
            band({c.x, kh + y, b.footprint.z0 - 0.03f}, {w - 1.6f, 1.3f, 0.08f}, 0);
            band({c.x, kh + y, b.footprint.z1 + 0.03f}, {w - 1.6f, 1.3f, 0.08f}, 1);
            band({b.footprint.x0 - 0.03f, kh + y, c.y}, {0.08f, 1.3f, dpt - 1.6f}, 2);
            band({b.footprint.x1 + 0.03f, kh + y, c.y}, {0.08f, 1.3f, dpt - 1.6f}, 3);
        }
        if (index % 4 == 1 && b.height < 20)
            batch.Box(awning, {c.x, kh + 2.9f, b.footprint.z0 - 0.8f}, {w * 0.8f, 0.12f, 1.6f});
        if (index % 3 == 0)
            batch.Box(roof, {c.x + w * 0.15f, kh + b.height + 1.1f, c.y - dpt * 0.1f},
                      {w * 0.25f, 1.6f, dpt * 0.2f}, true, batch.main(), NoBottom());
    };
    for (size_t i = 0; i < L.buildings.size(); ++i) build(L.buildings[i], static_cast<int>(i), "Building");
    build(L.workshopBuilding, 2, "OficinaGaragem");

    // Park trees: a trunk with a box collider and a round crown.
    auto trunkMesh = Primitives::Cylinder(0.25f, 3, 10);
    auto crown = Primitives::Sphere(2.2f, 14), farCrown = Primitives::Sphere(2.2f, 8);
    for (const Vector3& t : L.trees) {
        batch.Add(trunk, trunkMesh, t + Vector3{0, 1.5f, 0}, Quaternion::identity(), Vector3::one(), true,
                  &woodLayer);
        batch.Add(leaves, crown, t + Vector3{0, 4.2f, 0}, Quaternion::identity(), Vector3::one(), true,
                  &crownLayer, farCrown);
        GameObject* go = GameObject::Create("Tree", R);
        go->transform()->setPosition(t + Vector3{0, 1.5f, 0});
        go->AddComponent<BoxCollider>()->setSize({0.5f, 3, 0.5f});
    }

    // Ramps: wedges on whatever ground they stand on, exact mesh colliders tagged "Ground".
    for (size_t i = 0; i < d.ramps.size(); ++i) {
        const TownRamp& rp = d.ramps[i];
        std::vector<Vector3> cv;
        std::vector<int> ci;
        auto mesh = Wedge(rp.width, rp.length, rp.height, cv, ci);
        Vector3 foot{rp.position.x, L.GroundHeight(rp.position), rp.position.y};
        GameObject* go = GameObject::Create(Str("Ramp ", i), R);
        go->tag = "Ground";
        go->transform()->SetPositionAndRotation(foot, Quaternion::Euler(0, rp.heading, 0));
        go->AddComponent<MeshCollider>()->SetMesh(std::move(cv), std::move(ci));
        batch.Add(rampMat, mesh, foot, Quaternion::Euler(0, rp.heading, 0), Vector3::one());
    }

    // The workshop spot: an empty object at the bike's place, its marked area painted around it.
    {
        const TownRect& pad = L.workshopPad;
        Vector2 c = pad.center();
        float w = pad.x1 - pad.x0, dp = pad.z1 - pad.z0;
        batch.Flat(roof, {c.x, kh + 0.004f, c.y}, {w, 0.008f, dp});
        batch.Flat(yellow, {c.x, kh + 0.01f, pad.z0 + 0.15f}, {w, 0.01f, 0.3f});
        batch.Flat(yellow, {c.x, kh + 0.01f, pad.z1 - 0.15f}, {w, 0.01f, 0.3f});
        batch.Flat(yellow, {pad.x0 + 0.15f, kh + 0.01f, c.y}, {0.3f, 0.01f, dp});
        batch.Flat(yellow, {pad.x1 - 0.15f, kh + 0.01f, c.y}, {0.3f, 0.01f, dp});
        Vector3 spot = L.workshop.position;
        batch.Flat(yellow, {spot.x, kh + 0.012f, spot.z}, {1.2f, 0.01f, 2.6f});
        batch.Box(yellow, {c.x, kh + d.floorHeight + 0.6f, L.workshopBuilding.footprint.z0 - 0.1f},
                  {w * 0.6f, 1.2f, 0.2f});  // sign board over the door
        GameObject* sign = GameObject::Create("OficinaPlaca", R);
        sign->transform()->setPosition(
            {c.x, kh + d.floorHeight + 0.6f, L.workshopBuilding.footprint.z0 - 0.22f});
        auto* words = sign->AddComponent<TextMesh>();
        words->setText("OFICINA");
        words->characterSize = 0.95f;
        words->color = {0.12f, 0.1f, 0.08f, 1};
        words->setAnchor(TextAnchor::MiddleCenter);
        words->setAlignment(TextAlignment::Center);
        Point("Oficina", R, L.workshop);
    }

    // Spawn points, pick-up and drop-off points.
    GameObject* spawns = GameObject::Create("SpawnPoints", R);
    for (size_t i = 0; i < L.spawns.size(); ++i) Point("Spawn", spawns->transform(), L.spawns[i], "Spawner");
    GameObject* pick = GameObject::Create("PickUpPoints", R);
    for (const TownPoint& p : L.pickUps) Point("PickUpPoint", pick->transform(), p);
    GameObject* drop = GameObject::Create("DropOffPoints", R);
    for (const TownPoint& p : L.dropOffs) Point("DropOffPoint", drop->transform(), p);

    GameObject* statics = GameObject::Create("StaticMeshes", R);
    town.rendererCount = batch.Bake(statics->transform()) + 2;  // the roads and the fields

    // Loose objects: boxes and cones on rigid bodies, sharing one mesh per kind.
    GameObject* loose = GameObject::Create("LooseObjects", R);
    auto crate = Surface("Crate", {0.62f, 0.45f, 0.25f});
    auto cone = Surface("Cone", {0.95f, 0.42f, 0.08f});
    std::map<float, std::shared_ptr<Mesh>> boxes, cones;
    AudioClipPtr boxKnock = Synth::Knock(95, 0.22f), coneKnock = Synth::Knock(210, 0.12f);
    for (const TownLooseObject& o : d.looseObjects) {
        bool isBox = o.kind == "box";
        Vector3 size =
            isBox ? Vector3{o.size, o.size, o.size} : Vector3{o.size * 0.4f, o.size, o.size * 0.4f};
        auto& mesh = (isBox ? boxes : cones)[o.size];
        if (!mesh) mesh = isBox ? Primitives::Box(size) : Cone(o.size * 0.22f, o.size);
        GameObject* go = GameObject::Create(isBox ? "Caixa" : "Cone", loose->transform());
        go->transform()->setPosition(
            {o.position.x, L.GroundHeight(o.position) + o.size * 0.5f + 0.01f, o.position.y});
        go->AddComponent<MeshFilter>()->setSharedMesh(mesh);
        go->AddComponent<MeshRenderer>()->setSharedMaterial(isBox ? crate : cone);
        go->AddComponent<BoxCollider>()->setSize(size);
        auto* body = go->AddComponent<Rigidbody>();
        body->setMass(o.mass);
        if (!isBox) body->setCenterOfMass({0, -o.size * 0.3f, 0});  // m, the weighted foot of a cone
        // A knock when the object comes to rest after being hit.
        auto* knock = go->AddComponent<AudioSource>();
        knock->clip = isBox ? boxKnock : coneKnock;
        knock->playOnAwake = false;
        knock->spatialBlend = 1;
        knock->minDistance = 2;
        knock->maxDistance = 40;
        auto* rest = go->AddComponent<game::ObjectSound>();
        rest->objectSoundSource = knock;
        rest->objectBody = body;
        ++town.rendererCount;
    }
    return town;
}

std::optional<Town> TownBuilder::BuildFromFile(const std::string& path, float mapMetresPerPixel) {
    std::optional<TownData> d = TownData::Load(path);
    // Nothing is built when loading fails; the caller gets an empty result and has to test it
    // before using the map.
    if (!d) return std::nullopt;
    return Build(*d, mapMetresPerPixel);
}

}  // namespace content

// Meshes and the procedural shapes: winding, normals and bounds, bad input, and combining.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Primitives.h"

using namespace engine;

namespace {

// The size doubles as a shape test: a zero y marks a shape lying flat in the ground plane, which
// the checks against the centre skip.
struct ShapeCase {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    Vector3 size;  // expected size of the bounds, m
};

// Builds new meshes on each call, so a test may change them freely. Sizes are full extents: the
// torus has ring radius 0.5 and tube radius 0.1, so it spans 2 * (0.5 + 0.1) = 1.2 across and 2 *
// 0.1 = 0.2 in height. The capsule's height of 2 includes its caps.
std::vector<ShapeCase> Shapes() {
    return {
        {"Box", Primitives::Box({1, 2, 3}), {1, 2, 3}},
        {"Sphere", Primitives::Sphere(0.5f, 24), {1, 1, 1}},
        {"Cylinder", Primitives::Cylinder(0.5f, 2, 20), {1, 2, 1}},
        {"Capsule", Primitives::Capsule(0.25f, 2, 16), {0.5f, 2, 0.5f}},
        {"Plane", Primitives::Plane(10, 4, 3), {10, 0, 4}},
        {"Quad", Primitives::Quad(2, 1), {2, 1, 0}},
        {"RoundedBox", Primitives::RoundedBox({2, 1, 1}, 0.2f, 3), {2, 1, 1}},
        {"RoundedRect", Primitives::RoundedRect(2, 1, 0.3f, 4), {2, 1, 0}},
        {"Torus", Primitives::Torus(0.5f, 0.1f, 24, 8), {1.2f, 0.2f, 1.2f}},
    };
}

}  // namespace

TEST(Primitives, AreWoundClockwiseFromOutsideWithUnitNormalsAndTightBounds) {
    for (const ShapeCase& c : Shapes()) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        ASSERT_GT(m.triangleCount(), 0);
        ASSERT_EQ(m.normals().size(), m.vertices().size());
        ASSERT_EQ(m.uv().size(), m.vertices().size());
        for (auto& n : m.normals()) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-4f);
        const auto& t = m.GetTriangles();
        int wrong = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            Vector3 a = m.vertices()[t[i]], b = m.vertices()[t[i + 1]], cc = m.vertices()[t[i + 2]];
            Vector3 face = Vector3::Cross(b - a, cc - a);
            Vector3 n = m.normals()[t[i]] + m.normals()[t[i + 1]] + m.normals()[t[i + 2]];
            // Adding the three corner normals gives a direction for the whole triangle even where
            // they differ on curved surfaces. A triangle without area has a zero cross product and
            // so counts as wrong too.
            wrong += Vector3::Dot(face, n) <= 0;
        }
        EXPECT_EQ(wrong, 0) << "triangles facing inwards";
        EXPECT_LT((m.bounds().size() - c.size).magnitude(), 1e-3f) << m.bounds().size().ToString();
        EXPECT_LT(m.bounds().center.magnitude(), 1e-4f);
    }
}

TEST(Primitives, ClosedShapesPointTheirNormalsAwayFromTheCentre) {
    for (const ShapeCase& c : Shapes()) {
        // The torus is left out because normals on the inside of its ring point towards the
        // centre: at (0.4, 0, 0) the normal is (-1, 0, 0) and the dot product -0.4. Upright flat
        // shapes stay in; they lie in z = 0 with normals along z, so they give 0, which the check
        // below has to allow.
        if (c.size.y == 0 || std::string(c.name) == "Plane" || std::string(c.name) == "Torus") continue;
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.mesh->vertices().size(); ++i)
            EXPECT_GE(Vector3::Dot(c.mesh->vertices()[i], c.mesh->normals()[i]), 0);
    }
}

TEST(Primitives, SimplerVersionsHaveFewerTrianglesAndStrayNoFartherThanTheySay) {
    for (auto& c : Shapes()) {
        const Mesh* simpler = c.mesh->simpler();
        if (!simpler) continue;
        SCOPED_TRACE(c.name);
        EXPECT_LT(simpler->triangleCount(), c.mesh->triangleCount() / 2);
        EXPECT_GT(c.mesh->simplerDetailSize(), 0.0f);
        // How far each shape reaches in many directions: for these convex outlines a difference
        // bounds how far one surface strays from the other.
        float worst = 0;
        for (int i = 0; i < 400; ++i) {
            // Spreads 400 unit directions evenly over a sphere: the height steps from -0.9975 to
            // 0.9975, so the root never sees a negative number, while the golden angle in radians
            // turns each step away from the last.
            float z = -1 + (i + 0.5f) / 200.0f, a = i * 2.39996f, r = Mathf::Sqrt(1 - z * z);
            Vector3 d(r * Mathf::Cos(a), z, r * Mathf::Sin(a));
            // The farthest point of a triangle mesh in a given direction is always at a vertex, so
            // looking at the vertices is enough.
            auto reach = [&](const Mesh& m) {
                float best = -1e9f;
                for (Vector3 v : m.vertices()) best = Mathf::Max(best, Vector3::Dot(v, d));
                return best;
            };
            worst = Mathf::Max(worst, Mathf::Abs(reach(*c.mesh) - reach(*simpler)));
        }
        EXPECT_LE(worst, c.mesh->simplerDetailSize() + 1e-4f);
    }
    for (auto& c : Shapes()) {
        const std::string name = c.name;
        if (name == "Box" || name == "Plane" || name == "Quad") {
            EXPECT_EQ(c.mesh->simpler(), nullptr) << name;
        }
    }
}

TEST(Mesh, ASimplerVersionGoesWithAChangeIsNotCopiedAndCarriesIntoCombinedMeshes) {
    auto rounded = Primitives::RoundedBox({1, 1, 1}, 0.1f, 3);
    ASSERT_NE(rounded->simpler(), nullptr);
    EXPECT_EQ(Mesh(*rounded).simpler(), nullptr);

    // Two rounded boxes, one scaled twice: the combined mesh strays as much as the larger.
    auto combined = Mesh::Combine({{rounded, 0, Matrix4x4::Translate({-2, 0, 0})},
                                   {rounded, 0, Matrix4x4::TRS({2, 0, 0}, Quaternion::identity(), {2, 2, 2})}});
    ASSERT_NE(combined->simpler(), nullptr);
    EXPECT_EQ(combined->simpler()->triangleCount(), 2 * rounded->simpler()->triangleCount());
    // The larger deviation counts, not the sum: parts at scale 1 and 2 give 2 times the detail
    // size, not 3.
    EXPECT_NEAR(combined->simplerDetailSize(), 2 * rounded->simplerDetailSize(), 1e-5f);
    EXPECT_EQ(Mesh::Combine({{Primitives::Box(), 0, Matrix4x4::identity()}})->simpler(), nullptr);

    std::vector<Color> colours(static_cast<size_t>(rounded->vertexCount()), Color::white());
    // Changing the vertex data drops the simpler version, which would otherwise still show the old
    // look.
    rounded->SetColors(colours);
    EXPECT_EQ(rounded->simpler(), nullptr);

    // A stand-in that does not fit is refused with an error.
    LogCapture log;
    auto twoParts = Primitives::Box();
    twoParts->SetSubMeshCount(2);
    twoParts->SetSimpler(Primitives::Box(), 0.1f);
    EXPECT_EQ(twoParts->simpler(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(Mesh, RefusesTrianglesThatPointOutsideTheVerticesAndKeepsTheOldOnes) {
    LogCapture log;
    Mesh m("Broken");
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    ASSERT_TRUE(m.SetTriangles({0, 1, 2}));
    // Three ways to fail, each logging one error: index 7 with only three vertices, a count that
    // is not a multiple of three, and a sub-mesh the mesh does not have.
    EXPECT_FALSE(m.SetTriangles({0, 1, 7}));
    EXPECT_TRUE(log.HasError("index 7"));
    EXPECT_FALSE(m.SetTriangles({0, 1}));
    EXPECT_FALSE(m.SetTriangles({0, 1, 2}, 3));
    EXPECT_EQ(m.GetTriangles(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

TEST(Mesh, RecalculatedNormalsFollowTheWinding) {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});  // clockwise seen from above
    m.SetTriangles({0, 1, 2});
    m.RecalculateNormals();
    // Worked through: (0, 0, 1) x (1, 0, 0) = (0, 1, 0), which is up.
    for (auto& n : m.normals()) EXPECT_EQ(n, Vector3::up());
}

// A negative scale on one axis turns the winding inside out, so Combine has to reverse the index
// order of such a part as well as transform its normals.
TEST(Mesh, CombinePlacesPartsAndKeepsMirroredPartsFacingOut) {
    auto box = Primitives::Box();
    std::vector<CombineInstance> parts = {
        {box, 0, Matrix4x4::Translate({-2, 0, 0})},
        {box, 0, Matrix4x4::TRS({2, 0, 0}, Quaternion::Euler(0, 30, 0), {-1, 2, 1})},  // mirrored in x
    };
    auto merged = Mesh::Combine(parts);
    // A box has 24 vertices, four for each face so that every face keeps its own normals, and 12
    // triangles.
    ASSERT_EQ(merged->vertexCount(), 48);
    ASSERT_EQ(merged->subMeshCount(), 1);
    EXPECT_EQ(merged->triangleCount(), 24);
    EXPECT_NEAR(merged->bounds().min().x, -2.5f, 1e-4f);
    // The second box is scaled by 2 in y, so it reaches 0.5 * 2 = 1; the turn about y leaves that
    // unchanged.
    EXPECT_NEAR(merged->bounds().max().y, 1.0f, 1e-4f);
    const auto& t = merged->GetTriangles();
    for (size_t i = 0; i < t.size(); i += 3) {
        Vector3 a = merged->vertices()[t[i]], b = merged->vertices()[t[i + 1]],
                c = merged->vertices()[t[i + 2]];
        // Vertices are appended in part order, so indices below 24 belong to the first box. Each
        // box is convex around its own centre, so an outward face has a positive dot product with
        // the line from that centre to any of its corners.
        Vector3 centre = t[i] < 24 ? Vector3(-2, 0, 0) : Vector3(2, 0, 0);
        EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), a - centre), 0) << "triangle " << i / 3;
        EXPECT_GT(Vector3::Dot(merged->normals()[t[i]], a - centre), 0);
    }
    // Kept apart, each part is its own sub-mesh.
    EXPECT_EQ(Mesh::Combine(parts, false)->subMeshCount(), 2);
}

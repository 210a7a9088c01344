#include "engine/render/Primitives.h"

#include <algorithm>

namespace engine {

namespace {

// v, n and uv run in parallel, one entry each per Add, and tri indexes them. Add never merges
// vertices, so faces that need different normals at a corner simply add it twice. Finish moves the
// arrays out, so one Builder makes one mesh.
struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> tri;

    uint32_t Add(Vector3 p, Vector3 normal, Vector2 t) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<uint32_t>(v.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { tri.insert(tri.end(), {a, b, c}); }
    // Grid of (rows+1)×(cols+1) vertices stored row after row starting at `first`.
    void Grid(uint32_t first, int rows, int cols) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Corners of one cell: with first 0 and cols 2, the cell at row 1, column 0 uses
                // 3, 4, 6 and 7. The shared diagonal runs from i0 to i3.
                uint32_t i0 = first + r * (cols + 1) + c, i1 = i0 + 1, i2 = i0 + (cols + 1), i3 = i2 + 1;
                Tri(i0, i2, i3);
                Tri(i0, i3, i1);
            }
    }
    // Winds every triangle clockwise as seen from the side its vertex normals point to, so the
    // shapes below only have to get the normals right.
    void OrientToNormals() {
        for (size_t i = 0; i + 2 < tri.size(); i += 3) {
            Vector3 a = v[tri[i]], b = v[tri[i + 1]], c = v[tri[i + 2]];
            Vector3 face = Vector3::Cross(b - a, c - a);
            Vector3 avg = n[tri[i]] + n[tri[i + 1]] + n[tri[i + 2]];
            // A negative dot product means the triangle faces against its normals; swapping two
            // corners reverses it. The normals need only point to the right side, not be exact.
            if (Vector3::Dot(face, avg) < 0) std::swap(tri[i + 1], tri[i + 2]);
        }
    }
    // Drops triangles with no area (the poles of a sphere produce some).
    void DropDegenerate() {
        // The limit applies to the squared cross product, so it drops triangles whose doubled area
        // is at most 1e-7, such as one with legs of 0.0003. Very small shapes can lose real
        // triangles this way. The vertices stay, even when nothing uses them any more.
        std::vector<uint32_t> kept;
        for (size_t i = 0; i + 2 < tri.size(); i += 3) {
            Vector3 a = v[tri[i]], b = v[tri[i + 1]], c = v[tri[i + 2]];
            if (Vector3::Cross(b - a, c - a).sqrMagnitude() > 1e-14f)
                kept.insert(kept.end(), {tri[i], tri[i + 1], tri[i + 2]});
        }
        tri = std::move(kept);
    }
    std::shared_ptr<Mesh> Finish(const char* name) {
        DropDegenerate();
        OrientToNormals();
        auto m = std::make_shared<Mesh>(name);
        // Vertices go in before triangles, because SetTriangles refuses indices beyond the
        // vertices it finds.
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::move(tri));
        return m;
    }
};

// A rotational shape around y from a profile of (radius, height, normal radial part, normal y).
struct ProfilePoint {
    // v is the second texture coordinate of the whole ring. The normal parts need not have unit
    // length, since Lathe normalises them.
    float r, y, nr, ny, v;
};
// Each profile point becomes a ring of segments + 1 vertices. The last one repeats the first
// position with u = 1 instead of 0; sharing a single vertex would squeeze the whole texture
// backwards into the last cell.
void Lathe(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (auto& p : profile) {
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments;
            float a = u * 2.0f * Mathf::PI;
            float cx = Mathf::Cos(a), sz = Mathf::Sin(a);
            b.Add({p.r * cx, p.y, p.r * sz}, Vector3(p.nr * cx, p.ny, p.nr * sz).normalized(), {u, p.v});
        }
    }
    b.Grid(first, static_cast<int>(profile.size()) - 1, segments);
}

// A fan with its own rim vertices and a flat normal, so it meets a wall in a sharp edge. The sign
// of ny decides which way it faces, through OrientToNormals. The texture's inscribed circle covers
// the disc.
void Disc(Builder& b, float radius, float y, float ny, int segments) {
    uint32_t centre = b.Add({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / segments * 2.0f * Mathf::PI;
        float cx = Mathf::Cos(a), sz = Mathf::Sin(a);
        b.Add({radius * cx, y, radius * sz}, {0, ny, 0}, {0.5f + 0.5f * cx, 0.5f + 0.5f * sz});
    }
    // The rim repeats its first point at the end, so s + 1 needs no wrapping.
    for (int s = 0; s < segments; ++s) b.Tri(centre, first + s, first + s + 1);
}

}  // namespace

namespace {
// How far a polygon of `segments` sides strays inside the circle of `radius` it is set in (m).
float Sagitta(float radius, int segments) {
    // The gap between the middle of a side and the arc over it: radius 1 with 8 segments gives 1 -
    // cos(22.5°), about 0.076.
    return radius * (1 - Mathf::Cos(Mathf::PI / static_cast<float>(segments)));
}
// How far a surface of revolution made of `around` sides, its profile of arcs in `along` steps a
// full turn, strays inside the smooth one of `radius`: a quad's middle lies in both polygons.
float Sagitta2(float radius, int around, int along) {
    // Both shortfalls multiply: radius 1 with 8 steps each way gives 1 - 0.924 × 0.924, about
    // 0.146.
    return radius * (1 - Mathf::Cos(Mathf::PI / static_cast<float>(around)) *
                             Mathf::Cos(Mathf::PI / static_cast<float>(along)));
}
// About a third of the segments, but no fewer than `least`.
int Fewer(int segments, int least) {
    // With least 6, 24 gives 8, 8 gives 6 and 6 stays 6. The result can exceed a small input (3
    // gives 6), so callers compare before they build a simpler mesh.
    return std::max(least, segments / 3);
}
}  // namespace

// Four vertices per face, 24 in all, so that each face keeps its flat normal and the full texture.
std::shared_ptr<Mesh> Primitives::Box(Vector3 size) {
    Builder b;
    Vector3 h = size * 0.5f;
    // Each face: normal, and two axes spanning it.
    const Vector3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (auto& f : faces) {
        Vector3 nrm = f[0], du = f[1], dv = f[2];
        uint32_t first = static_cast<uint32_t>(b.v.size());
        for (int j = 0; j <= 1; ++j)
            for (int i = 0; i <= 1; ++i) {
                // A corner of the cube from -1 to 1, then scaled by the half size: on the +x face
                // of a (2, 4, 6) box, i = 0 and j = 1 give (1, 1, -1) and so (1, 2, -3).
                Vector3 p = nrm + du * (i * 2.0f - 1.0f) + dv * (j * 2.0f - 1.0f);
                b.Add(Vector3::Scale(p, h), nrm, {static_cast<float>(i), static_cast<float>(j)});
            }
        b.Grid(first, 1, 1);
    }
    return b.Finish("Box");
}

// 24 segments give 12 rings of cells. The first and last profile points have a radius of
// practically zero, so one triangle of each cell there has no area and Finish removes it.
std::shared_ptr<Mesh> Primitives::Sphere(float radius, int segments) {
    segments = std::max(3, segments);
    int rings = std::max(2, segments / 2);
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {
        float t = static_cast<float>(r) / rings;
        float phi = -Mathf::PI * 0.5f + t * Mathf::PI;  // from the south pole up
        profile.push_back(
            {radius * Mathf::Cos(phi), radius * Mathf::Sin(phi), Mathf::Cos(phi), Mathf::Sin(phi), t});
    }
    Builder b;
    Lathe(b, profile, segments);
    auto mesh = b.Finish("Sphere");
    // The simpler sphere has max(2, fewer / 2) steps from pole to pole, doubled here because
    // Sagitta2 counts them over a full turn.
    if (int fewer = Fewer(segments, 6); fewer < segments)
        mesh->SetSimpler(Sphere(radius, fewer), Sagitta2(radius, fewer, 2 * std::max(2, fewer / 2)));
    return mesh;
}

std::shared_ptr<Mesh> Primitives::Cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    Builder b;
    float h = height * 0.5f;
    // Two profile points with the normal straight outwards make the wall. The discs bring their
    // own rims, which keeps the ends sharp.
    Lathe(b, {{radius, -h, 1, 0, 0}, {radius, h, 1, 0, 1}}, segments);
    Disc(b, radius, h, 1, segments);
    Disc(b, radius, -h, -1, segments);
    auto mesh = b.Finish("Cylinder");
    // Only the circle loses accuracy, as the wall is straight along y and the ends are flat.
    if (int fewer = Fewer(segments, 6); fewer < segments)
        mesh->SetSimpler(Cylinder(radius, height, fewer), Sagitta(radius, fewer));
    return mesh;
}

std::shared_ptr<Mesh> Primitives::Capsule(float radius, float height, int segments) {
    segments = std::max(3, segments);
    int quarter = std::max(1, segments / 4);
    // A height below twice the radius leaves no straight part, and the shape becomes a sphere of
    // that radius, taller than asked for.
    float half = std::max(0.0f, height * 0.5f - radius);  // half the straight part
    std::vector<ProfilePoint> profile;
    // The texture runs by height, not by arc length: with height 2 and radius 0.5 the lower cap
    // covers 0 to 0.25. The fallback of 1 avoids dividing by zero.
    float total = height > 0 ? height : 1.0f;
    auto add = [&](float phi, float centreY) {
        float y = centreY + radius * Mathf::Sin(phi);
        profile.push_back(
            {radius * Mathf::Cos(phi), y, Mathf::Cos(phi), Mathf::Sin(phi), (y + total * 0.5f) / total});
    };
    // The lower arc ends at its equator and the upper one starts at its own, so the cells between
    // them form the straight wall. With half at 0 those cells have no area and are dropped.
    for (int i = 0; i <= quarter; ++i) add(-Mathf::PI * 0.5f + Mathf::PI * 0.5f * i / quarter, -half);
    for (int i = 0; i <= quarter; ++i) add(Mathf::PI * 0.5f * i / quarter, half);
    Builder b;
    Lathe(b, profile, segments);
    auto mesh = b.Finish("Capsule");
    if (int fewer = Fewer(segments, 6); fewer < segments)
        // Round the axis and along the ends, each quarter of the end in fewer / 4 steps.
        mesh->SetSimpler(Capsule(radius, height, fewer),
                         Sagitta2(radius, fewer, 4 * std::max(1, fewer / 4)));
    return mesh;
}

// Centred on the origin at y = 0 and facing up, with u along x and the second coordinate along z.
// n subdivisions give (n + 1) × (n + 1) vertices.
std::shared_ptr<Mesh> Primitives::Plane(float width, float depth, int subdivisions) {
    subdivisions = std::max(1, subdivisions);
    Builder b;
    for (int j = 0; j <= subdivisions; ++j)
        for (int i = 0; i <= subdivisions; ++i) {
            float u = static_cast<float>(i) / subdivisions, t = static_cast<float>(j) / subdivisions;
            b.Add({(u - 0.5f) * width, 0, (t - 0.5f) * depth}, Vector3::up(), {u, t});
        }
    b.Grid(0, subdivisions, subdivisions);
    return b.Finish("Plane");
}

// Upright in the xy plane with normals along Vector3::back(), so its front is seen from that side.
std::shared_ptr<Mesh> Primitives::Quad(float width, float height) {
    Builder b;
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 1; ++i)
            b.Add({(i - 0.5f) * width, (j - 0.5f) * height, 0}, Vector3::back(),
                  {static_cast<float>(i), static_cast<float>(j)});
    b.Grid(0, 1, 1);
    return b.Finish("Quad");
}

std::shared_ptr<Mesh> Primitives::RoundedBox(Vector3 size, float radius, int segments) {
    segments = std::max(1, segments);
    Vector3 h = size * 0.5f;
    // Limited to the smallest half side so that inner never turns negative: size (2, 4, 6) with
    // radius 5 uses 1, leaving an inner box of half size (0, 1, 2).
    radius = Mathf::Clamp(radius, 0.0f, Mathf::Min(h.x, Mathf::Min(h.y, h.z)));
    Vector3 inner = h - Vector3(radius, radius, radius);
    // Each face is a grid whose lines sit at the rounding steps; every grid point is pulled onto
    // the inner box and pushed back out by `radius` along the direction it came from.
    auto steps = [&](float halfSide, float innerHalf) {
        std::vector<float> s;
        // With innerHalf 0.8, radius 0.2 and one segment the lines lie at -1, -0.8, 0.8 and 1; the
        // wide middle gap is the flat part. Sine steps crowd them towards the outer edge.
        for (int i = 0; i <= segments; ++i) {  // rounding at the low side
            float a = -Mathf::PI * 0.5f + Mathf::PI * 0.5f * i / segments;
            s.push_back(-innerHalf + radius * Mathf::Sin(a));
        }
        for (int i = 0; i <= segments; ++i) {
            float a = Mathf::PI * 0.5f * i / segments;
            s.push_back(innerHalf + radius * Mathf::Sin(a));
        }
        (void)halfSide;
        return s;
    };
    Builder b;
    const Vector3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    // Turns a unit axis into its component index, so one loop can fill every face through p[an],
    // p[au] and p[av].
    auto axisOf = [](Vector3 d) { return Mathf::Abs(d.x) > 0.5f ? 0 : (Mathf::Abs(d.y) > 0.5f ? 1 : 2); };
    for (auto& f : faces) {
        Vector3 nrm = f[0], du = f[1], dv = f[2];
        int an = axisOf(nrm), au = axisOf(du), av = axisOf(dv);
        std::vector<float> su = steps(h[au], inner[au]), sv = steps(h[av], inner[av]);
        int cols = static_cast<int>(su.size()) - 1, rows = static_cast<int>(sv.size()) - 1;
        uint32_t first = static_cast<uint32_t>(b.v.size());
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= cols; ++i) {
                Vector3 p;
                p[an] = nrm[an] * h[an];
                p[au] = su[static_cast<size_t>(i)] * du[au];
                p[av] = sv[static_cast<size_t>(j)] * dv[av];
                // The nearest point of the inner box. Over the flat part p - core runs along the
                // face normal; towards edges and corners it leans outwards. With half size 1 and
                // radius 0.2, the corner (1, 1, 1) has its core at 0.8 and ends near 0.915 on each
                // axis.
                Vector3 core(Mathf::Clamp(p.x, -inner.x, inner.x), Mathf::Clamp(p.y, -inner.y, inner.y),
                             Mathf::Clamp(p.z, -inner.z, inner.z));
                Vector3 dir = (p - core).normalized();
                // With radius 0 the point lies on the inner box itself and has no direction, so
                // the face normal stands in and a plain box results.
                if (dir == Vector3::zero()) dir = nrm;
                Vector3 pos = core + dir * radius;
                // Texture coordinates use p from before the rounding, so they run from exactly 0
                // to 1 across each face. Neighbouring faces repeat their common edge with the same
                // position and normal, so no crease shows.
                b.Add(pos, dir,
                      {(p[au] * du[au] + h[au]) / (2 * h[au]), (p[av] * dv[av] + h[av]) / (2 * h[av])});
            }
        b.Grid(first, rows, cols);
    }
    auto mesh = b.Finish("RoundedBox");
    // The plain box around it: its edges stand out of the rounding by at most (sqrt 2 - 1) radius,
    // its corners by (sqrt 3 - 1) radius.
    if (radius > 0) mesh->SetSimpler(Box(size), (Mathf::Sqrt(3.0f) - 1) * radius);
    return mesh;
}

std::shared_ptr<Mesh> Primitives::RoundedRect(float width, float height, float radius, int segments) {
    segments = std::max(1, segments);
    float hx = width * 0.5f, hy = height * 0.5f;
    radius = Mathf::Clamp(radius, 0.0f, Mathf::Min(hx, hy));
    Builder b;
    uint32_t centre = b.Add({0, 0, 0}, Vector3::back(), {0.5f, 0.5f});
    // Centres of the corner arcs, in the order in which the angle below passes them: corner c
    // covers c × 90° to (c + 1) × 90°. Another order would make the outline cross itself.
    const Vector2 corners[4] = {{hx - radius, hy - radius},
                                {-(hx - radius), hy - radius},
                                {-(hx - radius), -(hy - radius)},
                                {hx - radius, -(hy - radius)}};
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s <= segments; ++s) {
            float a = (c + static_cast<float>(s) / segments) * Mathf::PI * 0.5f;
            Vector2 p = corners[c] + Vector2(Mathf::Cos(a), Mathf::Sin(a)) * radius;
            b.Add({p.x, p.y, 0}, Vector3::back(), {0.5f + p.x / width, 0.5f + p.y / height});
        }
    uint32_t count = static_cast<uint32_t>(b.v.size()) - first;
    // The outline has no repeated end point, so the modulo closes it. The step from one corner's
    // last point to the next corner's first forms the straight side, and a fan from the centre
    // works because the outline is convex.
    for (uint32_t i = 0; i < count; ++i) b.Tri(centre, first + i, first + (i + 1) % count);
    return b.Finish("RoundedRect");
}

std::shared_ptr<Mesh> Primitives::Torus(float radius, float tubeRadius, int segments, int tubeSegments) {
    segments = std::max(3, segments);
    tubeSegments = std::max(3, tubeSegments);
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= tubeSegments; ++i) {
        float a = static_cast<float>(i) / tubeSegments * 2.0f * Mathf::PI;
        // The profile is the whole tube circle set off from the axis by radius; its last point
        // repeats the first with the texture coordinate at 1.
        profile.push_back({radius + tubeRadius * Mathf::Cos(a), tubeRadius * Mathf::Sin(a), Mathf::Cos(a),
                           Mathf::Sin(a), static_cast<float>(i) / tubeSegments});
    }
    Builder b;
    Lathe(b, profile, segments);
    auto mesh = b.Finish("Torus");
    // A torus of 24 by 12 gets one of 8 by 6, which gets one of 8 by 4, where it ends. The stated
    // detail adds the loss on the outermost circle to that of the tube.
    int fewer = Fewer(segments, 8), fewerTube = std::max(4, tubeSegments / 2);
    if (fewer < segments || fewerTube < tubeSegments)
        mesh->SetSimpler(Torus(radius, tubeRadius, fewer, fewerTube),
                         Sagitta(radius + tubeRadius, fewer) + Sagitta(tubeRadius, fewerTube));
    return mesh;
}

}  // namespace engine

#include "engine/render/Mesh.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"

namespace engine {

namespace {
// Interleaved vertex as the GPU reads it.
struct GpuVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};
// 12 + 12 + 8 + 4 bytes with no padding; the stride and attribute offsets in BindForDraw are taken
// from this struct.
static_assert(sizeof(GpuVertex) == 36);

// Clamping comes first so that components above 1 cannot overflow the byte; adding 0.5 turns the
// truncating cast into rounding, so 0.5 gives 128 and 1 gives 255.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f);
}
// GetTriangles returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<uint32_t> kNoTriangles;
}  // namespace

// version_, the GL names and uploadedVersion_ keep their defaults. The copy therefore uploads on
// its first draw (1 against 0), and two destructors never delete the same buffers.
Mesh::Mesh(const Mesh& o)
    : name(o.name),
      vertices_(o.vertices_),
      normals_(o.normals_),
      uv_(o.uv_),
      colors_(o.colors_),
      subMeshes_(o.subMeshes_),
      bounds_(o.bounds_) {}

// Names made under an earlier context generation mean nothing in the present one, where the same
// numbers may belong to other objects, so they are simply forgotten.
Mesh::~Mesh() {
    if (vao_ && glGeneration_ == gl::ContextGeneration()) {
        GLuint vao = vao_, buffers[2] = {vbo_, ibo_};
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(2, buffers);
    }
}

void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    RecalculateBounds();
    Touch();
}
// Normals, texture coordinates and colours may be shorter than the vertex array: BindForDraw and
// CombineOnly fill the gaps with up, a default Vector2 and white.
void Mesh::SetNormals(std::vector<Vector3> n) {
    normals_ = std::move(n);
    Touch();
}
void Mesh::SetUVs(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    Touch();
}
void Mesh::SetColors(std::vector<Color> c) {
    colors_ = std::move(c);
    Touch();
}

// Lists below the new count are kept and added ones start empty. A count of 0 or less still leaves
// one sub-mesh.
void Mesh::SetSubMeshCount(int count) {
    subMeshes_.resize(static_cast<size_t>(Mathf::Max(1, count)));
    Touch();
}

// Every check runs before the assignment, so a refused call also leaves version_ and the simpler
// mesh untouched.
bool Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Debug::LogError(Str("Mesh '", name, "': sub-mesh ", subMesh, " does not exist (the mesh has ",
                            subMeshCount(), "; call SetSubMeshCount first)"));
        return false;
    }
    if (indices.size() % 3 != 0) {
        Debug::LogError(Str("Mesh '", name, "': ", indices.size(), " indices are not whole triangles"));
        return false;
    }
    for (uint32_t i : indices) {
        if (i >= vertices_.size()) {
            Debug::LogError(Str("Mesh '", name, "': index ", i, " is out of the ", vertices_.size(),
                                " vertices; set the vertices before the triangles"));
            return false;
        }
    }
    subMeshes_[static_cast<size_t>(subMesh)] = std::move(indices);
    Touch();
    return true;
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return kNoTriangles;
    return subMeshes_[static_cast<size_t>(subMesh)];
}

int Mesh::triangleCount() const {
    size_t n = 0;
    for (auto& s : subMeshes_) n += s.size() / 3;
    return static_cast<int>(n);
}

// Vertices are joined by index, not by position: two vertices at the same place keep separate
// normals, which is how a hard edge survives.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size());
    for (auto& s : subMeshes_) {
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            Vector3 a = vertices_[s[i]], b = vertices_[s[i + 1]], c = vertices_[s[i + 2]];
            Vector3 face = Vector3::Cross(b - a, c - a);  // length is twice the area
            // Added without normalising, so a right triangle with legs 2 and 1 pulls twice as hard
            // as one with legs 1 and 1.
            n[s[i]] += face;
            n[s[i + 1]] += face;
            n[s[i + 2]] += face;
        }
    }
    for (auto& v : n) v = v.normalized();
    normals_ = std::move(n);
    Touch();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starting from a real vertex keeps the origin out of the box: x values 5 and 7 give 5..7, not
    // 0..7.
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (auto& v : vertices_) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds_.SetMinMax(lo, hi);
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    // One empty sub-mesh stays, so SetTriangles with its default index works straight after.
    subMeshes_.assign(1, {});
    bounds_ = Bounds();
    Touch();
}

std::shared_ptr<Mesh> Mesh::Combine(const std::vector<CombineInstance>& parts, bool mergeSubMeshes) {
    auto out = CombineOnly(parts, mergeSubMeshes);
    // The same parts, each by its simpler version where it has one: kept when that saves at least
    // half the triangles.
    size_t full = 0, fewer = 0;
    float detail = 0;
    // Counts indices when merging and triangles otherwise; only the ratio of the two totals
    // matters, so the unit may differ.
    const auto triangles = [&](const CombineInstance& p) {
        return mergeSubMeshes ? p.mesh->GetTriangles(p.subMeshIndex).size()
                              : static_cast<size_t>(p.mesh->triangleCount());
    };
    std::vector<CombineInstance> simplerParts = parts;
    for (auto& p : simplerParts) {
        if (!p.mesh) continue;
        full += triangles(p);
        if (p.mesh->simpler_) {
            // Scaled parts stray by as much more as their largest scale.
            detail = Mathf::Max(detail, p.mesh->simplerDetail_ * p.transform.MaxAxisScale());
            p.mesh = p.mesh->simpler_;
        }
        fewer += triangles(p);
    }
    if (fewer * 2 <= full) out->SetSimpler(CombineOnly(simplerParts, mergeSubMeshes), detail);
    return out;
}

// Fills the new mesh's fields directly, without SetTriangles' index checks, since the indices come
// from meshes that passed them.
std::shared_ptr<Mesh> Mesh::CombineOnly(const std::vector<CombineInstance>& parts, bool mergeSubMeshes) {
    auto out = std::make_shared<Mesh>("Combined");
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<Color> col;
    bool anyColors = false;
    // Found out before the loop, because once one part has colours the uncoloured parts ahead of
    // it need white entries to stay aligned.
    for (auto& p : parts) anyColors |= p.mesh && !p.mesh->colors_.empty();
    std::vector<std::vector<uint32_t>> subs(mergeSubMeshes ? 1 : 0);
    for (auto& p : parts) {
        if (!p.mesh) continue;
        const Mesh& m = *p.mesh;
        // Taken before this part's vertices are added: after a part of 24 vertices, index 3
        // becomes 27.
        uint32_t base = static_cast<uint32_t>(v.size());
        // Normals go through the inverse transpose so that scaled parts keep upright normals.
        Matrix4x4 normalMatrix = p.transform.inverse().transpose();
        // A mirroring transform turns clockwise triangles anticlockwise: swap two corners back.
        Vector3 ax(p.transform(0, 0), p.transform(1, 0), p.transform(2, 0));
        Vector3 ay(p.transform(0, 1), p.transform(1, 1), p.transform(2, 1));
        Vector3 az(p.transform(0, 2), p.transform(1, 2), p.transform(2, 2));
        // The sign of the determinant: scale (-1, 1, 1) gives -1, so a triangle (0, 1, 2) is
        // written as (0, 2, 1).
        bool mirrored = Vector3::Dot(Vector3::Cross(ax, ay), az) < 0;
        for (size_t i = 0; i < m.vertices_.size(); ++i) {
            v.push_back(p.transform.MultiplyPoint3x4(m.vertices_[i]));
            n.push_back(i < m.normals_.size() ? normalMatrix.MultiplyVector(m.normals_[i]).normalized()
                                              : Vector3::up());
            uv.push_back(i < m.uv_.size() ? m.uv_[i] : Vector2());
            if (anyColors) col.push_back(i < m.colors_.size() ? m.colors_[i] : Color::white());
        }
        auto append = [&](std::vector<uint32_t>& dst, const std::vector<uint32_t>& src) {
            for (size_t i = 0; i + 2 < src.size(); i += 3) {
                dst.push_back(base + src[i]);
                dst.push_back(base + src[mirrored ? i + 2 : i + 1]);
                dst.push_back(base + src[mirrored ? i + 1 : i + 2]);
            }
        };
        if (mergeSubMeshes) {
            append(subs[0], m.GetTriangles(p.subMeshIndex));
        } else {
            // All sub-meshes of a part go into one list. Null parts take no slot, so in {A, null,
            // B} B becomes sub-mesh 1.
            subs.emplace_back();
            for (auto& s : m.subMeshes_) append(subs.back(), s);
        }
    }
    out->vertices_ = std::move(v);
    out->normals_ = std::move(n);
    out->uv_ = std::move(uv);
    out->colors_ = std::move(col);
    if (subs.empty()) subs.emplace_back();
    out->subMeshes_ = std::move(subs);
    out->RecalculateBounds();
    return out;
}

// Does not call Touch(), which would drop the simpler mesh again. Null removes the present one,
// and so does a refused mesh.
void Mesh::SetSimpler(std::shared_ptr<const Mesh> simpler, float detailSize) {
    if (simpler && (simpler.get() == this || simpler->subMeshCount() != subMeshCount())) {
        Debug::LogError(Str("Mesh '", name, "': a simpler version needs its own mesh with the same ",
                            subMeshCount(), " sub-meshes; it is left out"));
        simpler.reset();
    }
    simpler_ = std::move(simpler);
    simplerDetail_ = simpler_ ? Mathf::Max(0.0f, detailSize) : 0.0f;
}

bool Mesh::BindForDraw() {
    if (!gl::ContextAlive() || vertices_.empty()) return false;
    // The old names died with their context, so they are dropped undeleted; version 0 never
    // matches version_ and forces an upload.
    if (glGeneration_ != gl::ContextGeneration()) {
        vao_ = vbo_ = ibo_ = 0;
        uploadedVersion_ = 0;
    }
    if (!vao_) {
        GLuint vao = 0, buffers[2] = {0, 0};
        glGenVertexArrays(1, &vao);
        glGenBuffers(2, buffers);
        vao_ = vao;
        vbo_ = buffers[0];
        ibo_ = buffers[1];
        glGeneration_ = gl::ContextGeneration();
        // The vertex array records the index buffer binding and, at each glVertexAttribPointer
        // call, the vertex buffer bound then, so all three are bound before the attributes are
        // described.
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        const GLsizei stride = sizeof(GpuVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(GpuVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(GpuVertex, color)));
    } else {
        glBindVertexArray(vao_);
    }
    if (uploadedVersion_ != version_) {
        std::vector<GpuVertex> data(vertices_.size());
        for (size_t i = 0; i < vertices_.size(); ++i) {
            GpuVertex& g = data[i];
            Vector3 p = vertices_[i];
            Vector3 nn = i < normals_.size() ? normals_[i] : Vector3::up();
            Vector2 t = i < uv_.size() ? uv_[i] : Vector2();
            Color c = i < colors_.size() ? colors_[i] : Color::white();
            g.position[0] = p.x, g.position[1] = p.y, g.position[2] = p.z;
            g.normal[0] = nn.x, g.normal[1] = nn.y, g.normal[2] = nn.z;
            g.uv[0] = t.x, g.uv[1] = t.y;
            g.color[0] = ToByte(c.r), g.color[1] = ToByte(c.g), g.color[2] = ToByte(c.b),
            g.color[3] = ToByte(c.a);
        }
        // Sub-meshes share one index buffer: lists of 6 and 12 indices give the ranges {0, 6} and
        // {6, 12}.
        std::vector<uint32_t> indices;
        ranges_.clear();
        for (auto& s : subMeshes_) {
            ranges_.push_back({static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(s.size())});
            indices.insert(indices.end(), s.begin(), s.end());
        }
        // The GL_ARRAY_BUFFER binding is not part of the vertex array, so it is bound again here;
        // the index buffer came back with it.
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(GpuVertex)), data.data(),
                     GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                     GL_STATIC_DRAW);
        uploadedVersion_ = version_;
    }
    return true;
}

// Counted in indices, not bytes, and as of the last upload, so call BindForDraw first. An unknown
// sub-mesh gives an empty range.
Mesh::GpuRange Mesh::gpuRange(int subMesh) const {
    if (subMesh < 0 || subMesh >= static_cast<int>(ranges_.size())) return {0, 0};
    return ranges_[static_cast<size_t>(subMesh)];
}

}  // namespace engine

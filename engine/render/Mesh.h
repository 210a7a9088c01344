#pragma once
// Triangle meshes: shared vertex arrays and one index list per sub-mesh (one material each).
//
// Triangles are wound clockwise when seen from their front, as left-handed engines do:
// for a triangle (a, b, c), Cross(b - a, c - a) points out of the front face.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Color.h"
#include "engine/core/Matrix4x4.h"

namespace engine {

class Mesh;

// One mesh placed by a matrix, for Mesh::Combine.
struct CombineInstance {
    std::shared_ptr<const Mesh> mesh;
    int subMeshIndex = 0;  // used when sub-meshes are merged
    Matrix4x4 transform;   // mesh space to the combined mesh's space
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string n) : name(std::move(n)) {}
    Mesh(const Mesh& other);  // copies the data, not the GPU buffers
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    std::string name;

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<Color>& colors() const { return colors_; }  // empty: white
    void SetVertices(std::vector<Vector3> v);
    void SetNormals(std::vector<Vector3> n);
    void SetUVs(std::vector<Vector2> uv);
    void SetColors(std::vector<Color> c);
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void SetSubMeshCount(int count);
    // Indices of triangles, three per triangle. Indices outside the vertex array are refused
    // with an error and the sub-mesh is left as it was.
    bool SetTriangles(std::vector<uint32_t> indices, int subMesh = 0);
    const std::vector<uint32_t>& GetTriangles(int subMesh = 0) const;
    int triangleCount() const;  // all sub-meshes

    // Face normals averaged over the triangles that share a vertex (weighted by area).
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }
    // Removes every vertex and sub-mesh.
    void Clear();

    // Bakes several meshes into one. With mergeSubMeshes every input becomes part of sub-mesh 0
    // (each input contributes its sub-mesh `subMeshIndex`); otherwise every input becomes a sub-mesh.
    // Where the inputs have simpler versions, the result gets one made of them (when that saves at
    // least half the triangles).
    static std::shared_ptr<Mesh> Combine(const std::vector<CombineInstance>& parts,
                                         bool mergeSubMeshes = true);

    // A simpler stand-in for this mesh: fewer triangles in the same place, with the same sub-meshes,
    // and `detailSize` (m), the farthest its surface strays from this one's. The renderer draws it
    // where that is too small to see (on screen, or in a shadow-map texel). Any change to this mesh
    // drops it; copies do not take it.
    void SetSimpler(std::shared_ptr<const Mesh> simpler, float detailSize);
    // Non-const for the renderer, which keeps its GPU copy (a cache of the same data).
    Mesh* simpler() const { return const_cast<Mesh*>(simpler_.get()); }
    float simplerDetailSize() const { return simplerDetail_; }

    // Increases with every change; the renderer uploads again when it differs.
    uint32_t version() const { return version_; }

    // Renderer side: binds the vertex array, uploading first if needed. Needs a current context.
    // Returns false for an empty mesh.
    struct GpuRange {
        uint32_t firstIndex, indexCount;
    };
    bool BindForDraw();
    GpuRange gpuRange(int subMesh) const;

private:
    static std::shared_ptr<Mesh> CombineOnly(const std::vector<CombineInstance>& parts, bool mergeSubMeshes);
    void Touch() {
        ++version_;
        simpler_.reset();
    }
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<std::vector<uint32_t>> subMeshes_{1};
    Bounds bounds_;
    uint32_t version_ = 1;
    std::shared_ptr<const Mesh> simpler_;
    float simplerDetail_ = 0;  // m

    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    uint32_t glGeneration_ = 0;
    uint32_t uploadedVersion_ = 0;
    std::vector<GpuRange> ranges_;
};

}  // namespace engine

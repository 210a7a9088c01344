#pragma once
// A static triangle mesh (the town's ground and buildings). Meshes are for static colliders only:
// on a moving body they are reported and left out. The mesh keeps its bounding-volume tree and
// internal-edge information, built once and shared by every collider using it; contacts on
// internal edges are corrected so that a ball or wheel rolls over a flat mesh as over a plane.
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;
struct btTriangleInfoMap;

namespace engine {

class CollisionMesh {
public:
    // Vertices in the mesh's own space (m); three indices per triangle, wound either way.
    CollisionMesh(std::vector<Vector3> vertices, std::vector<int> indices);
    ~CollisionMesh();
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    int triangleCount() const { return static_cast<int>(indices_.size() / 3); }
    bool valid() const { return valid_; }

    // The unscaled shape (built on first use).
    btBvhTriangleMeshShape* shape();

    static constexpr float kMargin = 0.04f;  // m, collision margin of mesh triangles

private:
    std::vector<Vector3> vertices_;
    std::vector<int> indices_;
    bool valid_ = false;
    std::unique_ptr<btTriangleIndexVertexArray> array_;
    std::unique_ptr<btBvhTriangleMeshShape> shape_;
    std::unique_ptr<btTriangleInfoMap> edges_;
};

class MeshCollider final : public Collider {
public:
    const std::shared_ptr<CollisionMesh>& sharedMesh() const { return mesh_; }
    void setSharedMesh(std::shared_ptr<CollisionMesh> mesh);
    // Convenience: builds a CollisionMesh from the arrays.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);

protected:
    btCollisionShape* BuildShape(Vector3 scale, std::unique_ptr<btCollisionShape>& owned) override;
    bool allowedOnBody() const override { return false; }

private:
    std::shared_ptr<CollisionMesh> mesh_;
};

}  // namespace engine

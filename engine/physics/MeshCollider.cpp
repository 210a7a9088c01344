/*
 * Turns vertex and index arrays into Bullet triangle shapes. The arrays are checked once, at
 * construction; the BVH shape is built at the first request and kept in the CollisionMesh, so
 * colliders sharing a mesh share one tree. Each collider then takes that shape as it is, or
 * through a thin scaling wrapper of its own.
 */
#include "engine/physics/MeshCollider.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <cmath>

#include "engine/physics/internal/PhysicsImpl.h"

namespace engine {

CollisionMesh::CollisionMesh(std::vector<Vector3> vertices, std::vector<int> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)) {
    // A count such as 7, which leaves a partial triangle, invalidates the whole mesh, as does one
    // bad index or one non-finite vertex, even if no triangle uses it.
    valid_ = !indices_.empty() && indices_.size() % 3 == 0;
    for (int i : indices_)
        if (i < 0 || i >= static_cast<int>(vertices_.size())) valid_ = false;
    for (const Vector3& v : vertices_)
        if (!v.IsFinite()) valid_ = false;
}
CollisionMesh::~CollisionMesh() = default;

btBvhTriangleMeshShape* CollisionMesh::shape() {
    if (shape_ || !valid_) return shape_.get();
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    // Bullet reads these arrays in place and keeps the pointers, so vertices_ and indices_ must
    // not be resized or freed while the shape lives.
    btIndexedMesh part;
    part.m_numTriangles = triangleCount();
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices_.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(vertices_.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices_.data());
    part.m_vertexStride = sizeof(Vector3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    array_ = std::make_unique<btTriangleIndexVertexArray>();
    array_->addIndexedMesh(part, PHY_INTEGER);
    shape_ = std::make_unique<btBvhTriangleMeshShape>(array_.get(), true, true);
    shape_->setMargin(kMargin);
    // Internal-edge information, so that contacts on edges shared by flat neighbours take the
    // face normal (see the contact-added callback).
    edges_ = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(shape_.get(), edges_.get());
    return shape_.get();
}

void MeshCollider::setSharedMesh(std::shared_ptr<CollisionMesh> mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}
void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    setSharedMesh(std::make_shared<CollisionMesh>(std::move(vertices), std::move(indices)));
}

btCollisionShape* MeshCollider::BuildShape(Vector3 scale, std::unique_ptr<btCollisionShape>& owned) {
    if (!mesh_) return nullptr;
    if (!mesh_->valid()) {
        Debug::LogError(Str("MeshCollider on '", name(),
                            "': its mesh has no triangles, an index out of range or a non-finite vertex; "
                            "the collider is left out"));
        return nullptr;
    }
    btBvhTriangleMeshShape* base = mesh_->shape();
    // At unit scale `owned` is left untouched, because the base shape belongs to the mesh. A scale
    // of (2, 1, 1) gets a wrapper around the same tree.
    if (std::fabs(scale.x - 1) < 1e-6f && std::fabs(scale.y - 1) < 1e-6f && std::fabs(scale.z - 1) < 1e-6f)
        return base;
    owned = std::make_unique<btScaledBvhTriangleMeshShape>(base, detail::ToBt(scale));
    return owned.get();
}

}  // namespace engine

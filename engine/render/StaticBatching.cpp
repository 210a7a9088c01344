/*
 * Works in two passes: the first sorts the usable sub-meshes under the root into groups, the
 * second builds one child object per group. Vertices are baked in the root's space, so the
 * combined objects still follow the root if it moves. The source renderers are switched off only
 * after their replacements exist.
 */
#include "engine/render/StaticBatching.h"

#include <map>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

int StaticBatching::Combine(GameObject* root, float cellSize) {
    if (!root) {
        Debug::LogError("StaticBatching::Combine: no root object given");
        return 0;
    }
    // Materials compare by address, so two separate materials with equal settings are not merged.
    struct Key {
        Material* material;
        bool castShadows, receiveShadows;
        int cellX, cellZ;
        auto tie() const { return std::tie(material, castShadows, receiveShadows, cellX, cellZ); }
        bool operator<(const Key& o) const { return tie() < o.tie(); }
    };
    struct Group {
        std::shared_ptr<Material> material;
        std::vector<CombineInstance> parts;
        size_t vertices = 0;
    };
    std::map<Key, std::vector<Group>> groups;
    std::vector<MeshRenderer*> combined;
    Matrix4x4 toRoot = root->transform()->worldToLocalMatrix();
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>()) {
        // Renderers already disabled, such as those combined by an earlier call, are skipped.
        if (!r->enabled() || r->hasOwnMaterials()) continue;
        MeshFilter* filter = r->GetComponent<MeshFilter>();
        if (!filter || !filter->sharedMesh() || filter->sharedMesh()->vertexCount() == 0) continue;
        const auto& mesh = filter->sharedMesh();
        const auto& materials = r->sharedMaterials();
        // One missing or transparent material rejects the whole renderer, because it is later
        // disabled as a unit and its remaining sub-meshes would vanish.
        bool usable = !materials.empty();
        for (int s = 0; s < mesh->subMeshCount() && usable; ++s)
            usable = s < static_cast<int>(materials.size()) && materials[s] && !materials[s]->transparent;
        if (!usable) continue;
        Vector3 p = r->bounds().center;
        // Rounding down keeps cells equal in size across the origin: with 64 m cells, x = 10 gives
        // 0 and x = -10 gives -1.
        int cx = cellSize > 0 ? Mathf::FloorToInt(p.x / cellSize) : 0;
        int cz = cellSize > 0 ? Mathf::FloorToInt(p.z / cellSize) : 0;
        Matrix4x4 m = toRoot * r->transform()->localToWorldMatrix();
        for (int s = 0; s < mesh->subMeshCount(); ++s) {
            auto& list = groups[{materials[s].get(), r->castShadows, r->receiveShadows, cx, cz}];
            // 32-bit indices allow far more, but smaller meshes cull better and upload faster.
            if (list.empty() || list.back().vertices + mesh->vertexCount() > 1'000'000)
                list.push_back({materials[s], {}, 0});
            list.back().parts.push_back({mesh, s, m});
            // Adds the whole mesh's count for each sub-mesh, even if that sub-mesh uses only some
            // of the vertices.
            list.back().vertices += mesh->vertexCount();
        }
        combined.push_back(r);
    }
    for (auto& [key, list] : groups) {
        for (auto& group : list) {
            GameObject* go = GameObject::Create("Combined " + group.material->name, root->transform());
            // The parts are already in root space, so any other local transform would shift them.
            go->transform()->setLocalPosition(Vector3::zero());
            go->transform()->setLocalRotation(Quaternion::identity());
            go->transform()->setLocalScale(Vector3::one());
            auto mesh = Mesh::Combine(group.parts, true);
            mesh->name = go->name;
            go->AddComponent<MeshFilter>()->setSharedMesh(mesh);
            auto* r = go->AddComponent<MeshRenderer>();
            r->setSharedMaterial(group.material);
            r->castShadows = key.castShadows;
            r->receiveShadows = key.receiveShadows;
        }
    }
    // Left enabled, these would be drawn a second time on top of the combined meshes.
    for (MeshRenderer* r : combined) r->setEnabled(false);
    return static_cast<int>(combined.size());
}

}  // namespace engine

/*
 * Keeps one list of material slots with a flag telling whether they are this renderer's own
 * copies, and reaches the mesh through the MeshFilter on the same object. The shared setters clear
 * the flag; the next call for own materials then copies the filled slots and sets it again.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"

namespace engine {

void MeshRenderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
    materials_ = std::move(m);
    ownMaterials_ = false;
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty()) materials_.resize(1);
    materials_[0] = std::move(m);
    // The first slot now holds a shared material; the others keep whatever they were.
    ownMaterials_ = false;
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
    if (!ownMaterials_) {
        // Slots are replaced in place and empty ones stay null, so slot numbers still match the
        // sub-meshes. A material used in two slots becomes two separate copies.
        for (auto& m : materials_) {
            if (!m) continue;
            auto copy = std::make_shared<Material>(*m);
            copy->name = m->name + " (Instance)";
            m = std::move(copy);
        }
        ownMaterials_ = true;
    }
    return materials_;
}

std::shared_ptr<Material> MeshRenderer::material() {
    auto& m = materials();
    return m.empty() ? nullptr : m[0];
}

std::shared_ptr<Material> MeshRenderer::materialAt(int index) {
    auto& m = materials();
    return index >= 0 && index < static_cast<int>(m.size()) ? m[static_cast<size_t>(index)] : nullptr;
}

void MeshRenderer::setMaterials(std::vector<std::shared_ptr<Material>> m) {
    materials_ = std::move(m);
    ownMaterials_ = true;
}

Mesh* MeshRenderer::mesh() const {
    MeshFilter* f = filter_.get();
    // While no filter is found the search repeats on each call, so one added later is still picked
    // up.
    if (!f) filter_ = f = GetComponent<MeshFilter>();
    return f ? f->sharedMesh().get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    Mesh* m = mesh();
    if (!m) return Bounds(transform()->position(), Vector3::zero());
    return m->bounds().Transformed(transform()->localToWorldMatrix());
}

}  // namespace engine

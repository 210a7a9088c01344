#pragma once
// Draws the mesh of the MeshFilter on the same object, sub-mesh i with material i.
//
// Materials: `sharedMaterials` are the assets, possibly used by many renderers. `materials()` gives
// this renderer's own copies, made on first use, so that painting one bike or switching its brake
// lamp on never changes another bike built from the same template. Once the copies exist,
// `sharedMaterials()` returns them too.
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace engine {

class Mesh;
class MeshFilter;

class MeshRenderer final : public Renderer {
public:
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> m);
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void setSharedMaterial(std::shared_ptr<Material> m);

    // This renderer's own materials (copied from the shared ones on first use).
    const std::vector<std::shared_ptr<Material>>& materials();
    // This renderer's own first material.
    std::shared_ptr<Material> material();
    // This renderer's own material `index`, or null when it has no such slot.
    std::shared_ptr<Material> materialAt(int index);
    // Replaces the renderer's own materials (they are not copied again).
    void setMaterials(std::vector<std::shared_ptr<Material>> m);
    bool hasOwnMaterials() const { return ownMaterials_; }

    // A simpler stand-in for the filter's mesh, in the same place and with the same materials, and
    // the size (m) of what it leaves out: the view draws it instead where that size, at the nearest
    // point of the bounds, covers fewer pixels than the quality level's lodPixels. The shadow map
    // always takes the full mesh, so the cached shadows stay put as the view switches.
    std::shared_ptr<Mesh> lodMesh;
    float lodDetailSize = 0;

    Bounds bounds() const override;
    // The mesh drawn: the filter's, found on the object when first needed.
    Mesh* mesh() const;

protected:
    MeshRenderer* asMeshRenderer() override { return this; }

private:
    std::vector<std::shared_ptr<Material>> materials_;
    bool ownMaterials_ = false;
    mutable Ref<MeshFilter> filter_;
};

}  // namespace engine

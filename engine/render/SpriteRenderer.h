#pragma once
// A picture in the world: a textured rectangle centred on the object, in its xy plane and facing a
// viewer who looks along its +z axis, or turned towards the drawing camera with `billboard`.
// Blended by the picture's alpha, after opaque geometry.
#include <memory>

#include "engine/core/Color.h"
#include "engine/render/QuadList.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteRenderer final : public Renderer, public QuadSource {
public:
    SpriteRenderer() { castShadows = false; }

    std::shared_ptr<Texture> texture;  // null: a plain rectangle of `color`
    Color color = Color::white();      // multiplies the picture
    Vector2 size{1, 1};                // m, width and height before the object's scale
    bool billboard = false;
    QuadBlend blend = QuadBlend::Alpha;

    Bounds bounds() const override;
    Bounds quadBounds() const override { return bounds(); }
    void SubmitQuads(QuadList& list, const CameraView& camera) override;

protected:
    QuadSource* asQuadSource() override { return this; }
};

}  // namespace engine

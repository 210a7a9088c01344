/*
 * Submits the sprite as a single quad and gives it a bounding cube that holds whichever way it
 * faces.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/Transform.h"

namespace engine {

Bounds SpriteRenderer::bounds() const {
    Vector3 s = transform()->lossyScale();
    // The full diagonal becomes the cube's side: a 3 by 4 sprite gets side 5, and half of that,
    // 2.5, reaches its corners at any rotation.
    float reach = Vector2(size.x * Mathf::Abs(s.x), size.y * Mathf::Abs(s.y)).magnitude();
    return Bounds(transform()->position(), Vector3::one() * reach);
}

void SpriteRenderer::SubmitQuads(QuadList& list, const CameraView& camera) {
    const Transform* t = transform();
    Quaternion r = billboard ? camera.rotation : t->rotation();
    Vector3 s = t->lossyScale();
    Vector3 centre = t->position();
    Texture* tex = texture ? texture.get() : Texture::White().get();
    list.BeginGroup(tex, blend, (centre - camera.position).magnitude());
    list.AddQuad(centre, r * Vector3::right(), r * Vector3::up(), {size.x * s.x, size.y * s.y}, color);
}

}  // namespace engine

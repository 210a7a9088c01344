#pragma once
// The base of components that draw: an enabled flag, shadow flags and world bounds. While enabled
// (and its object active) a renderer is registered with the engine's scene renderer.
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Matrix4x4.h"

namespace engine {

class MeshRenderer;
class QuadSource;

class Renderer : public Behaviour {
public:
    bool castShadows = true;     // draws into the sun's shadow map
    bool receiveShadows = true;  // is darkened by shadows
    // m, the smallest part of what it draws that is worth seeing (a kerb's height, a painted line's
    // width). With it set, the renderer is left out of the view where that size, at the nearest
    // point of its bounds, covers fewer pixels than the quality level's lodPixels (at levels that
    // cull details at all); with 0 its whole bounds are measured against detailCullPixels.
    float detailSize = 0;
    // Box around what is drawn, in world space.
    virtual Bounds bounds() const = 0;
    // Whether the last rendered frame drew it (it passed culling for the camera on screen).
    bool isVisible() const { return visible_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    virtual MeshRenderer* asMeshRenderer() { return nullptr; }
    virtual QuadSource* asQuadSource() { return nullptr; }

private:
    friend class SceneRenderer;
    bool registered_ = false;
    bool visible_ = false;
    size_t slot_ = 0;  // index in the scene renderer's list
    // Its world matrix at the last frame drawn and how many frames in a row it stayed the same:
    // renderers that keep still go into the cached shadow map of still casters.
    Matrix4x4 lastMatrix_;
    int stillFrames_ = 0;
};

}  // namespace engine

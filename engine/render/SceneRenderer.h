#pragma once
// Draws the scene of its engine into the window, in the Render hook at order 0 (before the
// interface at 100 and the window's swap at 1000).
//
// Each frame: the enabled camera with the highest depth is chosen; mesh renderers are culled
// against its view (and tiny ones, or those whose details are too small to see, by the quality
// level's detail), take their simpler far mesh where what it leaves out is under the level's
// lodPixels, are grouped by mesh, sub-mesh and material look, and drawn with instancing, nearest
// batches first; the sun's shadow map is drawn
// the same way from the casters near the camera; then the sky, then blended quads (text, sprites,
// particles) far to near. Nothing is drawn while the engine has no open Window.
//
// Shadows: casters that have kept still for a few frames are drawn into a map of their own, in a
// box round the camera a margin wider than the shadow distance; that map is kept until the camera
// leaves the margin, the sun turns, or a still caster moves, appears or goes. Each frame copies it
// and draws only the moving casters on top, and only those whose shadow can reach the view.
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Camera;
class Light;
class Renderer;
class MeshRenderer;
class QuadSource;

struct RenderStats {
    int drawCalls = 0;        // every draw call of the frame, shadow map and sky included
    int shadowDrawCalls = 0;  // of which for the shadow map
    int triangles = 0;
    int visibleRenderers = 0;    // mesh renderers that passed culling
    int culledRenderers = 0;     // mesh renderers left out by the view or by detail
    int shadowCasters = 0;       // mesh renderers drawn into the shadow map
    int quads = 0;               // text, sprite and particle quads
    int localLights = 0;         // point and spot lights that lit the frame
    bool staticShadowRedrawn = false;  // the cached shadow map of the still casters was drawn again
    double cpuMilliseconds = 0;  // time spent in the Render hook, on this thread
};

class SceneRenderer : public Module {
public:
    explicit SceneRenderer(Engine& e);
    ~SceneRenderer() override;

    int order() const override { return 0; }
    void Render() override;

    RenderSettings settings;
    // Shadow casters that never move are drawn into a shadow map of their own, kept while the
    // shadow box stays put; each frame starts from a copy of it and adds only what moves.
    bool cacheStaticShadows = true;
    // Casters are only the ones whose shadow can fall inside the shadowed part of the view.
    bool trimShadowCasters = true;
    // Renderers' detail sizes and simpler far meshes are honoured; off, every renderer with a detail
    // size is drawn in full wherever it is in view (the picture they are measured against).
    bool useDetailLevels = true;
    // The opaque pass is handed to the driver in parts of about this many triangles (glFlush), so
    // that a software renderer's raster threads start on the first part while this thread prepares
    // the next. -1: chosen for the driver (kFlushTriangles on Mesa's llvmpipe, never elsewhere: a
    // tiling GPU would store and reload its tiles at every flush); 0: never.
    int flushTriangles = -1;
    static constexpr int kFlushTriangles = 8000;
    const RenderStats& stats() const { return stats_; }

    // The camera that draws to the screen: the enabled one with the highest depth (the first
    // enabled of equal depths); null with none.
    Camera* activeCamera() const;
    // The sun: settings.sun when set and enabled, otherwise the brightest enabled light.
    Light* sun() const;

    // Registration, done by the components while they are enabled.
    void Register(Camera* c);
    void Unregister(Camera* c);
    void Register(Light* l);
    void Unregister(Light* l);
    void Register(Renderer* r);
    void Unregister(Renderer* r);
    void Register(QuadSource* q);
    void Unregister(QuadSource* q);
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    size_t meshRendererCount() const { return meshRenderers_.size(); }

private:
    struct Gpu;
    struct Frame;
    void DrawFrame(Camera& camera, int width, int height);

    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<QuadSource*> quadSources_;
    std::unique_ptr<Gpu> gpu_;
    std::unique_ptr<Frame> frame_;  // scratch buffers kept between frames
    RenderStats stats_;
    int glErrorsReported_ = 0;
};

}  // namespace engine

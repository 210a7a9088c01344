#pragma once
// Meshes built by code, for content made without model files. Sizes in metres; every mesh is
// centred on its origin unless said otherwise, with normals, texture coordinates and bounds.
#include <memory>

#include "engine/render/Mesh.h"

namespace engine {

struct Primitives {
    // A box of `size`, one quad per face, texture coordinates 0..1 on each face.
    static std::shared_ptr<Mesh> Box(Vector3 size = Vector3::one());
    // A sphere of `radius` from `segments` meridians and segments/2 parallels.
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24);
    // An upright cylinder (along y) with flat caps.
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
    // An upright capsule (along y); `height` includes both hemispherical ends.
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24);
    // A flat rectangle in the xz plane, facing up, split into subdivisions² quads.
    static std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f, int subdivisions = 1);
    // A rectangle in the xy plane, seen from its front by a viewer looking along +z.
    static std::shared_ptr<Mesh> Quad(float width = 1.0f, float height = 1.0f);
    // A box whose edges and corners are rounded with `radius` (at most half the smallest side),
    // each rounding made of `segments` steps.
    static std::shared_ptr<Mesh> RoundedBox(Vector3 size = Vector3::one(), float radius = 0.1f,
                                            int segments = 4);
    // A flat rectangle with rounded corners in the xy plane, facing a viewer looking along +z
    // (signs, plates behind text).
    static std::shared_ptr<Mesh> RoundedRect(float width, float height, float radius, int segments = 6);
    // A ring around the y axis: `radius` to the centre of the tube, `tubeRadius` of the tube.
    static std::shared_ptr<Mesh> Torus(float radius = 0.5f, float tubeRadius = 0.15f, int segments = 32,
                                       int tubeSegments = 12);
};

}  // namespace engine

#pragma once
// Bakes the meshes of objects that never move into a few large meshes, one per material and
// grid cell, so a town made of thousands of pieces is drawn in a handful of calls while cells out
// of view are still culled.
#include "engine/core/GameObject.h"

namespace engine {

struct StaticBatching {
    // Combines every enabled MeshRenderer under `root` (root included) into new child objects of
    // `root` named "Combined <material>", grouped by shared material and by square cells of
    // `cellSize` metres (0: one cell). The original renderers are disabled; their objects, colliders
    // and other components stay. Renderers that use their own material copies, or whose meshes are
    // transparent, are left alone. Returns the number of renderers combined.
    static int Combine(GameObject* root, float cellSize = 64.0f);
};

}  // namespace engine

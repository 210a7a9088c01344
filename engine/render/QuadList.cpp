/*
 * Gathers quads in one vertex array divided into groups, each recording its texture, blend mode,
 * distance and vertex range. Added quads count towards the group opened last.
 */
#include "engine/render/QuadList.h"

namespace engine {

void QuadList::Pack(Color c, uint8_t (&out)[4]) {
    const float v[4] = {c.r, c.g, c.b, c.a};
    // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(Mathf::Clamp01(v[i]) * 255.0f + 0.5f);
}

void QuadList::BeginGroup(Texture* texture, QuadBlend blend, float distance) {
    uint32_t first = static_cast<uint32_t>(vertices_.size());
    groups_.push_back({texture, blend, distance, first, 0});
}

void QuadList::AddQuad(const QuadVertex (&c)[4]) {
    // A quad added before any group opens one without a texture, since the count below needs a
    // last group.
    if (groups_.empty()) BeginGroup(nullptr, QuadBlend::Alpha, 0);
    vertices_.insert(vertices_.end(), c, c + 4);
    groups_.back().vertexCount += 4;
}

void QuadList::AddQuad(Vector3 centre, Vector3 right, Vector3 up, Vector2 size, Color color, Vector2 uvMin,
                       Vector2 uvMax) {
    Vector3 r = right * (size.x * 0.5f), u = up * (size.y * 0.5f);
    QuadVertex v[4];
    // Corners go around the edge, and the texture coordinates below must keep the same order.
    v[0].position = centre - r - u;
    v[1].position = centre - r + u;
    v[2].position = centre + r + u;
    v[3].position = centre + r - u;
    v[0].uv = {uvMin.x, uvMin.y};
    v[1].uv = {uvMin.x, uvMax.y};
    v[2].uv = {uvMax.x, uvMax.y};
    v[3].uv = {uvMax.x, uvMin.y};
    uint8_t rgba[4];
    Pack(color, rgba);
    for (auto& q : v)
        for (int i = 0; i < 4; ++i) q.color[i] = rgba[i];
    AddQuad(v);
}

}  // namespace engine

/*
 * Rasterises a mesh into a small RGBA picture in one call that keeps no state. Vertices are turned
 * into view space and fitted to an oversampled square, then triangles are filled in flat colours
 * against a depth buffer. Blocks of samples are finally averaged into pixels, which gives the
 * outline soft alpha edges.
 */
#include "game/workshop/PieceThumbnail.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Quaternion.h"

using namespace engine;

namespace game {

namespace {
// The sample grid grows with the square of this: 2 gives 4 samples a pixel, so edge alpha moves in
// quarters.
constexpr int kSupersample = 2;                         // samples per pixel along each side
const Vector3 kViewFrom = Vector3(1.0f, 0.55f, 0.75f);  // direction from the piece to the eye
const Vector3 kLight = Vector3(-0.35f, 0.75f, -0.55f);  // towards the light, in view space
// The lowest shade a face can get; the light adds the rest up to 1, so a dot product of 0.5 gives
// 0.38 + 0.62 * 0.5 = 0.69.
constexpr float kAmbient = 0.38f;
constexpr float kFill = 0.9f;  // share of the picture the piece spans
}  // namespace

std::shared_ptr<Texture> RenderPieceThumbnail(const Mesh& mesh, const std::vector<Color>& colours,
                                              int sizePx) {
    const auto& verts = mesh.vertices();
    if (verts.empty() || sizePx <= 0) return nullptr;
    const Quaternion view = Quaternion::Inverse(Quaternion::LookRotation(-kViewFrom.normalized()));
    std::vector<Vector3> v(verts.size());
    Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (size_t i = 0; i < verts.size(); ++i) {
        v[i] = view * verts[i];
        lo = {std::min(lo.x, v[i].x), std::min(lo.y, v[i].y), std::min(lo.z, v[i].z)};
        hi = {std::max(hi.x, v[i].x), std::max(hi.y, v[i].y), std::max(hi.z, v[i].z)};
    }
    const int n = sizePx * kSupersample;
    // The larger side sets one scale for both axes, so proportions hold; the 1e-4 floor keeps the
    // division finite for a mesh with no extent in this view. With sizePx 64, n is 128, and a span
    // of 2 gives scale 57.6: the piece covers 115.2 samples with 6.4 free on each side.
    const float span = std::max({hi.x - lo.x, hi.y - lo.y, 1e-4f});
    const float scale = n * kFill / span;
    const float cx = (lo.x + hi.x) * 0.5f, cy = (lo.y + hi.y) * 0.5f;
    for (Vector3& p : v) p = {(p.x - cx) * scale + n * 0.5f, (p.y - cy) * scale + n * 0.5f, p.z};

    std::vector<float> depth(static_cast<size_t>(n) * n, std::numeric_limits<float>::infinity());
    std::vector<Color> image(static_cast<size_t>(n) * n, Color::clear());
    const Vector3 light = kLight.normalized();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        Color base = s < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(s)] : Color::gray();
        // Alpha is forced to 1, so a translucent material still draws solid and the picture's
        // alpha measures coverage alone.
        base = {std::clamp(base.r, 0.0f, 1.0f), std::clamp(base.g, 0.0f, 1.0f),
                std::clamp(base.b, 0.0f, 1.0f), 1};
        const auto& tris = mesh.GetTriangles(s);
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            const Vector3 &a = v[tris[t]], &b = v[tris[t + 1]], &c = v[tris[t + 2]];
            // The face normal in view space (x right, y up, z away from the eye; both sides drawn).
            Vector3 normal = Vector3::Cross(b - a, c - a);
            if (normal.sqrMagnitude() < 1e-20f) continue;
            normal = normal.normalized();
            if (normal.z > 0) normal = normal * -1.0f;
            float shade = kAmbient + (1 - kAmbient) * std::max(0.0f, Vector3::Dot(normal, light));
            Color col{base.r * shade, base.g * shade, base.b * shade, 1};
            // Twice the signed area. Its sign follows the winding, and dividing the weights by it
            // makes them positive inside for either winding. Near zero the triangle is edge-on and
            // the division would blow up, hence the skip.
            float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (std::fabs(area) < 1e-9f) continue;
            // Clamping the box to the grid keeps every index into depth and image in range.
            int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
            int x1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
            int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
            int y1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    float px = x + 0.5f, py = y + 0.5f;
                    // Barycentric weights of a, b and c at the sample's centre. A weight of
                    // exactly 0 counts as inside, so triangles sharing an edge leave no gap.
                    float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                    float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                    float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    float z = w0 * a.z + w1 * b.z + w2 * c.z;
                    size_t at = static_cast<size_t>(y) * n + x;
                    // Smaller z is nearer; on a tie the triangle drawn first stays.
                    if (z >= depth[at]) continue;
                    depth[at] = z;
                    image[at] = col;
                }
        }
    }
    // Down to the picture's size, rows from the top.
    std::vector<uint8_t> rgba(static_cast<size_t>(sizePx) * sizePx * 4);
    const float samples = kSupersample * kSupersample;
    for (int y = 0; y < sizePx; ++y)
        for (int x = 0; x < sizePx; ++x) {
            Color sum = Color::clear();
            for (int sy = 0; sy < kSupersample; ++sy)
                for (int sx = 0; sx < kSupersample; ++sx) {
                    const Color& c =
                        image[static_cast<size_t>(y * kSupersample + sy) * n + x * kSupersample + sx];
                    // Premultiplied, so the clear background does not darken the edges.
                    sum = sum + Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
                }
            // With 3 of 4 samples covered, alpha is 0.75 (byte 191), while the colour is divided
            // by 3, the covered samples only.
            float alpha = sum.a / samples;
            // Sample rows count upwards and picture rows downwards: at sizePx 64, y = 0 lands in
            // row 63.
            size_t o = (static_cast<size_t>(sizePx - 1 - y) * sizePx + x) * 4;
            auto byte = [](float f) {
                return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
            };
            rgba[o] = byte(alpha > 0 ? sum.r / sum.a : 0);
            rgba[o + 1] = byte(alpha > 0 ? sum.g / sum.a : 0);
            rgba[o + 2] = byte(alpha > 0 ? sum.b / sum.a : 0);
            rgba[o + 3] = byte(alpha);
        }
    auto texture = Texture::FromPixels(sizePx, sizePx, std::move(rgba));
    if (texture) texture->wrapMode = TextureWrapMode::Clamp;
    return texture;
}

}  // namespace game

#pragma once
// Camera-facing pictures (text, sprites, particles) reach the renderer as textured quads in world
// space, built on the CPU each frame and drawn in a few batched calls after the opaque scene.
#include <cstdint>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Color.h"
#include "engine/core/Matrix4x4.h"

namespace engine {

class Texture;

// What the camera that is drawing sees: pose and matrices (GL clip space).
struct CameraView {
    Vector3 position;
    Quaternion rotation;
    Matrix4x4 view;        // world to view space (left-handed, looking down +z)
    Matrix4x4 projection;  // view to GL clip space
    Matrix4x4 viewProjection;
    int pixelWidth = 0, pixelHeight = 0;
    float fieldOfView = 60;  // degrees, vertical
    Vector3 forward() const { return rotation * Vector3::forward(); }
    Vector3 up() const { return rotation * Vector3::up(); }
    Vector3 right() const { return rotation * Vector3::right(); }
};

struct QuadVertex {
    Vector3 position;  // m, world space
    Vector2 uv;
    uint8_t color[4];  // RGBA
};

enum class QuadBlend { Alpha, Additive };

class QuadList {
public:
    // Starts a group of quads with one texture and blend; groups are drawn far to near.
    void BeginGroup(Texture* texture, QuadBlend blend, float distance);
    // Corners in order: bottom-left, top-left, top-right, bottom-right.
    void AddQuad(const QuadVertex (&corners)[4]);
    // A quad of `size` (m) centred at `centre`, spanned by `right` and `up` (unit vectors).
    void AddQuad(Vector3 centre, Vector3 right, Vector3 up, Vector2 size, Color color, Vector2 uvMin = {0, 0},
                 Vector2 uvMax = {1, 1});

    struct Group {
        Texture* texture;
        QuadBlend blend;
        float distance;
        uint32_t firstVertex, vertexCount;
    };
    const std::vector<Group>& groups() const { return groups_; }
    const std::vector<QuadVertex>& vertices() const { return vertices_; }
    void Clear() {
        groups_.clear();
        vertices_.clear();
    }
    static void Pack(Color c, uint8_t (&out)[4]);

private:
    std::vector<Group> groups_;
    std::vector<QuadVertex> vertices_;
};

// Implemented by components that draw quads; registered with the scene renderer while enabled.
class QuadSource {
public:
    virtual ~QuadSource() = default;
    virtual Bounds quadBounds() const = 0;  // world space, used for culling
    virtual void SubmitQuads(QuadList& list, const CameraView& camera) = 0;
};

}  // namespace engine

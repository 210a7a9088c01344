#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QuadList.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Shaders.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

namespace engine {

// The settings live in the scene renderer module, so each engine has its own set.
RenderSettings& RenderSettings::current() {
    return Engine::current().module<SceneRenderer>().settings;
}

namespace {

// Per-instance data as the shaders read it (locations 4..10).
struct Instance {
    // Copied straight from Matrix4x4::m, column by column; it takes locations 4 to 7, one per
    // column.
    float model[16];
    float color[4];
    float emission[4];     // rgb emission, a: 1 when shadows fall on it
    float normalScale[4];  // 1 / scale² along each model axis
};
// Seven attributes of four floats: 7 × 16 = 112 bytes. BindInstances() steps through the struct in
// 16-byte strides, so padding or a reordered field would feed the shaders the wrong data.
static_assert(sizeof(Instance) == 112);

constexpr float kShadowBackReach = 200.0f;  // m, casters this far towards the sun still cast
constexpr int kMaxQuadsPerDraw = 16384;
constexpr float kStillShadowMargin = 0.2f;  // of the shadow distance: how far the view moves before
                                            // the still casters' map is drawn again
constexpr int kStillFrames = 8;             // frames without moving before a renderer counts as still
constexpr float kMinCasterTexels = 1.5f;    // shadow-map texels: narrower casters are left out
constexpr float kCasterDetailTexels = 0.5f;  // shadow-map texels: simpler caster meshes stray less

// A point p is on the inner side when Dot(n, p) + d >= 0; with n of unit length that sum is the
// distance in metres.
struct Plane {
    Vector3 n;
    float d;
};

// The six planes of a view-projection's frustum, normals pointing inwards (GL clip space).
void FrustumPlanes(const Matrix4x4& m, Plane (&out)[6]) {
    auto row = [&](int r) { return Vector4(m(r, 0), m(r, 1), m(r, 2), m(r, 3)); };
    Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Clip coordinates are matrix rows times (x, y, z, 1), so the clip condition x >= -w becomes
    // (r3 + r0) · p >= 0, which is already a plane. The order is left, right, bottom, top, near,
    // far. GL clips z to -w..w, hence r3 + r2 for the near plane.
    const Vector4 p[6] = {
        {r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w},
        {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
        {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w},
        {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
        {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w},
        {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w},
    };
    for (int i = 0; i < 6; ++i) {
        Vector3 n(p[i].x, p[i].y, p[i].z);
        float len = n.magnitude();
        out[i] = {n / len, p[i].w / len};
    }
}

// Rejects a box only when it lies wholly behind one plane; reach is the box's half size measured
// along the normal. For n = (1, 0, 0), d = 0 and a centre at x = -3, an extent of 2 gives -1 and
// is culled, an extent of 4 gives 1 and is kept. A box beyond a frustum corner can pass all six
// tests, so the result may be too generous but does not drop a box that is in view.
bool InFrustum(const Plane (&planes)[6], const Bounds& b) {
    for (auto& p : planes) {
        float reach = Mathf::Abs(p.n.x) * b.extents.x + Mathf::Abs(p.n.y) * b.extents.y +
                      Mathf::Abs(p.n.z) * b.extents.z;
        if (Vector3::Dot(p.n, b.center) + p.d + reach < 0) return false;
    }
    return true;
}

// The sign of the 3x3 determinant: scale (-1, 1, 1) gives -1 and is mirrored, while (-1, -1, 1)
// gives +1 because two flips make a rotation. A flattened axis gives 0 and counts as not mirrored.
bool Mirrored(const Matrix4x4& m) {
    Vector3 x(m(0, 0), m(1, 0), m(2, 0)), y(m(0, 1), m(1, 1), m(2, 1)), z(m(0, 2), m(1, 2), m(2, 2));
    return Vector3::Dot(Vector3::Cross(x, y), z) < 0;
}

// The glUniform calls write to the program in use, not to the one passed here, so
// glUseProgram(program) must come first. A name the program lacks yields location -1, which GL
// ignores.
void SetUniform(GLuint program, const char* name, const Matrix4x4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.m);
}
void SetUniform(GLuint program, const char* name, Vector3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}
// Sends rgb only; colours whose shader uniform has four components go through SetUniform4().
void SetUniform(GLuint program, const char* name, Color c) {
    glUniform3f(glGetUniformLocation(program, name), c.r, c.g, c.b);
}
void SetUniform(GLuint program, const char* name, float v) {
    glUniform1f(glGetUniformLocation(program, name), v);
}
void SetUniformInt(GLuint program, const char* name, int v) {
    glUniform1i(glGetUniformLocation(program, name), v);
}
void SetUniform4(GLuint program, const char* name, float a, float b, float c, float d) {
    glUniform4f(glGetUniformLocation(program, name), a, b, c, d);
}

// What decides whether two sub-mesh draws can share one instanced call.
struct BatchKey {
    // Everything here is a uniform, a binding or GL state that cannot change inside one instanced
    // call. Colour, emission and shadow receiving are per-instance data and so stay out of the
    // key. Textures and meshes compare by address: the resulting order means nothing, but equal
    // keys end up side by side.
    Mesh* mesh;
    int subMesh;
    Texture* texture;
    float glossiness;
    bool doubleSided, mirrored, unlit;
    auto tie() const { return std::tie(mesh, subMesh, texture, glossiness, doubleSided, mirrored, unlit); }
    bool operator<(const BatchKey& o) const { return tie() < o.tie(); }
    bool operator==(const BatchKey& o) const { return tie() == o.tie(); }
};

struct DrawItem {
    BatchKey key;
    float distance;     // m from the camera, along its view
    uint32_t instance;  // index into the frame's instance scratch
    float reach;        // m from the camera to the nearest point of the renderer's bounds
};

// What a lit draw needs beyond its shadow and fog modes; each combination is its own program.
enum LitForm {
    kLitTextured = 1,     // the material has a texture (otherwise its colours alone)
    kLitLocalLights = 2,  // point and spot lights light the frame
    kLitUnlit = 4,        // colour and emission only: no sun, shadows or lights
    kLitTwoSided = 8,     // both faces drawn: the shadow lookup follows the face seen
    kLitForms = 16,
};

struct Batch {
    BatchKey key;
    uint32_t first, count;  // range in the uploaded instance buffer
    float nearest;
    float reach;  // m, the least of its items'
};

}  // namespace

struct SceneRenderer::Gpu {
    uint32_t generation = 0;
    bool failed = false;
    GLuint depth = 0, sky = 0, quad = 0;
    // By shadow mode, fog mode and the LitForm bits, each built the first time a draw needs it.
    GLuint lit[4][4][kLitForms] = {};
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;  // bytes
    GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
    size_t quadCapacity = 0;  // bytes
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    GLuint stillFbo = 0, stillTex = 0;  // the cached shadow map of the casters that keep still
    int stillSize = 0;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    int msaaWidth = 0, msaaHeight = 0, msaaSamples = 0;
    int maxSamples = 0;
    bool threadedSoftware = false;  // Mesa's llvmpipe: shades vertices here, rasterises on its own threads

    ~Gpu() {
        if (generation != gl::ContextGeneration()) return;  // the context and its objects are gone
        for (GLuint p : {depth, sky, quad})
            if (p) glDeleteProgram(p);
        for (auto& byFog : lit)
            for (auto& byForm : byFog)
                for (GLuint p : byForm)
                    if (p) glDeleteProgram(p);
        GLuint vaos[2] = {emptyVao, quadVao};
        glDeleteVertexArrays(2, vaos);
        GLuint buffers[3] = {instanceVbo, quadVbo, quadIbo};
        glDeleteBuffers(3, buffers);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (stillFbo) glDeleteFramebuffers(1, &stillFbo);
        if (stillTex) glDeleteTextures(1, &stillTex);
        ReleaseMsaa();
    }
    void ReleaseMsaa() {
        if (msaaFbo) glDeleteFramebuffers(1, &msaaFbo);
        GLuint rbs[2] = {msaaColor, msaaDepth};
        if (msaaColor || msaaDepth) glDeleteRenderbuffers(2, rbs);
        msaaFbo = msaaColor = msaaDepth = 0;
        msaaWidth = msaaHeight = msaaSamples = 0;
    }

    bool Create() {
        generation = gl::ContextGeneration();
        depth = gl::BuildProgram("shadow depth", shaders::kDepthVertex, shaders::kDepthFragment);
        sky = gl::BuildProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment);
        quad = gl::BuildProgram("quad", shaders::kQuadVertex, shaders::kQuadFragment);
        // The richest lit and unlit forms are built now, so that a shader fault shows at once.
        if (!Lit(2, 3, kLitTextured | kLitLocalLights) || !Lit(2, 3, kLitTextured | kLitLocalLights | kLitTwoSided) || !Lit(0, 3, kLitTextured | kLitUnlit) || !depth ||
            !sky || !quad)
            return false;
        glUseProgram(quad);
        SetUniformInt(quad, "u_texture", 0);
        glUseProgram(0);
        glGenVertexArrays(1, &emptyVao);
        glGenBuffers(1, &instanceVbo);
        glGenVertexArrays(1, &quadVao);
        glGenBuffers(1, &quadVbo);
        glGenBuffers(1, &quadIbo);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        const GLsizei stride = sizeof(QuadVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(QuadVertex, position)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(QuadVertex, color)));
        // Two triangles per quad, corners 0-1-2 and 0-2-3, shared by every quad draw.
        std::vector<uint32_t> indices;
        indices.reserve(kMaxQuadsPerDraw * 6);
        for (uint32_t q = 0; q < kMaxQuadsPerDraw; ++q)
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        threadedSoftware = name && std::strstr(name, "llvmpipe");
        return true;
    }

    // The lit program for a shadow mode (0 none, 1 hard, 2 soft in four looks, 3 in one), a fog
    // mode (0 off, 1 linear, 2 exp, 3 exp2) and a form (LitForm bits); 0 when it does not build.
    GLuint Lit(int shadowMode, int fogMode, int form) {
        GLuint& p = lit[shadowMode][fogMode][form];
        if (p) return p;
        std::string defines = Str("#define SHADOW_MODE ", shadowMode, "\n#define FOG_MODE ", fogMode,
                                  "\n#define TEXTURED ", (form & kLitTextured) ? 1 : 0, "\n#define LOCAL_LIGHTS ",
                                  (form & kLitLocalLights) ? 1 : 0, "\n#define UNLIT ", (form & kLitUnlit) ? 1 : 0,
                                  "\n#define TWO_SIDED ", (form & kLitTwoSided) ? 1 : 0, "\n");
        p = gl::BuildProgram("lit", defines + shaders::kLitVertex, defines + shaders::kLitFragment);
        if (p) {
            glUseProgram(p);
            SetUniformInt(p, "u_mainTex", 0);
            SetUniformInt(p, "u_shadowMap", 1);
        }
        return p;
    }

    void EnsureShadowMap(int size) { EnsureDepthTarget(size, shadowTex, shadowFbo, shadowSize); }
    void EnsureStillMap(int size) { EnsureDepthTarget(size, stillTex, stillFbo, stillSize); }

    static void EnsureDepthTarget(int size, GLuint& tex, GLuint& fbo, int& current) {
        if (current == size && tex) return;
        if (!tex) glGenTextures(1, &tex);
        if (!fbo) glGenFramebuffers(1, &fbo);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Debug::LogError(
                Str("Renderer: the ", size, " px shadow map cannot be created; shadows stay off"));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        current = size;
    }

    // The window's colour format: resolving a multisampled target into it needs the same one
    // (GLES insists; phones often have 565 or alpha-less windows).
    static GLenum WindowColorFormat() {
        // Leaves the window's framebuffer bound, so a caller must bind its own target afterwards,
        // as EnsureMsaa() does.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The two APIs use different names for the window's back buffer in this query.
        GLenum attachment = gl::IsDesktop() ? GL_BACK_LEFT : GL_BACK;
        GLint r = 0, g = 0, b = 0, a = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE,
                                              &r);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, &g);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE,
                                              &b);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &a);
        // For example 5-6-5-0 bits give GL_RGB565, 8-8-8-0 give GL_RGB8 and 8-8-8-8 give GL_RGBA8.
        if (r == 5 && g == 6 && b == 5) return GL_RGB565;
        return a > 0 ? GL_RGBA8 : GL_RGB8;
    }

    // The multisampled target for the given quality, or 0 to draw straight into the window.
    GLuint EnsureMsaa(int width, int height, int samples) {
        // A request for 4 on a device that offers 2 becomes 2; 0 or 1 means no multisampling and
        // frees any target left from a higher level.
        samples = std::min(samples, maxSamples);
        if (samples <= 1) {
            if (msaaFbo) ReleaseMsaa();
            return 0;
        }
        // Size and sample count must all match, so resizing the window or changing the quality
        // level rebuilds the target on the next frame.
        if (msaaFbo && msaaWidth == width && msaaHeight == height && msaaSamples == samples) return msaaFbo;
        ReleaseMsaa();
        glGenFramebuffers(1, &msaaFbo);
        GLuint rbs[2];
        glGenRenderbuffers(2, rbs);
        msaaColor = rbs[0];
        msaaDepth = rbs[1];
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, WindowColorFormat(), width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        // Must be read while msaaFbo is still bound, as the status belongs to the bound
        // framebuffer.
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            Debug::LogError(
                Str("Renderer: ", samples, "x anti-aliasing is not available; drawing without it"));
            ReleaseMsaa();
            // Later calls are clamped to 0 samples and draw into the window, so the failure is
            // logged once per context instead of once per frame.
            maxSamples = 0;
            return 0;
        }
        msaaWidth = width;
        msaaHeight = height;
        msaaSamples = samples;
        return msaaFbo;
    }

    // Replaces the contents of a streaming buffer and updates the caller's capacity. The buffer
    // stays bound to GL_ARRAY_BUFFER on return, which the quad pass relies on when it sets its
    // attribute pointers.
    void Upload(GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        if (bytes > capacity) {
            // At least doubling keeps a slowly growing scene from enlarging the buffer each frame:
            // from 1000 bytes, a need of 1200 allocates 2000 and a need of 3000 allocates 3000.
            capacity = std::max(bytes, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan the old storage so the driver need not wait for last frame's draws.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    // Points the per-instance attributes of the bound vertex array at instance `first`.
    void BindInstances(uint32_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const GLsizei stride = sizeof(Instance);
        size_t base = static_cast<size_t>(first) * sizeof(Instance);
        for (GLuint i = 0; i < 7; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + i * 16));
            // Divisor 1 advances the attribute once per instance; with 0 it would advance per
            // vertex.
            glVertexAttribDivisor(4 + i, 1);
        }
    }
};

// The cached shadow map of the casters that keep still: where its box was and what it holds.
struct StillShadows {
    bool valid = false;
    Vector3 centre;  // light space, m
    float radius = 0;
    Quaternion light;
    int resolution = 0;
    uint64_t hash = 0;  // of the renderers and meshes drawn into it
    int count = 0;
};

struct SceneRenderer::Frame {
    StillShadows still;
    std::vector<Instance> scratch;  // instance data in the order renderers were visited
    std::vector<DrawItem> opaque, transparent, casters, stillCasters;
    std::vector<Instance> upload;  // instance data in draw order
    std::vector<Batch> opaqueBatches, casterBatches, stillBatches;
    std::vector<Batch> transparentDraws;
    std::vector<GLuint> preparedPrograms;  // lit programs given this frame's uniforms
    QuadList quads;
    std::vector<uint32_t> quadOrder;
    std::vector<QuadVertex> quadVertices;
};

SceneRenderer::SceneRenderer(Engine& e) : Module(e), frame_(std::make_unique<Frame>()) {}
// Defined here, where Gpu and Frame are complete types, because destroying a unique_ptr needs the
// full type.
SceneRenderer::~SceneRenderer() = default;

// The camera with the highest depth wins; among equals the one registered first does, as the
// comparison is strict. Null when no camera is registered.
Camera* SceneRenderer::activeCamera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_)
        if (!best || c->depth > best->depth) best = c;
    return best;
}

Light* SceneRenderer::sun() const {
    if (Light* s = settings.sun.get())
        if (s->isActiveAndEnabled()) return s;
    Light* best = nullptr;
    for (Light* l : lights_)
        if (l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
    return best;
}

// Registering twice has no effect. The list order matters, since it settles ties in
// activeCamera().
void SceneRenderer::Register(Camera* c) {
    if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void SceneRenderer::Unregister(Camera* c) {
    std::erase(cameras_, c);
}
void SceneRenderer::Register(Light* l) {
    if (std::find(lights_.begin(), lights_.end(), l) == lights_.end()) lights_.push_back(l);
}
void SceneRenderer::Unregister(Light* l) {
    std::erase(lights_, l);
}

// Files the renderer by kind; one that is neither a mesh renderer nor a quad source is ignored.
// Mesh renderers are appended without a duplicate search, so they depend on Renderer::registered_
// to come here once. The slot lets Unregister() find the entry without searching.
void SceneRenderer::Register(Renderer* r) {
    if (MeshRenderer* m = r->asMeshRenderer()) {
        r->slot_ = meshRenderers_.size();
        meshRenderers_.push_back(m);
    } else if (QuadSource* q = r->asQuadSource()) {
        Register(q);
    }
}

void SceneRenderer::Unregister(Renderer* r) {
    if (MeshRenderer* m = r->asMeshRenderer()) {
        size_t slot = r->slot_;
        // Confirms that the slot really holds this renderer; slot_ is 0 by default, which could be
        // another renderer's place.
        if (slot < meshRenderers_.size() && meshRenderers_[slot] == m) {
            // The last entry fills the gap and learns its new slot: removing A from [A, B, C]
            // leaves [C, B] with C in slot 0. Without the slot update, C could not be removed
            // later. For the last entry itself this is a self-assignment before the pop.
            meshRenderers_[slot] = meshRenderers_.back();
            static_cast<Renderer*>(meshRenderers_[slot])->slot_ = slot;
            meshRenderers_.pop_back();
        }
    } else if (QuadSource* q = r->asQuadSource()) {
        Unregister(q);
    }
}

// The order of sources is the order of submission, which decides between quad groups at equal
// distance.
void SceneRenderer::Register(QuadSource* q) {
    if (std::find(quadSources_.begin(), quadSources_.end(), q) == quadSources_.end())
        quadSources_.push_back(q);
}
void SceneRenderer::Unregister(QuadSource* q) {
    std::erase(quadSources_, q);
}

// Draws one frame into the window. The statistics are cleared first, so a frame that returns early
// reports zeros.
void SceneRenderer::Render() {
    auto started = std::chrono::steady_clock::now();
    stats_ = {};
    Window* window = engine().findModule<Window>();
    if (!window || !window->isOpen()) return;
    // A changed generation means the old GL objects went with their context. Assigning the new Gpu
    // destroys the old one, whose destructor then leaves GL alone.
    if (!gpu_ || gpu_->generation != gl::ContextGeneration()) {
        gpu_ = std::make_unique<Gpu>();
        if (!gpu_->Create()) {
            Debug::LogError("Renderer: the shaders do not build; the scene is not drawn");
            gpu_->failed = true;
        }
    }
    if (gpu_->failed) return;
    int width = window->width(), height = window->height();
    Camera* camera = activeCamera();
    if (camera && width > 0 && height > 0) {
        DrawFrame(*camera, width, height);
    } else {
        // With no camera the window is still cleared to black, so it does not keep showing an old
        // picture.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // GL can hold several error flags, so they are read until none is left; otherwise they would
    // surface in a later frame. Only the first five are logged over this renderer's lifetime, as a
    // faulty call tends to repeat each frame.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        if (glErrorsReported_ < 5)
            Debug::LogError(Str("Renderer: GL error 0x", std::hex, error, " while drawing the scene"));
        ++glErrorsReported_;
    }
    // Time spent issuing the frame on the CPU; the GPU may still be working on it.
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

void SceneRenderer::DrawFrame(Camera& camera, int width, int height) {
    Frame& f = *frame_;
    Gpu& g = *gpu_;
    const QualityLevel& quality = QualitySettings::current();

    CameraView view;
    view.position = camera.transform()->position();
    view.rotation = camera.transform()->rotation();
    view.view = camera.worldToCameraMatrix();
    float n = Mathf::Max(camera.nearClipPlane, 1e-4f), far = Mathf::Max(camera.farClipPlane, n + 1e-3f);
    float aspect = static_cast<float>(width) / height;
    view.projection = Matrix4x4::Perspective(camera.fieldOfView, aspect, n, far);
    view.viewProjection = view.projection * view.view;
    view.pixelWidth = width;
    view.pixelHeight = height;
    view.fieldOfView = camera.fieldOfView;
    Plane frustum[6];
    FrustumPlanes(view.viewProjection, frustum);
    Vector3 camForward = view.forward();
    float tanHalfFov = Mathf::Tan(camera.fieldOfView * Mathf::Deg2Rad * 0.5f);
    float pixelsPerMetreAtOne = height / (2.0f * tanHalfFov);

    // The sun and its shadow box.
    Light* sunLight = sun();
    bool shadows = sunLight && sunLight->shadows != LightShadows::None && QualitySettings::shadows() &&
                   quality.shadowResolution > 0;
    float shadowDistance = Mathf::Min(quality.shadowDistance, far);
    Matrix4x4 lightView, lightViewProjection;
    Bounds lightBox;
    Bounds shadowedView;  // light space: the part of the view that shadows fall on
    float shadowRadius = 0, shadowTexelWorld = 0;
    bool keepStill = false;  // the cached map of still casters fits this frame's box
    StillShadows& still = f.still;
    if (shadows) {
        Quaternion lr = sunLight->transform()->rotation();
        lightView = Matrix4x4::Rotate(Quaternion::Inverse(lr));
        Vector3 c;
        if (cacheStaticShadows) {
            // A box round the camera, a margin wider than the shadow distance: the view may turn
            // and move up to the margin before the still casters have to be drawn again.
            shadowRadius = shadowDistance * (1 + kStillShadowMargin);
            shadowTexelWorld = 2 * shadowRadius / quality.shadowResolution;
            Vector3 eye = lightView.MultiplyPoint3x4(view.position);
            keepStill = still.valid && still.resolution == quality.shadowResolution &&
                        Mathf::Approximately(still.radius, shadowRadius) &&
                        Mathf::Abs(Quaternion::Dot(still.light, lr)) > 0.999999f &&
                        (eye - still.centre).magnitude() <= shadowDistance * kStillShadowMargin;
            if (keepStill) {
                c = still.centre;
            } else {
                c = eye;
                c.x = Mathf::Floor(c.x / shadowTexelWorld) * shadowTexelWorld;
                c.y = Mathf::Floor(c.y / shadowTexelWorld) * shadowTexelWorld;
                still.valid = false;
                still.centre = c;
                still.radius = shadowRadius;
                still.light = lr;
                still.resolution = quality.shadowResolution;
            }
        } else {
            // A sphere round the part of the view within shadow distance, placed anew each frame.
            float tanX = tanHalfFov * aspect, k2 = tanX * tanX + tanHalfFov * tanHalfFov;
            float z = Mathf::Min(shadowDistance, 0.5f * (n + shadowDistance) * (1 + k2));
            auto cornerDistance = [&](float d) {
                return Vector2(Vector2(d * tanX, d * tanHalfFov).magnitude(), d - z).magnitude();
            };
            shadowRadius = Mathf::Max(cornerDistance(n), cornerDistance(shadowDistance));
            shadowTexelWorld = 2 * shadowRadius / quality.shadowResolution;
            c = lightView.MultiplyPoint3x4(view.position + camForward * z);
            // Snapping the box to whole texels keeps shadow edges from crawling as the camera moves.
            c.x = Mathf::Floor(c.x / shadowTexelWorld) * shadowTexelWorld;
            c.y = Mathf::Floor(c.y / shadowTexelWorld) * shadowTexelWorld;
            still.valid = false;
        }
        float zNear = c.z - shadowRadius - kShadowBackReach, zFar = c.z + shadowRadius;
        lightBox.SetMinMax({c.x - shadowRadius, c.y - shadowRadius, zNear},
                           {c.x + shadowRadius, c.y + shadowRadius, zFar});
        lightViewProjection = Matrix4x4::Ortho(c.x - shadowRadius, c.x + shadowRadius, c.y - shadowRadius,
                                               c.y + shadowRadius, zNear, zFar) *
                              lightView;
        // The corners of the view out to the shadow distance, in light space: a caster matters only
        // if its shadow, cast away from the sun, can reach them.
        float tanX = tanHalfFov * aspect;
        Vector3 right = view.rotation * Vector3::right(), up = view.rotation * Vector3::up();
        bool first = true;
        for (float d : {n, shadowDistance})
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) {
                    Vector3 p =
                        lightView.MultiplyPoint3x4(view.position + camForward * d + right * (sx * d * tanX) +
                                                   up * (sy * d * tanHalfFov));
                    if (first)
                        shadowedView.SetMinMax(p, p);
                    else
                        shadowedView.Encapsulate(p);
                    first = false;
                }
    }
    // A caster narrower than this many shadow-map texels leaves no shadow worth its draw.
    const float minCasterSize = trimShadowCasters ? kMinCasterTexels * shadowTexelWorld : 0.0f;

    // Visit the mesh renderers: cull, and note one draw item per sub-mesh.
    f.scratch.clear();
    f.opaque.clear();
    f.transparent.clear();
    f.casters.clear();
    f.stillCasters.clear();
    uint64_t stillHash = 0;
    int stillCount = 0;
    static const std::shared_ptr<Material> fallback = std::make_shared<Material>("Default");
    for (MeshRenderer* r : meshRenderers_) {
        r->visible_ = false;
        Mesh* mesh = r->mesh();
        if (!mesh || mesh->vertexCount() == 0) continue;
        Matrix4x4 m = r->transform()->localToWorldMatrix();
        Bounds wb = mesh->bounds().Transformed(m);
        bool visible = InFrustum(frustum, wb);
        float distance = Vector3::Dot(wb.center - view.position, camForward);
        const float reach =
            Vector3::Max(Vector3::Max(wb.min() - view.position, view.position - wb.max()), Vector3::zero())
                .magnitude();
        // Pixels that `size` metres cover at the nearest point of the bounds.
        auto nearPixels = [&](float size) { return size * pixelsPerMetreAtOne / Mathf::Max(reach, n); };
        if (visible && quality.detailCullPixels > 0 && (useDetailLevels || r->detailSize <= 0)) {
            // Whole objects go below detailCullPixels; details, as far versions, below lodPixels.
            if (r->detailSize > 0
                    ? nearPixels(r->detailSize) < quality.lodPixels
                    : 2.0f * wb.extents.magnitude() * pixelsPerMetreAtOne / Mathf::Max(distance, n) <
                          quality.detailCullPixels)
                visible = false;
        }
        // How far the mesh's simpler version strays, in metres of the world (its scale included).
        const float simplerStray = mesh->simpler() ? mesh->simplerDetailSize() * m.MaxAxisScale() : 0;
        // The view's mesh: the simpler one where what it leaves out is too small to see; the
        // renderer's own far mesh first, else the mesh's simpler version.
        Mesh* viewMesh = mesh;
        if (visible && useDetailLevels && quality.lodPixels > 0) {
            if (r->lodMesh && r->lodMesh->vertexCount() > 0) {
                if (nearPixels(r->lodDetailSize) < quality.lodPixels) viewMesh = r->lodMesh.get();
            } else if (Mesh* simpler = mesh->simpler(); simpler && nearPixels(simplerStray) < quality.lodPixels) {
                viewMesh = simpler;
            }
        }
        // Still: the same world matrix as at the last frames drawn.
        if (std::memcmp(m.m, r->lastMatrix_.m, sizeof m.m) == 0) {
            if (r->stillFrames_ < kStillFrames) ++r->stillFrames_;
        } else {
            r->lastMatrix_ = m;
            r->stillFrames_ = 0;
        }
        bool casts = false, castsStill = false;
        // The shadow map takes the mesh's simpler version where it strays by under half a texel: the
        // choice hangs on the quality level alone, so the cached map does not change with the view.
        Mesh* casterMesh = mesh;
        if (shadows && useDetailLevels)
            if (Mesh* simpler = mesh->simpler();
                simpler && simplerStray <= kCasterDetailTexels * shadowTexelWorld)
                casterMesh = simpler;
        if (shadows && r->castShadows) {
            Bounds lb = wb.Transformed(lightView);
            casts = lightBox.Intersects(lb) && Mathf::Max(lb.size().x, lb.size().y) >= minCasterSize;
            if (casts && cacheStaticShadows && r->stillFrames_ >= kStillFrames) {
                castsStill = true;
                // What the cached map holds: which renderers, with which meshes.
                uint64_t key = reinterpret_cast<uintptr_t>(r) * 0x9E3779B97F4A7C15ull ^
                               reinterpret_cast<uintptr_t>(casterMesh) * 0xC2B2AE3D27D4EB4Full;
                stillHash += key ^ (key >> 29);
                ++stillCount;
            } else if (casts && trimShadowCasters) {
                // A moving caster is drawn only when its shadow can fall in the view.
                casts = lb.min().x <= shadowedView.max().x && lb.max().x >= shadowedView.min().x &&
                        lb.min().y <= shadowedView.max().y && lb.max().y >= shadowedView.min().y &&
                        lb.min().z <= shadowedView.max().z;
            }
        }
        if (!visible && !casts) {
            ++stats_.culledRenderers;
            continue;
        }
        if (visible) {
            r->visible_ = true;
            ++stats_.visibleRenderers;
        } else {
            ++stats_.culledRenderers;
        }
        if (casts) ++stats_.shadowCasters;
        bool mirrored = Mirrored(m);
        const auto& materials = r->sharedMaterials();
        for (int s = 0; s < mesh->subMeshCount(); ++s) {
            Material* mat =
                s < static_cast<int>(materials.size()) && materials[s] ? materials[s].get() : fallback.get();
            uint32_t index = static_cast<uint32_t>(f.scratch.size());
            Instance inst;
            std::memcpy(inst.model, m.m, sizeof inst.model);
            Color c = mat->color();
            Color e = mat->emissionEnabled() ? mat->emissionColor() : Color::black();
            inst.color[0] = c.r, inst.color[1] = c.g, inst.color[2] = c.b, inst.color[3] = c.a;
            inst.emission[0] = e.r, inst.emission[1] = e.g, inst.emission[2] = e.b;
            inst.emission[3] = r->receiveShadows ? 1.0f : 0.0f;
            for (int axis = 0; axis < 3; ++axis) {
                float sq = m(0, axis) * m(0, axis) + m(1, axis) * m(1, axis) + m(2, axis) * m(2, axis);
                inst.normalScale[axis] = sq > 1e-12f ? 1.0f / sq : 1.0f;
            }
            inst.normalScale[3] = 0;
            f.scratch.push_back(inst);
            Texture* tex = mat->mainTexture() ? mat->mainTexture().get() : Texture::White().get();
            BatchKey key{viewMesh, s, tex, mat->glossiness(), mat->doubleSided, mirrored, mat->unlit};
            if (visible && s < viewMesh->subMeshCount())
                (mat->transparent ? f.transparent : f.opaque).push_back({key, distance, index, reach});
            if (casts && !mat->transparent) {
                BatchKey ck{casterMesh, s, nullptr, 0, mat->doubleSided, mirrored, false};
                (castsStill ? f.stillCasters : f.casters).push_back({ck, 0, index, reach});
            }
        }
    }

    // Group into batches and lay out the instance buffer in draw order.
    f.upload.clear();
    auto makeBatches = [&](std::vector<DrawItem>& items, std::vector<Batch>& out) {
        out.clear();
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (!(a.key == b.key)) return a.key < b.key;
            return a.distance < b.distance;
        });
        for (size_t i = 0; i < items.size();) {
            size_t j = i;
            Batch b{items[i].key, static_cast<uint32_t>(f.upload.size()), 0, items[i].distance,
                    items[i].reach};
            while (j < items.size() && items[j].key == items[i].key) {
                b.reach = Mathf::Min(b.reach, items[j].reach);
                f.upload.push_back(f.scratch[items[j++].instance]);
            }
            b.count = static_cast<uint32_t>(j - i);
            out.push_back(b);
            i = j;
        }
    };
    makeBatches(f.opaque, f.opaqueBatches);
    // Nearest batches first, so that the depth test rejects hidden pixels early.
    std::sort(f.opaqueBatches.begin(), f.opaqueBatches.end(),
              [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });
    makeBatches(f.casters, f.casterBatches);
    // The still casters are drawn again only when the box moved or what they are changed.
    bool redrawStill = shadows && cacheStaticShadows &&
                       !(keepStill && still.valid && still.hash == stillHash && still.count == stillCount);
    if (redrawStill) makeBatches(f.stillCasters, f.stillBatches);
    f.transparentDraws.clear();
    std::sort(f.transparent.begin(), f.transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    for (auto& item : f.transparent) {
        f.transparentDraws.push_back(
            {item.key, static_cast<uint32_t>(f.upload.size()), 1, item.distance, item.reach});
        f.upload.push_back(f.scratch[item.instance]);
    }
    g.Upload(g.instanceVbo, g.instanceCapacity, f.upload.data(), f.upload.size() * sizeof(Instance));

    auto drawBatch = [&](const Batch& b) {
        if (!b.key.mesh->BindForDraw()) return;
        Mesh::GpuRange range = b.key.mesh->gpuRange(b.key.subMesh);
        if (range.indexCount == 0) return;
        g.BindInstances(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(range.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<size_t>(range.firstIndex) * 4),
                                static_cast<GLsizei>(b.count));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(range.indexCount / 3 * b.count);
    };
    auto setFaces = [](bool doubleSided, bool mirrored) {
        if (doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        // Triangles are clockwise from the front; a mirroring transform turns them around.
        glFrontFace(mirrored ? GL_CCW : GL_CW);
    };

    // Shadow map.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glCullFace(GL_BACK);
    if (!shadows && !g.shadowTex) g.EnsureShadowMap(16);
    if (shadows) {
        g.EnsureShadowMap(quality.shadowResolution);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        int before = stats_.drawCalls;
        auto drawCasters = [&](GLuint fbo, const std::vector<Batch>& batches) {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glViewport(0, 0, g.shadowSize, g.shadowSize);
            glUseProgram(g.depth);
            SetUniform(g.depth, "u_viewProjection", lightViewProjection);
            for (auto& b : batches) {
                setFaces(b.key.doubleSided, b.key.mirrored);
                drawBatch(b);
            }
        };
        if (cacheStaticShadows) {
            g.EnsureStillMap(quality.shadowResolution);
            if (redrawStill) {
                glBindFramebuffer(GL_FRAMEBUFFER, g.stillFbo);
                glViewport(0, 0, g.stillSize, g.stillSize);
                glClear(GL_DEPTH_BUFFER_BIT);
                drawCasters(g.stillFbo, f.stillBatches);
                still.valid = true;
                still.hash = stillHash;
                still.count = stillCount;
                stats_.staticShadowRedrawn = true;
            }
            // This frame's map: the still casters' depths, then what moves on top.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, g.stillFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.shadowFbo);
            glBlitFramebuffer(0, 0, g.stillSize, g.stillSize, 0, 0, g.shadowSize, g.shadowSize,
                              GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            drawCasters(g.shadowFbo, f.casterBatches);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
            glViewport(0, 0, g.shadowSize, g.shadowSize);
            glClear(GL_DEPTH_BUFFER_BIT);
            drawCasters(g.shadowFbo, f.casterBatches);
        }
        stats_.shadowDrawCalls = stats_.drawCalls - before;
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Main view.
    GLuint target = g.EnsureMsaa(width, height, quality.antiAliasing);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    const RenderSettings& rs = settings;
    bool skyDome = camera.clearFlags == CameraClearFlags::Skybox && rs.skyMode == SkyMode::Gradient;
    Color clear =
        camera.clearFlags == CameraClearFlags::SolidColor ? camera.backgroundColor : rs.skyHorizonColor;
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    Vector3 sunDirection =
        sunLight ? -(sunLight->transform()->rotation() * Vector3::forward()) : Vector3::up();
    Color sunColor = sunLight ? sunLight->color * sunLight->intensity : Color::black();
    const int fogMode = !rs.fog                              ? 0
                        : rs.fogMode == FogMode::Linear      ? 1
                        : rs.fogMode == FogMode::Exponential ? 2
                                                             : 3;
    // Soft shadows take four filtered looks at the map, or one where the level asks to save the time.
    const int shadowMode = !shadows                                  ? 0
                           : sunLight->shadows == LightShadows::Hard ? 1
                           : quality.softShadowTaps >= 4             ? 2
                                                                     : 3;

    // Point and spot lights: the ones whose reach comes nearest the camera.
    float localPosition[4 * Light::kMaxLocalLights] = {}, localDirection[4 * Light::kMaxLocalLights] = {},
                            localColour[4 * Light::kMaxLocalLights] = {};
    int localCount = 0;
    {
        std::vector<std::pair<float, Light*>> local;
        const bool dark = !sunLight || sunLight->intensity < Light::kDarkSunIntensity;
        for (Light* l : lights_) {
            if (l->type == LightType::Directional || !l->isActiveAndEnabled() || l->range <= 0 ||
                l->intensity <= 0 || (l->onlyInTheDark && !dark))
                continue;
            float gap = (l->transform()->position() - view.position).magnitude() - l->range;
            local.push_back({gap, l});
        }
        std::sort(local.begin(), local.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (local.size() > static_cast<size_t>(Light::kMaxLocalLights)) local.resize(Light::kMaxLocalLights);
        for (size_t i = 0; i < local.size(); ++i) {
            const Light* l = local[i].second;
            Vector3 p = l->transform()->position(), d = l->transform()->rotation() * Vector3::forward();
            Color c = l->color * l->intensity;
            const bool spot = l->type == LightType::Spot;
            float outer = Mathf::Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad;
            float inner = Mathf::Clamp(l->innerSpotAngle, 0.0f, l->spotAngle) * 0.5f * Mathf::Deg2Rad;
            float cosOuter = spot ? std::cos(outer) : -2.0f, cosInner = spot ? std::cos(inner) : -1.0f;
            if (spot && cosInner - cosOuter < 1e-3f) cosInner = cosOuter + 1e-3f;
            float* pp = localPosition + 4 * i;
            float* dd = localDirection + 4 * i;
            float* cc = localColour + 4 * i;
            pp[0] = p.x, pp[1] = p.y, pp[2] = p.z, pp[3] = l->range;
            dd[0] = d.x, dd[1] = d.y, dd[2] = d.z, dd[3] = cosOuter;
            cc[0] = c.r, cc[1] = c.g, cc[2] = c.b, cc[3] = cosInner;
        }
        localCount = static_cast<int>(local.size());
        stats_.localLights = localCount;
    }
    Matrix4x4 toTexture = Matrix4x4::Translate({0.5f, 0.5f, 0.5f}) * Matrix4x4::Scale({0.5f, 0.5f, 0.5f});
    auto prepareLit = [&](GLuint p) {
        SetUniform(p, "u_viewProjection", view.viewProjection);
        SetUniform(p, "u_cameraPosition", view.position);
        SetUniform(p, "u_sunDirection", sunDirection);
        SetUniform(p, "u_sunColor", sunColor);
        SetUniform(p, "u_ambientSky", rs.ambientSkyColor * rs.ambientIntensity);
        SetUniform(p, "u_ambientGround", rs.ambientGroundColor * rs.ambientIntensity);
        SetUniform4(p, "u_fogColor", rs.fogColor.r, rs.fogColor.g, rs.fogColor.b, 1);
        SetUniform4(p, "u_fog", 0, rs.fogStartDistance, rs.fogEndDistance, rs.fogDensity);
        SetUniformInt(p, "u_localCount", localCount);
        glUniform4fv(glGetUniformLocation(p, "u_localPosition"), Light::kMaxLocalLights, localPosition);
        glUniform4fv(glGetUniformLocation(p, "u_localDirection"), Light::kMaxLocalLights, localDirection);
        glUniform4fv(glGetUniformLocation(p, "u_localColor"), Light::kMaxLocalLights, localColour);
        if (shadows) {
            SetUniform(p, "u_lightViewProjection", toTexture * lightViewProjection);
            SetUniform(p, "u_shadowStrength", Mathf::Clamp01(sunLight->shadowStrength));
            SetUniform(p, "u_shadowTexel", 1.0f / g.shadowSize);
            SetUniform(p, "u_shadowNormalOffset", sunLight->shadowNormalBias * shadowTexelWorld * 1.4f);
            SetUniform(p, "u_shadowDepthBias", sunLight->shadowBias / (2 * shadowRadius + kShadowBackReach));
            SetUniform(p, "u_shadowDistance", shadowDistance);
        }
    };
    // Each lit program gets this frame's uniforms when a draw first takes it.
    f.preparedPrograms.clear();
    const Texture* white = Texture::White().get();
    // The shadow sampler always has a depth texture behind it, even with shadows off.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    if (shadows) {
        GLint filter = shadowMode == 1 ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    glActiveTexture(GL_TEXTURE0);
    Texture* boundTexture = nullptr;
    GLuint boundProgram = 0;
    float boundGloss = -1;
    // The program of a draw: only what it uses. Draws that lie wholly beyond the shadow distance
    // take a form without shadows; unlit ones one without light at all.
    auto litProgram = [&](const BatchKey& k, float reach) {
        const bool textured = k.texture != white;
        int form = (textured ? kLitTextured : 0) | (k.unlit ? kLitUnlit : 0);
        int shadowed = 0;
        if (!k.unlit) {
            if (localCount > 0) form |= kLitLocalLights;
            if (k.doubleSided) form |= kLitTwoSided;
            if (reach < shadowDistance) shadowed = shadowMode;
        }
        GLuint p = g.Lit(shadowed, fogMode, form);
        if (!p && shadowed) p = g.Lit(0, fogMode, form);
        return p;
    };
    auto bindLook = [&](const Batch& b) {
        const BatchKey& k = b.key;
        GLuint program = litProgram(k, b.reach);
        if (!program) return false;
        if (program != boundProgram) {
            glUseProgram(boundProgram = program);
            if (std::find(f.preparedPrograms.begin(), f.preparedPrograms.end(), program) ==
                f.preparedPrograms.end()) {
                prepareLit(program);
                f.preparedPrograms.push_back(program);
            }
            boundGloss = -1;
        }
        if (k.texture != white && k.texture != boundTexture) {
            glActiveTexture(GL_TEXTURE0);
            k.texture->glTexture();
            boundTexture = k.texture;
        }
        if (!k.unlit && k.glossiness != boundGloss) SetUniform(program, "u_glossiness", boundGloss = k.glossiness);
        setFaces(k.doubleSided, k.mirrored);
        return true;
    };
    const int flushEvery =
        flushTriangles >= 0 ? flushTriangles : g.threadedSoftware ? kFlushTriangles : 0;
    int unflushed = 0;
    for (auto& b : f.opaqueBatches) {
        const int before = stats_.triangles;
        if (bindLook(b)) drawBatch(b);
        unflushed += stats_.triangles - before;
        if (flushEvery > 0 && unflushed >= flushEvery) {
            glFlush();
            unflushed = 0;
        }
    }

    // Sky: only where nothing was drawn (at the far plane, depth test less-or-equal).
    if (skyDome) {
        glUseProgram(g.sky);
        Matrix4x4 rotationOnly = Matrix4x4::Rotate(Quaternion::Inverse(view.rotation));
        SetUniform(g.sky, "u_inverseViewProjection", (view.projection * rotationOnly).inverse());
        SetUniform(g.sky, "u_top", rs.skyTopColor);
        SetUniform(g.sky, "u_horizon", rs.skyHorizonColor);
        SetUniform(g.sky, "u_ground", rs.skyGroundColor);
        SetUniform(g.sky, "u_sunDirection", sunDirection);
        SetUniform(g.sky, "u_sunColor", sunColor);
        SetUniformInt(g.sky, "u_sunDisc", rs.sunDisc && sunLight ? 1 : 0);
        SetUniform4(g.sky, "u_fogColor", rs.fogColor.r, rs.fogColor.g, rs.fogColor.b, 1);
        SetUniform(g.sky, "u_fogOnSky", rs.fog ? 1.0f : 0.0f);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glBindVertexArray(g.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        glDepthMask(GL_TRUE);
    }

    // Blended meshes, far to near.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    boundProgram = 0;  // the sky's program is in use
    for (auto& b : f.transparentDraws)
        if (bindLook(b)) drawBatch(b);

    // Quads: text, sprites, particles.
    f.quads.Clear();
    for (QuadSource* q : quadSources_)
        if (InFrustum(frustum, q->quadBounds())) q->SubmitQuads(f.quads, view);
    const auto& groups = f.quads.groups();
    if (!groups.empty()) {
        f.quadOrder.resize(groups.size());
        for (uint32_t i = 0; i < groups.size(); ++i) f.quadOrder[i] = i;
        std::stable_sort(f.quadOrder.begin(), f.quadOrder.end(),
                         [&](uint32_t a, uint32_t b) { return groups[a].distance > groups[b].distance; });
        f.quadVertices.clear();
        struct QuadDraw {
            Texture* texture;
            QuadBlend blend;
            uint32_t firstVertex, vertexCount;
        };
        std::vector<QuadDraw> draws;
        for (uint32_t gi : f.quadOrder) {
            const auto& grp = groups[gi];
            if (grp.vertexCount == 0) continue;
            Texture* tex = grp.texture ? grp.texture : Texture::White().get();
            uint32_t first = static_cast<uint32_t>(f.quadVertices.size());
            f.quadVertices.insert(f.quadVertices.end(), f.quads.vertices().begin() + grp.firstVertex,
                                  f.quads.vertices().begin() + grp.firstVertex + grp.vertexCount);
            if (!draws.empty() && draws.back().texture == tex && draws.back().blend == grp.blend &&
                (draws.back().vertexCount + grp.vertexCount) / 4 <= static_cast<uint32_t>(kMaxQuadsPerDraw))
                draws.back().vertexCount += grp.vertexCount;
            else
                draws.push_back({tex, grp.blend, first, grp.vertexCount});
        }
        stats_.quads = static_cast<int>(f.quadVertices.size() / 4);
        g.Upload(g.quadVbo, g.quadCapacity, f.quadVertices.data(),
                 f.quadVertices.size() * sizeof(QuadVertex));
        glUseProgram(g.quad);
        SetUniform(g.quad, "u_viewProjection", view.viewProjection);
        SetUniform(g.quad, "u_cameraPosition", view.position);
        SetUniform4(g.quad, "u_fogColor", rs.fogColor.r, rs.fogColor.g, rs.fogColor.b, 1);
        SetUniform4(g.quad, "u_fog", fogMode, rs.fogStartDistance, rs.fogEndDistance, rs.fogDensity);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(g.quadVao);
        glActiveTexture(GL_TEXTURE0);
        for (auto& d : draws) {
            d.texture->glTexture();
            if (d.blend == QuadBlend::Additive)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // The shared index list addresses vertices from 0: start each draw at its own vertices.
            glVertexAttribPointer(
                0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                reinterpret_cast<void*>(d.firstVertex * sizeof(QuadVertex) + offsetof(QuadVertex, position)));
            glVertexAttribPointer(
                2, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                reinterpret_cast<void*>(d.firstVertex * sizeof(QuadVertex) + offsetof(QuadVertex, uv)));
            glVertexAttribPointer(
                3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                reinterpret_cast<void*>(d.firstVertex * sizeof(QuadVertex) + offsetof(QuadVertex, color)));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.vertexCount / 4 * 6), GL_UNSIGNED_INT,
                           nullptr);
            ++stats_.drawCalls;
            stats_.triangles += static_cast<int>(d.vertexCount / 2);
        }
    }

    // The rest of the frame (the interface) is prepared while the scene is rasterised.
    if (flushEvery > 0) glFlush();
    // Leave the state the interface and the window expect.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    if (target) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace engine

/*
 * Lets a test draw with the real renderer and judge the result as numbers. A test opens the
 * window, places objects with the helper methods, and calls Capture, which passes one frame
 * through a temporary PNG into an Image. Sample and SampleWorld then read a colour from it, and
 * Compare measures it against another picture. OpenWindow has to run before Capture, which uses
 * the window pointer it sets. Quality level and shadow switch are static and outlive the engine,
 * so the fixture saves them on construction and restores them in TearDown.
 */
#pragma once
// Shared by the render tests: an engine with an open window (SDL's offscreen driver when there is
// no display), frames rendered on demand and read back as pixels, and the reference scene.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Window.h"

namespace rendertest {

using namespace engine;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows from the top
    // Three bytes per pixel with no padding: in a picture 480 wide, pixel (2, 1) starts at byte (1
    // * 480 + 2) * 3 = 1446. The position is not checked, so callers must keep it inside the
    // picture.
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    bool empty() const { return rgb.empty(); }
};

// Returns an empty Image when the file cannot be read, so callers test empty().
inline Image LoadPng(const std::string& path) {
    Image img;
    int channels = 0;
    // The last argument makes stb deliver RGB whatever the file holds; channels receives the
    // file's own count, which is why the copy below uses 3 instead.
    unsigned char* data = stbi_load(path.c_str(), &img.width, &img.height, &channels, 3);
    if (!data) return {};
    img.rgb.assign(data, data + static_cast<size_t>(img.width) * img.height * 3);
    // The buffer belongs to stb and is released by its own function, after the pixels are copied.
    stbi_image_free(data);
    return img;
}

inline bool SavePng(const std::string& path, const Image& img) {
    return stbi_write_png(path.c_str(), img.width, img.height, 3, img.rgb.data(), img.width * 3) != 0;
}

// Average of the pixels in a square of `radius` around (x, y), rows from the top; 0..1 per channel.
inline Color Sample(const Image& img, int x, int y, int radius = 1) {
    float r = 0, g = 0, b = 0;
    // Counts the pixels that really lie inside the picture: a square of radius 1 has nine, but at
    // the corner (0, 0) just four are averaged. Radius 0 reads a single pixel.
    int n = 0;
    for (int yy = y - radius; yy <= y + radius; ++yy)
        for (int xx = x - radius; xx <= x + radius; ++xx) {
            if (xx < 0 || yy < 0 || xx >= img.width || yy >= img.height) continue;
            const uint8_t* p = img.at(xx, yy);
            r += p[0], g += p[1], b += p[2];
            ++n;
        }
    // A square wholly outside gives zero alpha instead of a division by zero; a real sample has
    // alpha 1.
    if (!n) return Color(0, 0, 0, 0);
    return Color(r / n / 255.0f, g / n / 255.0f, b / n / 255.0f, 1);
}

// The Rec. 709 weights, which add up to 1, so white gives 1. They are applied to the stored values
// as they are, with no conversion to linear light.
inline float Luminance(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

inline std::string SourceDir() {
    return MOTO_SOURCE_DIR;
}
inline std::string BinDir() {
    return MOTO_BIN_DIR;
}

inline std::string TempPath(const std::string& name) {
    // The process id keeps test processes running side by side from overwriting each other's
    // pictures.
    return (std::filesystem::temp_directory_path() /
            ("moto-render-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// Mean absolute difference per channel (0..255), and the share of pixels off by more than 48.
struct Difference {
    // The defaults stand for a total mismatch, so comparing pictures of different sizes, or empty
    // ones, fails any sensible limit.
    double mean = 1e9;
    double badShare = 1;
};
inline Difference Compare(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.empty()) return {};
    double sum = 0;
    size_t bad = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c]));
            sum += d;
            // A pixel is judged by its worst channel. In a picture of two pixels, one off by (60,
            // 0, 0) gives a mean of 60 / 6 = 10 and a bad share of 1 / 2; a difference of exactly
            // 48 is not bad.
            worst = std::max(worst, d);
        }
        bad += worst > 48;
    }
    return {sum / a.rgb.size(), static_cast<double>(bad) / (a.rgb.size() / 3)};
}

// An engine with a window. A test that cannot get a GL context fails here, loudly: the offscreen
// driver must work on machines with no display.
struct RenderTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    Window* window = nullptr;
    // Read while the fixture is being built, before the test body can change it.
    int savedQuality = QualitySettings::GetQualityLevel();
    bool savedShadows = QualitySettings::shadows();

    void OpenWindow(int width, int height, bool gles = false) {
        window = &engine.module<Window>();
        WindowOptions o;
        o.preferGles = gles;
        o.width = width;
        o.height = height;
        o.title = "render test";
        o.vsync = false;
        o.resizable = false;
        ASSERT_TRUE(window->Open(o)) << "no GL context: the renderer cannot be tested on this machine";
        // Tests sample fixed pixel positions, so a window of another size than the one asked for
        // would make them read the wrong place.
        ASSERT_EQ(window->width(), width);
        ASSERT_EQ(window->height(), height);
    }
    void TearDown() override {
        QualitySettings::SetQualityLevel(savedQuality);
        QualitySettings::setShadows(savedShadows);
    }
    // Numbers the kept pictures, so several captures in one test do not replace each other.
    int captures_ = 0;
    SceneRenderer& renderer() { return engine.module<SceneRenderer>(); }

    // Renders one frame and returns it as the window's screenshot would save it.
    // The pixel a world point lands on, rows from the top as in captured images.
    Color SampleWorld(const Image& img, Camera* camera, Vector3 world, int radius = 1) {
        // The point must be in front of the camera; its depth is not looked at here.
        Vector3 p = camera->WorldToScreenPoint(world);
        // Screen points count up from the bottom and image rows count down from the top: in a
        // picture 120 high, y = 0 becomes row 119.
        return Sample(img, static_cast<int>(p.x), img.height - 1 - static_cast<int>(p.y), radius);
    }

    Image Capture(const std::string& name = "frame.png") {
        std::string path = TempPath(name);
        // The request has to come before the frame that fulfils it. Each capture therefore also
        // moves the engine on by 1/60 s.
        window->RequestScreenshot(path);
        engine.Frame(1.0f / 60.0f);
        Image img = LoadPng(path);
        // With this variable set, a copy stays behind under the test's name; the working file is
        // removed either way.
        if (std::getenv("MOTO_KEEP_CAPTURES")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            SavePng(TempPath(std::string(info->name()) + "-" + std::to_string(captures_++) + ".png"), img);
        }
        std::filesystem::remove(path);
        return img;
    }

    // The object has no parent, so position and angles are in world space. Mesh and material go in
    // as shared ones, so objects given the same pointers share them.
    GameObject* Shape(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                      Vector3 position, Vector3 euler = {}, Vector3 scale = Vector3::one()) {
        GameObject* go = GameObject::Create(name);
        go->transform()->setPosition(position);
        go->transform()->setEulerAngles(euler);
        go->transform()->setLocalScale(scale);
        go->AddComponent<MeshFilter>()->setSharedMesh(std::move(mesh));
        go->AddComponent<MeshRenderer>()->setSharedMaterial(std::move(material));
        return go;
    }
    static std::shared_ptr<Material> Paint(const std::string& name, Color c) {
        auto m = std::make_shared<Material>(name);
        m->setColor(c);
        return m;
    }
    Camera* MakeCamera(Vector3 position, Vector3 lookAt, const std::string& tag = "MainCamera") {
        GameObject* go = GameObject::Create("Camera");
        go->tag = tag;
        go->transform()->setPosition(position);
        // The direction depends on where the camera stands, so the position is set first.
        go->transform()->LookAt(lookAt);
        return go->AddComponent<Camera>();
    }
    Light* MakeSun(Vector3 euler, LightShadows shadows = LightShadows::Soft) {
        GameObject* go = GameObject::Create("Sun");
        go->transform()->setEulerAngles(euler);
        Light* l = go->AddComponent<Light>();
        l->shadows = shadows;
        return l;
    }

    // Primitives on a ground plane under a low sun, a lamp whose emission is on, and a label
    // with Portuguese text; what the reference image shows.
    struct ReferenceScene {
        Camera* camera;
        Light* sun;
        MeshRenderer* lamp;
        TextMesh* label;
    };
    ReferenceScene BuildReferenceScene() {
        ReferenceScene s{};
        s.camera = MakeCamera({0, 3.2f, -7.5f}, {0, 0.9f, 0});
        s.camera->fieldOfView = 50;
        s.sun = MakeSun({40, -35, 0});
        RenderSettings& rs = renderer().settings;
        rs.fog = true;
        rs.fogStartDistance = 30;
        rs.fogEndDistance = 180;
        // The ground reaches 200 m from the origin, past the end of the fog at 180 m, so its edge
        // is not seen as a hard line.
        Shape("Ground", Primitives::Plane(400, 400), Paint("Ground", {0.55f, 0.62f, 0.45f}), {0, 0, 0});
        // Upright shapes are placed at half their height to stand on the ground: this 1 m box at
        // 0.5, the ball of radius 0.6 at 0.6, the 1.6 m post at 0.8.
        Shape("Box", Primitives::Box(), Paint("Red", {0.85f, 0.2f, 0.15f}), {-2.6f, 0.5f, 0.5f}, {0, 25, 0});
        Shape("Ball", Primitives::Sphere(0.6f, 32), Paint("Blue", {0.2f, 0.4f, 0.9f}), {-1.0f, 0.6f, -1.2f});
        Shape("Post", Primitives::Cylinder(0.35f, 1.6f, 24), Paint("Yellow", {0.95f, 0.8f, 0.2f}),
              {0.6f, 0.8f, 1.2f});
        Shape("Pill", Primitives::Capsule(0.3f, 1.4f, 24), Paint("White", {0.9f, 0.9f, 0.9f}),
              {2.6f, 0.7f, 0.4f}, {0, 0, 20});
        Shape("Crate", Primitives::RoundedBox({1.2f, 0.6f, 0.8f}, 0.15f, 4),
              Paint("Teal", {0.2f, 0.7f, 0.65f}), {1.4f, 0.3f, -1.4f}, {0, -15, 0});
        Shape("Tyre", Primitives::Torus(0.45f, 0.15f, 32, 12), Paint("Dark", {0.15f, 0.15f, 0.17f}),
              {-0.4f, 0.6f, 2.4f}, {0, 50, 90});
        auto lampMaterial = Paint("Lamp", {0.3f, 0.1f, 0.0f});
        lampMaterial->SetColor("_EmissionColor", {255, 150, 0, 1});
        lampMaterial->EnableKeyword("_EMISSION");
        // The post ends at 1.6 m and the lamp has a radius of 0.3, so a centre at 1.9 rests it on
        // top.
        s.lamp = Shape("Lamp", Primitives::Sphere(0.3f, 24), lampMaterial, {0.6f, 1.9f, 1.2f})
                     ->GetComponent<MeshRenderer>();
        GameObject* label = GameObject::Create("Label");
        label->transform()->setPosition({0, 2.7f, 0.6f});
        s.label = label->AddComponent<TextMesh>();
        // The accented letters make the picture depend on glyphs beyond plain ASCII.
        s.label->setText("Ligação: ção R$ 12,35");
        s.label->characterSize = 0.45f;
        // The label turns to the camera, so it needs no rotation of its own.
        s.label->billboard = true;
        s.label->color = {0.1f, 0.1f, 0.12f, 1};
        return s;
    }
};

}  // namespace rendertest

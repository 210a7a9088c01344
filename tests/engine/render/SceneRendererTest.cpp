// What the scene renderer draws, checked on pixels of rendered frames and on its frame counters.
#include "RenderFixture.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/StaticBatching.h"

using namespace rendertest;

namespace {

// A slab hanging 2 m over the ground under a sun straight overhead: its shadow covers the origin.
struct ShadowScene {
    Camera* camera;
    Light* sun;
    MeshRenderer* slab;
};

}  // namespace

class ShadowTest : public RenderTest {
protected:
    ShadowScene Build() {
        OpenWindow(160, 120);
        ShadowScene s;
        s.camera = MakeCamera({0, 6, -8}, {0, 0, 0});
        s.sun = MakeSun({90, 0, 0});
        Shape("Ground", Primitives::Plane(40, 40), Paint("Ground", {0.8f, 0.8f, 0.8f}), {0, 0, 0});
        // The slab does not hide the point sampled below it: the line from the camera at (0, 6,
        // -8) to the origin passes the height of 2 m at z = -2.7, while the slab starts at z = -1.
        s.slab = Shape("Slab", Primitives::Box({2, 0.2f, 2}), Paint("Slab", {0.5f, 0.5f, 0.5f}), {0, 2, 0})
                     ->GetComponent<MeshRenderer>();
        return s;
    }
    // Brightness under the slab over brightness of open ground.
    float ShadowRatio(const ShadowScene& s) {
        Image img = Capture();
        float under = Luminance(SampleWorld(img, s.camera, {0, 0, 0}, 2));
        // Four metres to the side is well clear of the slab, which ends at x = 1, and on the same
        // ground material. Dividing by this value makes 1 mean no shadow, whatever the overall
        // brightness.
        float open = Luminance(SampleWorld(img, s.camera, {4, 0, 0}, 2));
        return under / open;
    }
};

TEST_F(ShadowTest, SoftAndHardShadowsDarkenWhatIsUnderACaster) {
    auto s = Build();
    EXPECT_LT(ShadowRatio(s), 0.7f);
    // Changed on a light that has already been drawn with; the capture inside ShadowRatio renders
    // a new frame with it.
    s.sun->shadows = LightShadows::Hard;
    EXPECT_LT(ShadowRatio(s), 0.7f);
}

TEST_F(ShadowTest, ShadowsGoAwayWhenSwitchedOffAnywhere) {
    auto s = Build();
    ASSERT_LT(ShadowRatio(s), 0.7f);
    // Each switch on its own removes the shadow; switching back brings it again.
    QualitySettings::setShadows(false);
    EXPECT_NEAR(ShadowRatio(s), 1.0f, 0.05f);
    // The counters describe the frame just captured: with shadows switched off the shadow pass is
    // skipped, not merely left unused.
    EXPECT_EQ(renderer().stats().shadowDrawCalls, 0);
    QualitySettings::setShadows(true);
    s.sun->shadows = LightShadows::None;
    EXPECT_NEAR(ShadowRatio(s), 1.0f, 0.05f);
    s.sun->shadows = LightShadows::Soft;
    s.slab->castShadows = false;
    EXPECT_NEAR(ShadowRatio(s), 1.0f, 0.05f);
    s.slab->castShadows = true;
    // With the switches back on the shadow returns, so the bright results above came from the
    // switches and not from a scene that had lost its shadow.
    EXPECT_LT(ShadowRatio(s), 0.7f);
}

TEST_F(ShadowTest, EveryQualityLevelDrawsShadows) {
    auto s = Build();
    for (int level = 0; level < 3; ++level) {
        // The levels differ in shadow resolution, so the renderer has to follow the change between
        // two frames of a window that is already open.
        QualitySettings::SetQualityLevel(level);
        EXPECT_LT(ShadowRatio(s), 0.7f) << "level " << level;
    }
}

TEST_F(ShadowTest, ATwoSidedSurfaceSeenFromBehindIsShadowedOnlyWhereACasterIs) {
    // Ground turned upside down: the side seen is its back, lit through its flipped normal. A
    // lookup pushed along the front normal would sink into the surface and shadow it everywhere.
    OpenWindow(160, 120);
    ShadowScene s;
    s.camera = MakeCamera({0, 6, -8}, {0, 0, 0});
    s.sun = MakeSun({90, 0, 0});
    auto twoSided = Paint("Ground", {0.8f, 0.8f, 0.8f});
    twoSided->doubleSided = true;
    Shape("Ground", Primitives::Plane(40, 40), twoSided, {0, 0, 0}, {180, 0, 0});
    s.slab = Shape("Slab", Primitives::Box({2, 0.2f, 2}), Paint("Slab", {0.5f, 0.5f, 0.5f}), {0, 2, 0})
                 ->GetComponent<MeshRenderer>();
    for (int level = 0; level < 3; ++level) {
        QualitySettings::SetQualityLevel(level);
        QualitySettings::setShadows(false);
        float unshadowed = Luminance(SampleWorld(Capture(), s.camera, {4, 0, 0}, 2));
        QualitySettings::setShadows(true);
        Image img = Capture();
        EXPECT_NEAR(Luminance(SampleWorld(img, s.camera, {4, 0, 0}, 2)) / unshadowed, 1.0f, 0.05f)
            << "level " << level;
        EXPECT_LT(ShadowRatio(s), 0.7f) << "level " << level;
    }
}

TEST_F(ShadowTest, CastersTakeTheirSimplerMeshWhereItStraysByUnderHalfATexel) {
    auto s = Build();
    // A rounded slab whose rounding is far under a shadow texel at every level.
    auto rounded = Primitives::RoundedBox({2, 0.2f, 2}, 0.01f, 4);
    ASSERT_NE(rounded->simpler(), nullptr);
    s.slab->GetComponent<MeshFilter>()->setSharedMesh(rounded);
    const int full = rounded->triangleCount(), simpler = rounded->simpler()->triangleCount();
    // A small rounded knob blown up twenty times: its rounding strays 0.3 m in the world, which
    // shows at every level, so it keeps its full mesh in the view and in the shadow map.
    Shape("Knob", Primitives::RoundedBox({0.1f, 0.1f, 0.1f}, 0.02f, 4), Paint("Knob", {0.5f, 0.5f, 0.5f}),
          {-5, 1, 3}, {}, {20, 20, 20});
    for (int level = 0; level < 3; ++level) {
        QualitySettings::SetQualityLevel(level);
        renderer().useDetailLevels = false;
        engine.Frame(1.0f / 60.0f);
        const int allFull = renderer().stats().triangles;
        renderer().useDetailLevels = true;
        engine.Frame(1.0f / 60.0f);
        // Both the view (under a tenth of a pixel here) and the shadow map drop the rounding.
        EXPECT_EQ(allFull - renderer().stats().triangles, 2 * (full - simpler)) << "level " << level;
        EXPECT_LT(ShadowRatio(s), 0.7f) << "level " << level;
    }
}

TEST_F(ShadowTest, StillCastersAreDrawnOnceAndAgainOnlyWhenSomethingChanges) {
    auto s = Build();
    QualitySettings::SetQualityLevel(1);
    Image uncached;
    {
        renderer().cacheStaticShadows = false;
        uncached = Capture();
        renderer().cacheStaticShadows = true;
    }
    for (int i = 0; i < 12; ++i) engine.Frame(1.0f / 60.0f);  // the slab has kept still
    auto redrawn = [&] {
        engine.Frame(1.0f / 60.0f);
        return renderer().stats().staticShadowRedrawn;
    };
    EXPECT_FALSE(redrawn());
    // The cached map gives the same picture as drawing every caster each frame.
    Image cached = Capture();
    EXPECT_FALSE(renderer().stats().staticShadowRedrawn);
    EXPECT_LT(Compare(cached, uncached).mean, 1.5);
    EXPECT_LT(ShadowRatio(s), 0.7f);

    // A caster that moves leaves the cached map at once and its shadow follows it.
    s.slab->transform()->setPosition({4, 2, 0});
    EXPECT_TRUE(redrawn());
    Image img = Capture();
    EXPECT_LT(Luminance(SampleWorld(img, s.camera, {4, 0, 0}, 2)) /
                  Luminance(SampleWorld(img, s.camera, {0, 0, 0}, 2)),
              0.7f);
    // Turning the view keeps the map; moving it further than the margin draws it again.
    for (int i = 0; i < 12; ++i) engine.Frame(1.0f / 60.0f);
    s.camera->transform()->LookAt({2, 0, 2});
    EXPECT_FALSE(redrawn());
    s.camera->transform()->setPosition({0, 6, -30});
    EXPECT_TRUE(redrawn());
    EXPECT_FALSE(redrawn());
    // Switching a still caster's shadow off takes it out.
    s.slab->castShadows = false;
    EXPECT_TRUE(redrawn());
}

TEST_F(RenderTest, EmissionShowsItsColourOnlyWhileTheKeywordIsOn) {
    OpenWindow(96, 96);
    Camera* cam = MakeCamera({0, 0, -3}, {0, 0, 0});
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    // A black base colour adds nothing of its own, so any brightness in the middle of the picture
    // comes from emission.
    auto m = Paint("Lamp", Color::black());
    m->SetColor("_EmissionColor", {255, 150, 0, 1});
    Shape("Lamp", Primitives::Sphere(1.0f), m, {0, 0, 0});
    // No light at all: only emission can make the lamp bright.
    Image dark = Capture();
    EXPECT_LT(Luminance(Sample(dark, 48, 48, 3)), 0.05f);
    m->EnableKeyword("_EMISSION");
    Color lit = Sample(Capture(), 48, 48, 3);
    // Past 1 the colour keeps its hue: (255, 150, 0) shows as full orange.
    EXPECT_NEAR(lit.r, 1.0f, 0.02f);
    // Dividing by the largest component gives (1, 150 / 255, 0), with green about 0.59. Cutting
    // each channel off at 1 would give green 1 and turn the lamp yellow.
    EXPECT_NEAR(lit.g, 150.0f / 255.0f, 0.03f);
    EXPECT_NEAR(lit.b, 0.0f, 0.02f);
    // The same material is changed while its keyword is on, and the next frame must show the new
    // colour.
    m->SetColor("_EmissionColor", {1, 0, 0, 1});
    Color red = Sample(Capture(), 48, 48, 3);
    EXPECT_GT(red.r, 0.95f);
    EXPECT_LT(red.g, 0.05f);
    m->DisableKeyword("_EMISSION");
    EXPECT_LT(Luminance(Sample(Capture(), 48, 48, 3)), 0.05f);
}

TEST_F(RenderTest, PaintingOneRendererLeavesOthersWithTheSameMaterialAlone) {
    OpenWindow(160, 80);
    Camera* cam = MakeCamera({0, 0, -6}, {0, 0, 0});
    cam->clearFlags = CameraClearFlags::SolidColor;
    auto shared = Paint("Paint", Color::white());
    // Without lighting the pixels show the paint itself, so the scene needs no light and the
    // limits can be tight.
    shared->unlit = true;
    auto* left = Shape("Left", Primitives::Box(), shared, {-1.5f, 0, 0})->GetComponent<MeshRenderer>();
    Shape("Right", Primitives::Box(), shared, {1.5f, 0, 0});
    // material() gives the left box its own copy before the colour changes, so the right box and
    // the shared asset stay white.
    left->material()->setColor(Color::red());
    Image img = Capture();
    // The boxes are 1 m wide, so z = -0.5 is the face turned to the camera at z = -6.
    Color l = SampleWorld(img, cam, {-1.5f, 0, -0.5f}, 2), r = SampleWorld(img, cam, {1.5f, 0, -0.5f}, 2);
    EXPECT_GT(l.r, 0.95f);
    EXPECT_LT(l.g, 0.05f);
    EXPECT_GT(r.g, 0.95f) << "the other box changed colour too";
    EXPECT_EQ(shared->color(), Color::white());
}

TEST_F(RenderTest, TheEnabledCameraWithTheHighestDepthDrawsToTheScreen) {
    OpenWindow(64, 64);
    auto red = Paint("Red", Color::red()), blue = Paint("Blue", Color::blue());
    red->unlit = blue->unlit = true;
    Shape("RedWall", Primitives::Quad(20, 20), red, {0, 0, 5});
    // Turned by 180 degrees so that its front looks at the origin, as the red wall's does from the
    // other side. Each camera then sees one colour, and a single pixel tells which of them drew.
    Shape("BlueWall", Primitives::Quad(20, 20), blue, {0, 0, -5}, {0, 180, 0});
    Camera* front = MakeCamera({0, 0, 0}, {0, 0, 1});
    Camera* back = MakeCamera({0, 0, 0}, {0, 0, -1}, "Untagged");
    front->depth = 0;
    // The back camera wins by depth even though it is the untagged one.
    back->depth = 1;
    EXPECT_GT(Sample(Capture(), 32, 32).b, 0.9f);
    back->setEnabled(false);
    EXPECT_GT(Sample(Capture(), 32, 32).r, 0.9f);
    back->setEnabled(true);
    // Enabled again but below the front camera's 0, so the higher depth decides and not the order
    // of enabling.
    back->depth = -1;
    EXPECT_GT(Sample(Capture(), 32, 32).r, 0.9f);
    EXPECT_EQ(renderer().activeCamera(), front);
}

TEST_F(RenderTest, ScreenshotRowsStartAtTheTop) {
    OpenWindow(64, 48);
    Camera* cam = MakeCamera({0, 1, 0}, {0, 1, 10});
    (void)cam;
    RenderSettings& rs = renderer().settings;
    // The camera looks level, so the sky colour fills the upper part and the ground colour the
    // lower part. A picture stored upside down would swap them.
    rs.skyMode = SkyMode::Gradient;
    rs.skyTopColor = Color::blue();
    rs.skyHorizonColor = Color::white();
    rs.skyGroundColor = Color::red();
    Image img = Capture();
    Color top = Sample(img, 32, 0, 0), bottom = Sample(img, 32, 47, 0);
    // White from the horizon blends into both ends, so blue is compared with red instead of
    // expecting a pure colour.
    EXPECT_GT(top.b, top.r + 0.2f);
    EXPECT_GT(bottom.r, bottom.b + 0.2f);
}

TEST_F(RenderTest, FarClipPlaneAndViewCullWhatCannotBeSeen) {
    QualitySettings::SetQualityLevel(0);  // no detail culling of far, small boxes
    OpenWindow(64, 64);
    Camera* cam = MakeCamera({0, 1, 0}, {0, 1, 10});
    auto m = Paint("Grey", Color::gray());
    auto box = Primitives::Box();
    // The ten boxes share mesh and material, yet the counters below count renderers, so they still
    // give 10 and not the number of draw calls.
    for (int i = 0; i < 10; ++i) Shape("Ahead", box, m, {0, 1, 10.0f + i * 100.0f});  // 10 m .. 910 m
    for (int i = 0; i < 5; ++i) Shape("Behind", box, m, {0, 1, -10.0f - i * 10.0f});
    engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(renderer().stats().visibleRenderers, 10);
    EXPECT_EQ(renderer().stats().culledRenderers, 5);
    // The render distance moves the far plane.
    cam->farClipPlane = 150;
    engine.Frame(1.0f / 60.0f);
    // With the far plane at 150 m the boxes at 10 m and 110 m remain; the next one is at 210 m.
    EXPECT_EQ(renderer().stats().visibleRenderers, 2);
}

TEST_F(RenderTest, ATownOfThousandsOfObjectsTakesFewDrawCalls) {
    QualitySettings::SetQualityLevel(0);
    OpenWindow(320, 180);
    MakeCamera({0, 30, -60}, {0, 0, 40});
    MakeSun({50, 30, 0});
    std::vector<std::shared_ptr<Mesh>> meshes = {
        Primitives::Box(), Primitives::Sphere(0.5f, 12), Primitives::Cylinder(0.4f, 3, 12),
        Primitives::RoundedBox({2, 1, 4}, 0.2f, 2), Primitives::Capsule(0.3f, 1.8f, 12)};
    std::vector<std::shared_ptr<Material>> paints;
    for (int i = 0; i < 12; ++i) paints.push_back(Paint("Paint", Color::HSVToRGB(i / 12.0f, 0.6f, 0.9f)));
    int count = 0;
    // Five meshes and twelve paints make 60 pairs, and the 3600 pieces use each of them: the mesh
    // depends on z alone, as a row of 60 divides by five, while x shifts the paint. Drawing piece
    // by piece would go far past the limit of 300, so equal pairs have to be drawn together.
    for (int x = 0; x < 60; ++x)
        for (int z = 0; z < 60; ++z, ++count)
            Shape("Piece", meshes[count % meshes.size()], paints[(x * 7 + z) % paints.size()],
                  {x * 4.0f - 120, 0.5f, z * 4.0f - 40}, {0, float(count % 90), 0});
    Shape("Ground", Primitives::Plane(400, 400), Paint("Ground", Color::gray()), {0, 0, 0});
    engine.Frame(1.0f / 60.0f);
    const RenderStats& stats = renderer().stats();
    // Each renderer is counted once, as visible or as culled; the extra one is the ground.
    EXPECT_EQ(stats.visibleRenderers + stats.culledRenderers, count + 1);
    EXPECT_GT(stats.visibleRenderers, 1000);
    EXPECT_GT(stats.shadowCasters, 100);
    EXPECT_LE(stats.drawCalls, 300);
    EXPECT_GT(stats.drawCalls, 0);
}

TEST_F(RenderTest, StaticBatchingMergesPiecesPerMaterialAndCell) {
    OpenWindow(64, 64);
    MakeCamera({0, 20, -30}, {0, 0, 0});
    GameObject* town = GameObject::Create("Town");
    auto a = Paint("A", Color::red()), b = Paint("B", Color::blue());
    for (int i = 0; i < 40; ++i) {
        // Odd pieces take paint a and even ones b, 20 each, in a row from x = -30 to 28.5.
        GameObject* piece = Shape("Piece", Primitives::Box(), i % 2 ? a : b, {i * 1.5f - 30, 0.5f, 0});
        piece->transform()->SetParent(town->transform());
    }
    // One piece has its own paint: it stays a separate renderer.
    GameObject* own = Shape("Own", Primitives::Box(), a, {0, 3, 0});
    // Pieces must hang below town before Combine, which works on the children of the object it is
    // given.
    own->transform()->SetParent(town->transform());
    // material() gives this piece its own copy, so it no longer shares paint a with the 20 others
    // and is left out of the 40 that Combine reports.
    own->GetComponent<MeshRenderer>()->material()->setColor(Color::green());
    EXPECT_EQ(StaticBatching::Combine(town->transform()->gameObject(), 0), 40);
    engine.Frame(1.0f / 60.0f);
    // Two merged meshes and the piece with its own paint.
    EXPECT_EQ(renderer().stats().visibleRenderers, 3);
    // The merged object is a child of town, found by the name of the paint it was built from.
    Transform* merged = town->transform()->Find("Combined A");
    ASSERT_NE(merged, nullptr);
    // 20 boxes of 24 vertices in one mesh: with 0 as the second argument the whole row is merged,
    // however long it is.
    EXPECT_EQ(merged->gameObject()->GetComponent<MeshFilter>()->sharedMesh()->vertexCount(), 20 * 24);
}

TEST_F(RenderTest, WorldTextAndParticlesAreDrawn) {
    OpenWindow(200, 100);
    Camera* cam = MakeCamera({0, 0, -4}, {0, 0, 0});
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::white();
    // Taken before anything is placed, as the picture that both the text and the particles are
    // compared with.
    Image blank = Capture();
    GameObject* plate = GameObject::Create("Plate");
    TextMesh* text = plate->AddComponent<TextMesh>();
    text->setText("Não foi possível");
    text->color = Color::black();
    text->characterSize = 0.5f;
    text->billboard = true;
    Image withText = Capture();
    EXPECT_GT(Compare(blank, withText).badShare, 0.005) << "the text left no mark";
    // Text is drawn as one quad for each visible glyph.
    EXPECT_EQ(renderer().stats().quads, text->visibleGlyphCount());
    // The text has to go before the particles come: its quads would add to the 50 expected below,
    // and its pixels would count as a difference.
    plate->SetActive(false);
    GameObject* sparks = GameObject::Create("Sparks");
    auto* ps = sparks->AddComponent<ParticleSystem>();
    ps->startColor = ps->endColor = Color(1, 0.3f, 0, 1);
    ps->startSize = ps->endSize = 0.3f;
    ps->coneAngle = 180;
    ps->startSpeed = 0.5f;
    // Emit works without Play, so the system adds no particles of its own during the captured
    // frame and there is one quad for each of the 50.
    ps->Emit(50);
    Image withSparks = Capture();
    EXPECT_EQ(renderer().stats().quads, 50);
    EXPECT_GT(Compare(blank, withSparks).badShare, 0.001);
}

TEST_F(RenderTest, PicturesInTheWorldShowTheirTextureAndCanFaceTheCamera) {
    OpenWindow(120, 60);
    Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    // Left half red, right half green; the right half transparent in its lower row.
    auto picture = Texture::FromPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 0});
    // Point filtering keeps the texels from blending. Two texels over 2 m give each one a 1 m
    // square, and the samples at 0.5 m from the middle fall in the centre of a square.
    picture->filterMode = FilterMode::Point;
    GameObject* go = GameObject::Create("Sign");
    go->transform()->setEulerAngles({0, 180, 0});  // turned away: seen mirrored unless it faces the camera
    auto* sprite = go->AddComponent<SpriteRenderer>();
    sprite->texture = picture;
    sprite->size = {2, 2};
    // Facing the camera overrides the half turn given to the object, so red is on the left as in
    // the texture.
    sprite->billboard = true;
    Image img = Capture();
    Color left = SampleWorld(img, cam, {-0.5f, 0.5f, 0}), right = SampleWorld(img, cam, {0.5f, 0.5f, 0});
    // The second row of the texture is the lower one on screen, and its right texel has zero
    // alpha, so the black background should show.
    Color clearCorner = SampleWorld(img, cam, {0.5f, -0.5f, 0});
    EXPECT_GT(left.r, 0.9f);
    EXPECT_GT(right.g, 0.9f);
    EXPECT_LT(Luminance(clearCorner), 0.05f) << "transparent texels let the background through";
    // Now the object's own half turn counts. The picture is still drawn when seen from behind,
    // with green on the left where red was.
    sprite->billboard = false;
    img = Capture();
    EXPECT_GT(SampleWorld(img, cam, {-0.5f, 0.5f, 0}).g, 0.9f) << "seen from behind, the picture is mirrored";
}

// Materials and the material slots of mesh renderers.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

using namespace engine;

TEST(Material, EmissionFollowsTheKeywordAndItsColourProperty) {
    // The colour alone does not make the material glow: emissionEnabled stays false until the
    // keyword is on.
    Material m("Lamp");
    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
    m.SetColor("_EmissionColor", {255, 150, 0, 1});
    EXPECT_FALSE(m.emissionEnabled());
    m.EnableKeyword("_EMISSION");
    // Enabled twice, then disabled once below: a keyword is on or off and is not counted.
    m.EnableKeyword("_EMISSION");
    EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
    EXPECT_TRUE(m.emissionEnabled());
    // Components far above 1 come back unclamped, and they survive switching the keyword off.
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color(255, 150, 0, 1));
    m.DisableKeyword("_EMISSION");
    EXPECT_FALSE(m.emissionEnabled());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color(255, 150, 0, 1));
    m.SetColor("_Color", Color::red());
    EXPECT_EQ(m.color(), Color::red());
}

TEST(Material, AnUnknownPropertyReadsAsBlackWithAnError) {
    LogCapture log;
    Material m("Paint");
    EXPECT_EQ(m.GetColor("_Colour"), Color(0, 0, 0, 0));
    EXPECT_TRUE(log.HasError("_Colour"));
    // Setting a name that was unknown creates the property, so reading it back logs nothing and
    // the error count stays at the one from _Colour.
    m.SetColor("_Tint", Color::blue());
    EXPECT_EQ(m.GetColor("_Tint"), Color::blue());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(MeshRenderer, OwnMaterialsAreCopiesSoPaintingOneLeavesTheOthers) {
    Engine engine;
    Engine::Scope scope(engine);
    auto body = std::make_shared<Material>("Body");
    auto brake = std::make_shared<Material>("Brake");
    auto make = [&](const char* name) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<MeshFilter>()->setSharedMesh(Primitives::Box());
        auto* r = go->AddComponent<MeshRenderer>();
        r->setSharedMaterials({body, brake});
        return r;
    };
    MeshRenderer* a = make("A");
    MeshRenderer* b = make("B");
    // Asking for materials() gives this renderer copies for both slots. The paint and the keyword
    // therefore reach neither body nor brake, which b still uses.
    a->materials()[0]->setColor(Color::red());
    a->materials()[1]->EnableKeyword("_EMISSION");
    // The copies are made once and stay the renderer's own.
    EXPECT_EQ(a->materials()[0]->color(), Color::red());
    // Once the copies exist, sharedMaterials() returns them too, so it no longer leads to the
    // common asset.
    EXPECT_EQ(a->sharedMaterials()[0], a->materials()[0]);
    EXPECT_EQ(body->color(), Color::white());
    EXPECT_FALSE(brake->IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(b->sharedMaterials()[0], body);
    EXPECT_EQ(b->sharedMaterials()[1], brake);
    // Giving a shared material back makes the renderer follow the asset again.
    a->setSharedMaterial(body);
    EXPECT_FALSE(a->hasOwnMaterials());
    EXPECT_EQ(a->sharedMaterials()[0], body);
}

TEST(MeshFilter, OwnMeshIsACopyOfTheSharedOne) {
    Engine engine;
    Engine::Scope scope(engine);
    auto shared = Primitives::Box();
    auto* f = GameObject::Create("A")->AddComponent<MeshFilter>();
    f->setSharedMesh(shared);
    // mesh() makes the copy that is cut down to one vertex here; afterwards sharedMesh() on this
    // filter returns that copy.
    f->mesh()->SetVertices({{0, 0, 0}});
    // A box has 24 vertices, four for each of six faces, because faces meeting at a corner need
    // different normals.
    EXPECT_EQ(shared->vertexCount(), 24);
    EXPECT_EQ(f->sharedMesh()->vertexCount(), 1);
}

TEST(Texture, UnreadableFilesAndWrongSizesAreRefusedWithAnError) {
    LogCapture log;
    EXPECT_EQ(Texture::Load("/nonexistent/picture.png"), nullptr);
    EXPECT_TRUE(log.HasError("/nonexistent/picture.png"));
    // A 2 by 2 picture at four bytes per pixel needs 16 bytes, so 15 is one short and the result
    // is null.
    EXPECT_EQ(Texture::FromPixels(2, 2, std::vector<uint8_t>(15)), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    // One pixel wide and two high: the first four bytes are pixel (0, 0) and the next four are (0,
    // 1), so rows follow one another from row 0.
    auto t = Texture::FromPixels(1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPixel(0, 0), Color::red());
    EXPECT_EQ(t->GetPixel(0, 1), Color::blue());
}

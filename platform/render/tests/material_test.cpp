/*
 * Checks materials as plain data, then how mesh renderers share them. A renderer holds a list of
 * material pointers: the shared accessors read or replace those pointers, while material() and
 * materials() swap in private copies on first use. The fixture gives two renderers the same
 * materials, so a test can see whether a change made through one reaches the other. The last part
 * covers the world bounds of a renderer.
 */
#include "platform/render/material.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh_renderer.h"
#include "platform/render/tests/render_fixture.h"

namespace voltrix {
namespace {

using test::EngineFixture;

// The shader name passed to the constructor picks the starting render queue, and a material
// without arguments is white. An emission colour that was never set reads as zero.
TEST(Material, StartsWithItsColourAndTheQueueItsShaderImplies) {
  const Material lit("lit", {0.2f, 0.4f, 0.6f, 1});
  EXPECT_EQ(lit.Color(), glm::vec4(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(lit.renderQueue, RenderQueue::Opaque);
  EXPECT_EQ(Material("transparent").renderQueue, RenderQueue::Transparent);
  EXPECT_EQ(Material().Color(), glm::vec4(1));
  EXPECT_EQ(lit.GetColor("_EmissionColor"), glm::vec4(0));
}

TEST(Material, NamedFloatsReadBackAndUnsetOnesGiveTheFallback) {
  Material wall;
  EXPECT_FALSE(wall.HasFloat("FadeHeight"));
  EXPECT_EQ(wall.GetFloat("FadeHeight"), 0.0f);
  // The caller's fallback is returned for an unset name, and asking does not store it.
  EXPECT_EQ(wall.GetFloat("FadeHeight", -3.0f), -3.0f);
  wall.SetFloat("FadeHeight", 1.25f);
  wall.SetFloat("GroundHeight", 1.35f);
  EXPECT_TRUE(wall.HasFloat("FadeHeight"));
  EXPECT_EQ(wall.GetFloat("FadeHeight"), 1.25f);
  EXPECT_EQ(wall.GetFloat("GroundHeight"), 1.35f);
}

TEST(Material, EmissionKeywordSwitchesOnAndOff) {
  Material lamp;
  EXPECT_FALSE(lamp.EmissionEnabled());
  lamp.EnableKeyword("_EMISSION");
  EXPECT_TRUE(lamp.IsKeywordEnabled("_EMISSION"));
  EXPECT_TRUE(lamp.EmissionEnabled());
  // SetEmission and the _EMISSION keyword are one switch seen from two sides, so turning off
  // either shows in both.
  lamp.SetEmission(false);
  EXPECT_FALSE(lamp.IsKeywordEnabled("_EMISSION"));
}

TEST(Material, TextureOffsetAndScaleKeepTheirSlot) {
  Material road;
  EXPECT_EQ(road.GetTextureOffset(), glm::vec2(0));
  EXPECT_EQ(road.GetTextureScale(), glm::vec2(1));
  road.SetTextureOffset({0.25f, 3.5f});
  EXPECT_EQ(road.GetTextureOffset("_MainTex"), glm::vec2(0.25f, 3.5f));
  // Offsets are kept per texture slot. Calls without a slot name mean _MainTex, so _DetailTex
  // still has its default.
  EXPECT_EQ(road.GetTextureOffset("_DetailTex"), glm::vec2(0));
  auto texture = std::make_shared<Texture>();
  road.SetTexture(texture);
  EXPECT_EQ(road.GetTexture(), texture);
  // Assigning a texture must not reset the offset set earlier.
  EXPECT_EQ(road.GetTextureOffset(), glm::vec2(0.25f, 3.5f));
}

TEST(Material, ACopyIsAnIndependentInstance) {
  Material original("scan", {1, 0, 0, 1});
  original.name = "ScanBig";
  original.SetFloat("_CutHeight", 2);
  Material copy(original);
  // Copying is not neutral: the copy's name gains a suffix, so code that looks materials up by
  // name has to expect it.
  EXPECT_EQ(copy.name, "ScanBig (Instance)");
  EXPECT_EQ(copy.Shader(), "scan");
  EXPECT_EQ(copy.GetFloat("_CutHeight"), 2);
  copy.SetFloat("_CutHeight", -1);
  copy.SetColor({0, 1, 0, 1});
  EXPECT_EQ(original.GetFloat("_CutHeight"), 2);
  EXPECT_EQ(original.Color(), glm::vec4(1, 0, 0, 1));
}

TEST(Material, EveryChangeMovesTheVersion) {
  Material m;
  std::uint64_t v = m.Version();
  m.SetFloat("x", 1);
  EXPECT_GT(m.Version(), v);
  // The version is read again so that the keyword change has to raise it by itself, not ride on
  // the float change before it.
  v = m.Version();
  m.EnableKeyword("_EMISSION");
  EXPECT_GT(m.Version(), v);
}

// Two renderers sharing one body material, as copies of one car template do.
class SharedMaterials : public EngineFixture {
 protected:
  // All members are initialised before this body runs, so Make can already use shared and glass
  // although they are declared further down.
  SharedMaterials() {
    shared->name = "Body";
    first = Make("First");
    second = Make("Second");
  }
  // Slot 0 holds the shared body and slot 1 the glass. Both renderers get the same pointers, but
  // each object has its own mesh.
  MeshRenderer* Make(const char* name) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh()));
    return o->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{shared, glass});
  }
  MaterialPtr shared = Material::Create("lit", {1, 0, 0, 1});
  MaterialPtr glass = Material::Create("transparent", {0, 0, 1, 0.5f});
  MeshRenderer* first = nullptr;
  MeshRenderer* second = nullptr;
};

TEST_F(SharedMaterials, ChangingASharedMaterialShowsOnEveryRendererUsingIt) {
  first->sharedMaterial()->SetColor({0, 1, 0, 1});
  EXPECT_EQ(second->sharedMaterials()[0]->Color(), glm::vec4(0, 1, 0, 1));
}

TEST_F(SharedMaterials, OwnMaterialsAreCopiedOnFirstUseOnly) {
  // This call replaces the renderer's list with copies. The second renderer still points at the
  // originals, so the black set below stays on the first.
  const std::vector<MaterialPtr> own = first->materials();
  ASSERT_EQ(own.size(), 2u);
  EXPECT_NE(own[0], shared);
  EXPECT_NE(own[1], glass);
  EXPECT_EQ(own[0]->name, "Body (Instance)");
  // The same copies every time after the first.
  EXPECT_EQ(first->materials()[0], own[0]);
  EXPECT_EQ(first->material(), own[0]);
  own[0]->SetColor({0, 0, 0, 1});
  EXPECT_EQ(shared->Color(), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(second->sharedMaterials()[0], shared);
  // The renderer now draws with its own copies.
  EXPECT_EQ(first->sharedMaterials()[0], own[0]);
}

TEST_F(SharedMaterials, ReplacedListsComeBackEntryByEntry) {
  // The scan effect's swap: record, replace every slot, restore.
  const std::vector<MaterialPtr> recorded = first->sharedMaterials();
  const MaterialPtr scan = Material::Create("scan");
  // Puts the same scan pointer in as many slots as were recorded, keeping the list length equal to
  // the original.
  first->SetSharedMaterials(std::vector<MaterialPtr>(recorded.size(), scan));
  EXPECT_EQ(first->sharedMaterials()[0], scan);
  EXPECT_EQ(first->sharedMaterials()[1], scan);
  first->SetSharedMaterials(recorded);
  // Compares pointers, so the restored list must hold the very same materials and not equal
  // looking copies.
  EXPECT_EQ(first->sharedMaterials(), recorded);
  EXPECT_EQ(second->sharedMaterials()[0], shared);
}

TEST_F(SharedMaterials, SharedMaterialReplacesOnlyTheFirstSlot) {
  const MaterialPtr black = Material::Create("lit", {0, 0, 0, 1});
  first->SetSharedMaterial(black);
  EXPECT_EQ(first->sharedMaterials(), (std::vector<MaterialPtr>{black, glass}));
  // A renderer made without materials has no first slot. Reading gives null from both accessors,
  // and setting a shared material creates the slot.
  MeshRenderer* empty = GameObject::Create("Empty")->AddComponent<MeshRenderer>();
  EXPECT_EQ(empty->sharedMaterial(), nullptr);
  EXPECT_EQ(empty->material(), nullptr);
  empty->SetSharedMaterial(black);
  EXPECT_EQ(empty->sharedMaterials().size(), 1u);
}

TEST_F(SharedMaterials, ACopiedObjectMakesItsOwnInstancesToo) {
  // Gives the original its own instance before it is copied, so the test can tell whether the copy
  // wrongly treats that instance as its own.
  const MaterialPtr firstOwn = first->material();
  GameObject* copy = Instantiate(first->gameObject());
  MeshRenderer* copied = copy->GetComponent<MeshRenderer>();
  ASSERT_NE(copied, nullptr);
  // It starts out drawing what the original drew...
  EXPECT_EQ(copied->sharedMaterials()[0], firstOwn);
  // ...but writes through its own list never reach the original.
  const MaterialPtr copiedOwn = copied->material();
  // The copied renderer shares the pointer but not the ownership, so its first material() call has
  // to make another instance.
  EXPECT_NE(copiedOwn, firstOwn);
  copiedOwn->SetFloat("_CutHeight", 5);
  EXPECT_FALSE(firstOwn->HasFloat("_CutHeight"));
}

using RendererBounds = test::EngineFixture;

TEST_F(RendererBounds, FollowTheObject) {
  GameObject* o = test::AddMeshObject("Beam", BoxMesh({4, 1, 1}), {Material::Create("lit")},
                                      {10, 0, 0}, {0, 90, 0});
  const Bounds b = o->GetComponent<MeshRenderer>()->WorldBounds();
  // The box is 4 long in x. A quarter turn about y lays that length along z, so the world box
  // measures 1 in x and 4 in z.
  EXPECT_NEAR(b.Size().x, 1, 1e-5f);
  EXPECT_NEAR(b.Size().z, 4, 1e-5f);
  EXPECT_NEAR(b.Center().x, 10, 1e-5f);
  o->transform().SetLocalScale({1, 3, 1});
  EXPECT_NEAR(o->GetComponent<MeshRenderer>()->WorldBounds().Size().y, 3, 1e-5f);
  // Without a mesh filter there is nothing to measure, and the bounds report themselves as empty.
  EXPECT_TRUE(GameObject::Create("Bare")->AddComponent<MeshRenderer>()->WorldBounds().empty);
}

}  // namespace
}  // namespace voltrix

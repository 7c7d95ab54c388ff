/*
 * Checks how textures are cut out of 256 x 256 blocs: where the pixels land, how the free
 * rectangles split and merge, when a bloc is given up, and which errors are reported. Each test
 * starts from a fresh TEXTURE_Init, so its first texture lands in bloc 0. FreeList and Same then
 * compare that bloc's free rectangles with the expected ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "e3d_helpers.h"
#include "engine3d/texture.h"

namespace {

// A negative count also comes back as an empty vector, so an empty result does not tell a full
// bloc from an unused one. TEXTURE_GetBlocTexels settles that: it is null for a bloc not in use.
std::vector<TW3D_FreeRect> FreeList(uint32_t bloc) {
  TW3D_FreeRect rects[64];
  int32_t n = TEXTURE_GetFreeList(bloc, rects, 64);
  return n < 0 ? std::vector<TW3D_FreeRect>() : std::vector<TW3D_FreeRect>(rects, rects + n);
}

// Compares position by position, so the order of the free list is part of what is tested.
bool Same(const std::vector<TW3D_FreeRect>& got, const std::vector<TW3D_FreeRect>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); i++)
    if (got[i].x != want[i].x || got[i].y != want[i].y || got[i].width != want[i].width ||
        got[i].height != want[i].height)
      return false;
  return true;
}

class TextureSlots : public ::testing::Test {
 protected:
  void SetUp() override { TEXTURE_Init(10); }
  void TearDown() override { TEXTURE_Free(); }
};

TEST_F(TextureSlots, PixelsAreCopiedWithBlocRows) {
  std::vector<uint32_t> px(8 * 4);
  for (size_t i = 0; i < px.size(); i++) px[i] = 0x1000 + (uint32_t)i;
  TW3D_Texture* t = TEXTURE_Alloc(8, 4, px.data());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 8u);
  EXPECT_EQ(t->height, 4u);
  EXPECT_EQ(t->texels, TEXTURE_GetBlocTexels(0));
  // Source rows are 8 texels apart but bloc rows 256, so px[8], the start of row 1, lands at
  // texels[256].
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 8; c++) EXPECT_EQ(t->texels[256 * r + c], px[r * 8 + c]);
  EXPECT_EQ(t->texels[8], 0u);  // the rest of the bloc row is free
}

TEST_F(TextureSlots, FreeListSplitAndMergeOrder) {
  // 128 x 128 in an empty bloc: the right-hand column (first pair found) wins the tie.
  TW3D_Texture* q = TEXTURE_Alloc(128, 128, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(Same(FreeList(0), {{0, 128, 128, 128}, {128, 0, 128, 256}}));

  // The next 128 x 128 fits the bottom-left square exactly.
  TW3D_Texture* q2 = TEXTURE_Alloc(128, 128, nullptr);
  // Row 128, column 0 of the same bloc.
  EXPECT_EQ(q2->texels, TEXTURE_GetBlocTexels(0) + 128 * 256);
  EXPECT_TRUE(Same(FreeList(0), {{128, 0, 128, 256}}));

  // Giving both back merges to the whole bloc, which is then free again.
  TEXTURE_Release(128, 128, q->texels);
  TEXTURE_Release(128, 128, q2->texels);
  EXPECT_EQ(TEXTURE_GetBlocTexels(0), nullptr);
  EXPECT_TRUE(FreeList(0).empty());
}

TEST_F(TextureSlots, WholeAndHalfBlocs) {
  TW3D_Texture* full = TEXTURE_Alloc(256, 256, nullptr);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(FreeList(0).empty());
  ASSERT_NE(TEXTURE_GetBlocTexels(0), nullptr);
  TEXTURE_Release(256, 256, full->texels);
  EXPECT_EQ(TEXTURE_GetBlocTexels(0), nullptr);

  TW3D_Texture* a = TEXTURE_Alloc(128, 256, nullptr);
  TW3D_Texture* b = TEXTURE_Alloc(128, 256, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->texels, TEXTURE_GetBlocTexels(0));
  // Half a row further on, so both halves share bloc 0 and bloc 1 stays unused.
  EXPECT_EQ(b->texels, TEXTURE_GetBlocTexels(0) + 128);
  EXPECT_TRUE(FreeList(0).empty());
  EXPECT_EQ(TEXTURE_GetBlocTexels(1), nullptr);
}

TEST_F(TextureSlots, EleventhTextureAndBadSizes) {
  ErrorCapture errors;
  // Each texture fills a whole bloc, and together they use up the ten that TEXTURE_Init allowed.
  for (int i = 0; i < 10; i++) ASSERT_NE(TEXTURE_Alloc(256, 256, nullptr), nullptr) << i;
  EXPECT_EQ(TEXTURE_Alloc(2, 2, nullptr), nullptr);
  EXPECT_TRUE(errors.Saw("No more texture slots free"));

  EXPECT_EQ(TEXTURE_Alloc(512, 16, nullptr), nullptr);
  EXPECT_EQ(TEXTURE_Alloc(0, 16, nullptr), nullptr);

  struct Case { uint32_t w, h; uint32_t* p; const char* msg; };
  // Memory from outside the blocs. In the last case the size is valid and the pointer not null, so
  // only the address is wrong.
  static uint32_t stray[4];
  const Case cases[] = {
      {4, 4, nullptr, "Deleting a texture with NULL bits pointer"},
      {0, 4, stray, "Deleting a texture with w==0 || h==0"},
      {300, 4, stray, "Deleting a texture with w>256 || h>256"},
      {4, 4, stray, "Texture not found in texture blocs"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so a message from an earlier one cannot satisfy the check.
    ErrorCapture one;
    TEXTURE_Release(c.w, c.h, c.p);
    EXPECT_TRUE(one.Saw(c.msg)) << c.msg;
  }
  ErrorCapture del;
  TEXTURE_Delete(nullptr);
  EXPECT_TRUE(del.Saw("Deleting a NULL texture"));
}

// A bloc freed and used again starts black, like a new one.
TEST_F(TextureSlots, ReusedBlocStartsBlack) {
  std::vector<uint32_t> white(256 * 256, 0xFFFFFFFFu);
  TW3D_Texture* t = TEXTURE_Alloc(256, 256, white.data());
  TEXTURE_Release(256, 256, t->texels);
  TW3D_Texture* s = TEXTURE_Alloc(16, 16, nullptr);
  ASSERT_NE(s, nullptr);
  // Looks at the whole bloc, not just the 16 x 16 corner, since white left anywhere would show
  // that the old texels survived.
  for (int i = 0; i < 256 * 256; i++) ASSERT_EQ(TEXTURE_GetBlocTexels(0)[i], 0u);
}

}  // namespace

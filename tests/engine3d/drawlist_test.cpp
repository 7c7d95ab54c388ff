#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "e3d_helpers.h"
#include "engine3d/object.h"

namespace {

std::vector<int> g_drawn;
void Recorder(const void* record) { g_drawn.push_back(*(const int*)record); }

void Add(TW3D_DrawList* list, int id, float key) {
  if (DRAWLIST_Write(list, Recorder, &id, sizeof id)) DRAWLIST_Insert(list, key);
}

TEST(DrawList, AscendingKeysEqualKeysReverseInsertion) {
  TW3D_DrawList* list = DRAWLIST_New(100, 10000);
  ASSERT_NE(list, nullptr);
  const float keys[] = {3, 1, 2, 1, 0.5f, 3, 2};
  for (int i = 0; i < 7; i++) Add(list, i, keys[i]);
  g_drawn.clear();
  DRAWLIST_Flush(list);
  EXPECT_EQ(g_drawn, (std::vector<int>{4, 3, 1, 6, 2, 5, 0}));
  // The chain runs both ways.
  EXPECT_EQ(list->head->key, 0.5f);
  EXPECT_EQ(list->tail->key, 3.0f);
  EXPECT_EQ(list->tail->prev->key, 3.0f);

  DRAWLIST_Reset(list);
  g_drawn.clear();
  DRAWLIST_Flush(list);
  EXPECT_TRUE(g_drawn.empty());
  // Ascending and descending runs (the shapes a mesh produces) keep the order too.
  for (int i = 0; i < 50; i++) Add(list, i, (float)i);
  for (int i = 50; i < 100; i++) Add(list, i, (float)(150 - i));
  g_drawn.clear();
  DRAWLIST_Flush(list);
  ASSERT_EQ(g_drawn.size(), 100u);
  for (size_t i = 1; i < g_drawn.size(); i++) {
    auto key = [](int id) { return id < 50 ? id : 150 - id; };
    EXPECT_LE(key(g_drawn[i - 1]), key(g_drawn[i]));
  }
  DRAWLIST_Free(list);
}

// Many keys with ties, both zeros and both infinities: ascending, of equal keys (+0 and -0 are
// equal) the later first; the chain runs both ways and Order is idempotent; more records after
// a flush join the order.
TEST(DrawList, SortedKeysMatchAStableOrderOfTheLaterFirst) {
  TW3D_DrawList* list = DRAWLIST_New(5000, 100000);
  ASSERT_NE(list, nullptr);
  std::mt19937 rng(3);
  const float specials[] = {0.0f, -0.0f, INFINITY, -INFINITY, 1e-38f, -1e-38f, 1e-45f, 3.5f};
  std::vector<float> keys;
  for (int i = 0; i < 3000; i++) {
    const uint32_t r = rng() % 10;
    float key = r < 2   ? specials[rng() % 8]
                : r < 6 ? (float)((int)(rng() % 41) - 20) / 4.0f  // many ties
                        : std::ldexp((float)(rng() % 100000) - 50000.0f, (int)(rng() % 60) - 30);
    keys.push_back(key);
    Add(list, i, key);
  }
  auto expected = [&](size_t count) {
    std::vector<int> order;
    for (int i = (int)count - 1; i >= 0; i--) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    return order;
  };
  g_drawn.clear();
  DRAWLIST_Flush(list);
  EXPECT_EQ(g_drawn, expected(keys.size()));
  DRAWLIST_Order(list);
  std::vector<int> backwards;
  for (TW3D_DrawNode* n = list->tail; n; n = n->prev) backwards.push_back(*(const int*)(n->record + sizeof(TW3D_RenderMode)));
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, g_drawn);
  for (int i = 3000; i < 3100; i++) {
    keys.push_back(keys[(size_t)i - 3000]);
    Add(list, i, keys.back());
  }
  g_drawn.clear();
  DRAWLIST_Flush(list);
  EXPECT_EQ(g_drawn, expected(keys.size()));
  DRAWLIST_Free(list);
}

// A NaN key is greater than nothing and nothing is greater than it: it goes left wherever it
// meets the tree, and a key meeting it goes left of it. The tree's shape decides, worked by
// hand here.
TEST(DrawList, NaNKeysTakeTheTreesPlaces) {
  TW3D_DrawList* list = DRAWLIST_New(100, 10000);
  struct Case {
    std::vector<float> keys;
    std::vector<int> drawn;
  } cases[] = {
      // 2 is the root; NaN goes left of it; 1 goes left of 2, then left of NaN; 3 right of 2.
      {{2, NAN, 1, 3}, {2, 1, 0, 3}},
      // NaN is the root; 1 goes left of it; 2 goes left of NaN, then right of 1.
      {{NAN, 1, 2}, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    DRAWLIST_Reset(list);
    for (size_t i = 0; i < c.keys.size(); i++) Add(list, (int)i, c.keys[i]);
    g_drawn.clear();
    DRAWLIST_Flush(list);
    EXPECT_EQ(g_drawn, c.drawn);
  }
  DRAWLIST_Free(list);
}

TEST(DrawList, OverflowIsDroppedAndCounted) {
  // Nodes run out first.
  TW3D_DrawList* few = DRAWLIST_New(4, 100000);
  for (int i = 0; i < 6; i++) Add(few, i, (float)i);
  EXPECT_EQ(few->dropped, 2u);
  g_drawn.clear();
  DRAWLIST_Flush(few);
  EXPECT_EQ(g_drawn, (std::vector<int>{0, 1, 2, 3}));

  // The pool runs out first: records are 16 bytes here (mode pointer + int, 8-aligned).
  TW3D_DrawList* small = DRAWLIST_New(100, 40);
  for (int i = 0; i < 4; i++) Add(small, i, (float)-i);
  EXPECT_EQ(small->dropped, 2u);
  g_drawn.clear();
  DRAWLIST_Flush(small);
  EXPECT_EQ(g_drawn, (std::vector<int>{1, 0}));
  // Insert without a written record does nothing.
  DRAWLIST_Insert(small, 5.0f);
  g_drawn.clear();
  DRAWLIST_Flush(small);
  EXPECT_EQ(g_drawn.size(), 2u);
  DRAWLIST_Reset(small);
  EXPECT_EQ(small->dropped, 0u);

  // The show's list holds 10000 of the largest records.
  TW3D_DrawList* show = DRAWLIST_New(10000, 1000000);
  TW3D_TwoTexturesTriangle big = {};
  int written = 0;
  for (int i = 0; i < 10001; i++)
    if (DRAWLIST_Write(show, RASTER_TwoTextures, &big, sizeof big)) {
      DRAWLIST_Insert(show, 1.0f);
      written++;
    }
  EXPECT_EQ(written, 10000);
  EXPECT_EQ(show->dropped, 1u);
}

TEST(LitColour, ChannelsScaledByCubedLight) {
  const uint32_t colour = 0x000078FAu;  // red 0, green 120, blue 250
  TW3D_Vector n = {0, 0, 1};
  struct Case { TW3D_Vector light; uint32_t expect; };
  const Case cases[] = {
      {{0, 0, 1}, 0x000078FAu},   // k = 1
      {{0, 0, -1}, 0x00000000u},  // k = 0
      {{1, 0, 0}, 0x00000F1Fu},   // k = 1/8: 120/8 = 15, 250/8 = 31.25 -> 31
  };
  for (const Case& c : cases) EXPECT_EQ(TW3D_LitColour(colour, &n, &c.light), c.expect);
  TW3D_Vector strong = {0, 0, 3};  // longer than unit: held at 255 per channel
  EXPECT_EQ(TW3D_LitColour(0x00FFFFFFu, &n, &strong), 0x00FFFFFFu);
}

}  // namespace

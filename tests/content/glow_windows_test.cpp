// The glows the running order lays over its scenes: on every frame a 60 fps show can draw of
// them, one bright pixel lights only its neighbourhood, never most of its row, and a chip keeps
// its light. A glow whose step runs near zero spreads a pixel over the whole row; the chips'
// ramp-limiting filter, near the top of its rise, lowers every value so far that the chip
// vanishes for a few frames. Both are properties of the parts; the running order has to run
// only the stretches of their progress that look right.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "generated_show.h"
#include "files/concat.h"
#include "files/file.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "guio/script.h"
#include "guio/timeline.h"
#include "parts/celula.h"
#include "parts/transitions.h"
#include "shell/driver.h"
#include "video/view.h"

namespace {

const std::string kShow = std::string(PRISMAR_TEST_BINARY_DIR) + "/show";

struct Entry {
  std::string name;
  int32_t start, delay, duration, length;
};

class ShowGlows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CONTENT_OpenGeneratedShow(kShow));
    if (IsSkipped()) return;
    view_ = VIEW_Create(320, 240, 160, 120, 320, nullptr);
    ASSERT_TRUE(view_);
    VIEW_Set(view_);
    ASSERT_NO_FATAL_FAILURE(CONTENT_LoadShowScript());
    auto take = [this](const GUIO_Entry* e) {
      entries_.push_back({GUIO_NameOf(e->Function), e->Start, e->Delay, e->Duration, e->Length});
    };
    for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) take((const GUIO_Entry*)n->Payload());
    for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next) take(&((const GUIO_LayerEntry*)n->Payload())->entry);
  }
  void TearDown() override {
    GUIO_Close();
    VIEW_Free(view_);
    CONTENT_CloseGeneratedShow();
  }

  // The progress of every frame a 60 fps show draws of the entry, wherever its frames fall:
  // a frame a millisecond after its first call, one a millisecond before its end, and every
  // 16 ms between.
  static std::vector<float> Frames(const Entry& e) {
    std::vector<float> t;
    if (e.duration <= 0) return t;
    const int32_t first = e.delay, last = e.length - 1;
    for (int32_t ms = first; ms <= last; ms += 16) t.push_back((float)ms / (float)e.duration);
    t.push_back((float)(first + 1) / (float)e.duration);
    t.push_back((float)last / (float)e.duration);
    return t;
  }

  std::vector<Entry> Named(const char* name) const {
    std::vector<Entry> out;
    for (const Entry& e : entries_)
      if (!strcasecmp(e.name.c_str(), name)) out.push_back(e);
    return out;
  }

  View* view_ = nullptr;
  std::vector<Entry> entries_;
};

TEST_F(ShowGlows, SwellingGlowsNeverSpreadAPixelAcrossItsRow) {
  const std::vector<Entry> glows = Named("HDIST_Action");
  ASSERT_FALSE(glows.empty());
  for (const Entry& e : glows)
    for (float t : Frames(e)) {
      std::memset(GBL_Bits, 0, (size_t)GBL_SizeBytes);
      GBL_Bits[100 * 320 + 160] = 0x00FFFFFF;
      HDIST_Action(t);
      // The glow loses at least a step of 8 a pixel: 40 pixels off, nothing is lit.
      EXPECT_EQ(GBL_Bits[100 * 320 + 200] & 0xFFFFFF, 0u)
          << "the glow at " << e.start + (int32_t)(t * (float)e.duration) << " ms (progress " << t
          << ") spreads a bright pixel 40 pixels and more";
      EXPECT_EQ(GBL_Bits[100 * 320 + 120] & 0xFFFFFF, 0u) << "progress " << t << " at " << e.start << " ms";
    }
}

TEST_F(ShowGlows, ChipsKeepTheirLightAndStayInTheirPlace) {
  const std::vector<Entry> chips = Named("CELULA_RTZI");
  ASSERT_FALSE(chips.empty());
  std::vector<uint8_t> plane((size_t)320 * 240);
  for (const Entry& e : chips)
    for (float t : Frames(e)) {
      // A chip: a block of light in the middle of the plane. Every chip's fade-in ends at 0.4;
      // its fade-out starts at 0.6 at the earliest.
      std::fill(plane.begin(), plane.end(), 0);
      for (int y = 100; y < 140; y++)
        for (int x = 130; x < 190; x++) plane[(size_t)y * 320 + x] = 200;
      GFX_GlowCut8(plane.data(), 20, 220, (int8_t)CELULA_RtziLevel(t, 0.4f, 0.6f));
      const int32_t at = e.start + (int32_t)(t * (float)e.duration);
      // It may glow in from dimmer, but keeps a third of its light.
      EXPECT_GE(plane[120 * 320 + 160], 64) << "the chip at " << at << " ms (progress " << t << ") loses its light";
      EXPECT_EQ(plane[120 * 320 + 90], 0) << "the chip at " << at << " ms (progress " << t
                                          << ") is smeared 40 pixels along its rows";
    }
}

}  // namespace

// The show's captions never pile up: over the whole running order, no moment where the text
// of two caption sources shares a pixel. The TXT2 lines of the PRISM pictures only lay their
// text over what the view holds, so each must run as a layer, one at a time, over a base that
// redraws; and where that base shows a shaking caption, the line's text (with its shadow) must
// miss every pixel the caption can reach with its jitter.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "generated_show.h"
#include "files/concat.h"
#include "files/file.h"
#include "gfx2d/font.h"
#include "guio/guio.h"
#include "guio/script.h"
#include "guio/timeline.h"
#include "image/image.h"
#include "parts/txt2.h"
#include "shell/driver.h"
#include "video/view.h"

namespace {

const std::string kShow = std::string(PRISMAR_TEST_BINARY_DIR) + "/show";

struct Span {
  std::string name;
  int32_t start, end;
};

bool Overlap(const Span& a, const Span& b) { return a.start < b.end && b.start < a.end; }

// 0..2 for TXT2_PRISM1..3, -1 otherwise.
int PrismOf(const std::string& name) {
  for (int k = 0; k < 3; k++)
    if (!strcasecmp(name.c_str(), ("TXT2_PRISM" + std::to_string(k + 1)).c_str())) return k;
  return -1;
}
// 1..4 for the shaking captions, 0 for TXT2_TODO (the last caption drawn), -1 otherwise.
int CaptionOf(const std::string& name) {
  for (int k = 1; k <= 4; k++)
    if (!strcasecmp(name.c_str(), ("TXT2_Caption" + std::to_string(k)).c_str())) return k;
  return strcasecmp(name.c_str(), "TXT2_TODO") == 0 ? 0 : -1;
}

class ShowCaptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CONTENT_OpenGeneratedShow(kShow));
    if (IsSkipped()) return;
    view_ = VIEW_Create(320, 240, 160, 120, 320, nullptr);
    ASSERT_TRUE(view_);
    VIEW_Set(view_);
    ASSERT_NO_FATAL_FAILURE(CONTENT_LoadShowScript());
    for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) {
      const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
      bases_.push_back({GUIO_NameOf(e->Function), e->Start + e->Delay, e->End});
    }
    for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next) {
      const GUIO_Entry* e = &((const GUIO_LayerEntry*)n->Payload())->entry;
      layers_.push_back({GUIO_NameOf(e->Function), e->Start + e->Delay, e->End});
    }
    std::sort(bases_.begin(), bases_.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  }
  void TearDown() override {
    GUIO_Close();
    VIEW_Free(view_);
    CONTENT_CloseGeneratedShow();
  }

  // Every view pixel the caption k (1..4; 0: "todo:") can light, over all its jitter.
  std::vector<uint8_t> CaptionReach(FONT_Font* font, int k) {
    std::vector<uint8_t> plane((size_t)320 * 240, 0);
    if (k == 0) {
      FONT_DrawText(50, 100, "todo:", font, plane.data(), 25, true);
      return plane;
    }
    for (int dx = 0; dx <= 1; dx++)
      for (int dy = 0; dy <= 2; dy++) {
        FONT_DrawText(50 - dx, 100 - dy, TXT2_CaptionLine(k, 1), font, plane.data(), 18, true);
        FONT_DrawText(70 + dx, 130 + dy, TXT2_CaptionLine(k, 2), font, plane.data(), 18, true);
      }
    return plane;
  }

  // The text of PRISM picture k as the view receives it: rows 120..199 lit, and its shadow a
  // pixel down and to the right.
  std::vector<uint8_t> PrismReach(int k) {
    const char* names[3] = {"DATA\\prism.gif", "DATA\\prism2.gif", "DATA\\prism3.gif"};
    std::vector<uint8_t> plane((size_t)320 * 240, 0);
    TImage* im = IMAGE_Load(names[k], 8);
    EXPECT_TRUE(im && im->Width == 320 && im->Height == 200) << names[k];
    if (!im || im->Width != 320 || im->Height != 200) return plane;
    for (int y = 120; y < 200; y++)
      for (int x = 0; x < 320; x++)
        if (im->Bits[(size_t)y * im->Pitch + x]) {
          plane[(size_t)y * 320 + x] = 1;
          if (y + 1 < 240 && x + 1 < 320) plane[(size_t)(y + 1) * 320 + x + 1] = 1;
        }
    IMAGE_Free(im);
    return plane;
  }

  View* view_ = nullptr;
  std::vector<Span> bases_, layers_;
};

TEST_F(ShowCaptions, PrismLinesRunAsLayersOneAtATimeOverARedrawnPicture) {
  for (const Span& b : bases_)
    EXPECT_LT(PrismOf(b.name), 0) << b.name << " runs as a base at " << b.start
                                  << " ms: nothing redraws under it, so its line piles onto the last frame";
  int prismLayers = 0;
  for (size_t i = 0; i < layers_.size(); i++) {
    const Span& l = layers_[i];
    if (PrismOf(l.name) < 0) continue;
    prismLayers++;
    for (size_t j = i + 1; j < layers_.size(); j++) {
      if (PrismOf(layers_[j].name) < 0) continue;
      EXPECT_FALSE(Overlap(l, layers_[j])) << l.name << " and " << layers_[j].name << " run together at "
                                           << std::max(l.start, layers_[j].start) << " ms";
    }
    // Some base redraws the view for the whole of the line's span.
    int32_t covered = l.start;
    for (const Span& b : bases_)
      if (b.start <= covered && b.end > covered && b.name != "NOTHING") covered = b.end;
    EXPECT_GE(covered, l.end) << l.name << " at " << l.start << " ms outlasts the bases under it";
  }
  EXPECT_GT(prismLayers, 0) << "the running order shows no PRISM line at all";
}

TEST_F(ShowCaptions, NoLineSharesAPixelWithTheCaptionUnderIt) {
  FONT_Font* font = FONT_Load("data\\fontzm01.gif");
  ASSERT_TRUE(font);
  std::vector<uint8_t> prism[3] = {PrismReach(0), PrismReach(1), PrismReach(2)};
  int checked = 0;
  for (const Span& l : layers_) {
    const int k = PrismOf(l.name);
    if (k < 0) continue;
    for (const Span& b : bases_) {
      if (!Overlap(l, b) || CaptionOf(b.name) < 0) continue;
      // TXT2_TODO shows the caption drawn last, "todo:" before any.
      int caption = CaptionOf(b.name);
      if (caption == 0)
        for (const Span& before : bases_)
          if (before.start < b.start && CaptionOf(before.name) > 0) caption = CaptionOf(before.name);
      const std::vector<uint8_t> text = CaptionReach(font, caption);
      int shared = 0;
      for (size_t i = 0; i < text.size(); i++) shared += text[i] && prism[k][i];
      EXPECT_EQ(shared, 0) << l.name << " over " << b.name << " at " << l.start << " ms";
      checked++;
    }
  }
  FONT_Free(font);
  // The show lays its lines under a caption: the check above must have had something to do.
  EXPECT_GT(checked, 0);
}

}  // namespace

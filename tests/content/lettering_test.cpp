// Every caption and greeting of the show, drawn with the show's font as the parts draw it (the
// same advance, every copy at every place its jitter can put it): no two letters touch, and the
// dot of an "i" or "j" stays apart from its stem under any pair of copies, so it never reads as
// an "l".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "generated_show.h"
#include "files/concat.h"
#include "files/file.h"
#include "gfx2d/font.h"
#include "parts/greetz.h"
#include "parts/scena.h"
#include "parts/txt2.h"
#include "video/view.h"

namespace {

const std::string kShow = std::string(PRISMAR_TEST_BINARY_DIR) + "/show";
const int kW = 320, kH = 240;

struct Offset {
  int dx, dy;
};

// One line as a part draws it: the text, its place and advance, and for each copy drawn in a
// frame the offsets its jitter can give it.
struct Line {
  std::string source, text;
  int x, y, advance;
  std::vector<std::vector<Offset>> copies;
};

std::vector<Offset> Grid(int dx0, int dx1, int dy0, int dy1) {
  std::vector<Offset> out;
  for (int dx = dx0; dx <= dx1; dx++)
    for (int dy = dy0; dy <= dy1; dy++) out.push_back({dx, dy});
  return out;
}

// The show's lines of text, with the jitter of the part that draws each.
std::vector<Line> ShowLines() {
  std::vector<Line> lines;
  for (int k = 1; k <= 4; k++) {
    // A steady copy and one shaken copy: the first line up and left, the second down and right.
    lines.push_back({"caption " + std::to_string(k), TXT2_CaptionLine(k, 1), 50, 100, 18,
                     {{{0, 0}}, Grid(-1, 0, -2, 0)}});
    lines.push_back({"caption " + std::to_string(k), TXT2_CaptionLine(k, 2), 70, 130, 18,
                     {{{0, 0}}, Grid(0, 1, 0, 2)}});
  }
  lines.push_back({"first caption", "todo:", 50, 100, 25, {{{0, 0}}}});
  int32_t x = 0;
  for (int32_t i = 0; const char* text = SCENA_Caption(i, &x); i++)
    lines.push_back({"scroller caption", text, x, 185, 16, {{{0, 0}}}});
  // Two windows hold a greeting at once, each drawing it with its own jitter.
  const GREETZ_Entry* greetings = GREETZ_Entries();
  for (int i = 0; i < GREETZ_EntryCount; i++)
    lines.push_back({"greeting", greetings[i].Text, greetings[i].X, greetings[i].Y, 16,
                     {Grid(0, 1, 0, 4), Grid(0, 1, 0, 4)}});
  return lines;
}

class Lettering : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CONTENT_OpenGeneratedShow(kShow));
    if (IsSkipped()) return;
    view_ = VIEW_Create(kW, kH, kW / 2, kH / 2, kW, nullptr);
    ASSERT_TRUE(view_);
    VIEW_Set(view_);
    font_ = FONT_Load("data\\fontzm01.gif");
    ASSERT_TRUE(font_);
  }
  void TearDown() override {
    FONT_Free(font_);
    VIEW_Free(view_);
    CONTENT_CloseGeneratedShow();
  }

  // Letter `index` of the line, every copy at the offsets chosen, into a plane of the view.
  std::vector<uint8_t> Letter(const Line& line, size_t index, const std::vector<Offset>& at) {
    std::vector<uint8_t> plane((size_t)kW * kH, 0);
    const char one[2] = {line.text[index], 0};
    for (const Offset& o : at)
      FONT_DrawText(line.x + (int)index * line.advance + o.dx, line.y + o.dy, one, font_, plane.data(),
                    line.advance, true);
    return plane;
  }

  // Calls f with every choice of one offset per copy.
  template <class F>
  static void EachPlacing(const Line& line, F f) {
    std::vector<size_t> pick(line.copies.size(), 0);
    for (;;) {
      std::vector<Offset> at;
      for (size_t c = 0; c < pick.size(); c++) at.push_back(line.copies[c][pick[c]]);
      f(at);
      size_t c = 0;
      while (c < pick.size() && ++pick[c] == line.copies[c].size()) pick[c++] = 0;
      if (c == pick.size()) return;
    }
  }

  View* view_ = nullptr;
  FONT_Font* font_ = nullptr;
};

// Pieces of a plane's ink, joined through the eight neighbours.
int Pieces(const std::vector<uint8_t>& plane) {
  std::vector<uint8_t> seen(plane.size(), 0);
  int pieces = 0;
  std::vector<int> stack;
  for (int start = 0; start < kW * kH; start++) {
    if (!plane[start] || seen[start]) continue;
    pieces++;
    stack.assign(1, start);
    seen[start] = 1;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      const int x = p % kW, y = p / kW;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= kW || ny >= kH) continue;
          const int q = ny * kW + nx;
          if (plane[q] && !seen[q]) seen[q] = 1, stack.push_back(q);
        }
    }
  }
  return pieces;
}

TEST_F(Lettering, NoTwoLettersTouchUnderAnyJitter) {
  for (const Line& line : ShowLines()) {
    SCOPED_TRACE(line.source + " \"" + line.text + "\"");
    int touches = 0;
    std::string where;
    EachPlacing(line, [&](const std::vector<Offset>& at) {
      // Each pixel's letter (-1: no ink); a pixel lit by two letters, or lit beside one of
      // another letter, is a touch.
      std::vector<int> owner((size_t)kW * kH, -1);
      for (size_t i = 0; i < line.text.size(); i++) {
        const std::vector<uint8_t> ink = Letter(line, i, at);
        for (size_t p = 0; p < ink.size(); p++)
          if (ink[p]) owner[p] = owner[p] >= 0 && owner[p] != (int)i ? -2 : (int)i;
      }
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
          const int a = owner[(size_t)y * kW + x];
          if (a == -1) continue;
          bool touch = a == -2;
          for (const Offset n : {Offset{1, 0}, Offset{0, 1}, Offset{1, 1}, Offset{-1, 1}}) {
            const int nx = x + n.dx, ny = y + n.dy;
            if (nx < 0 || ny >= kH || nx >= kW) continue;
            const int b = owner[(size_t)ny * kW + nx];
            touch |= b != -1 && b != a;
          }
          if (touch && touches++ == 0) where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    });
    EXPECT_EQ(touches, 0) << "letters meet, first at " << where;
  }
}

TEST_F(Lettering, TheDotOfIAndJStaysApartFromItsStem) {
  int dotted = 0;
  for (const Line& line : ShowLines())
    for (size_t i = 0; i < line.text.size(); i++) {
      const char c = line.text[i];
      if (c != 'i' && c != 'j') continue;
      dotted++;
      int joined = 0;
      EachPlacing(line, [&](const std::vector<Offset>& at) { joined += Pieces(Letter(line, i, at)) < 2; });
      EXPECT_EQ(joined, 0) << line.source << " \"" << line.text << "\": its '" << c << "' at " << i
                           << " melts into one stroke under the jitter";
    }
  // The show's texts have dotted letters: the check above must have had something to hold.
  EXPECT_GT(dotted, 0);
  // And the font's "l" is one stroke: the dot is what tells the two apart.
  const Line l{"font", "l", 0, 0, 16, {{{0, 0}}}};
  EXPECT_EQ(Pieces(Letter(l, 0, {{0, 0}})), 1);
}

}  // namespace

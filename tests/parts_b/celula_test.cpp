// CELULA: the RTZI level ramp, the cells' 16-bit window, the walkers' bounds, the sequences
// before their actions, and frames of the member, matrix, face and chip scenes.
#include <gtest/gtest.h>

#include <cstring>

#include "capture.h"
#include "fixtures.h"
#include "gfx2d/gfx.h"
#include "parts/celula.h"
#include "parts/creedz.h"
#include "parts/gbl.h"
#include "parts/transitions.h"
#include "parts/videos.h"
#include "platform/clock.h"

namespace {

TEST(CelulaRtzi, LevelRamps) {
  struct Case {
    float t, a, b;
    int level;
  } cases[] = {
      {0.0f, 0.4f, 0.6f, 0},     {0.2f, 0.4f, 0.6f, 63},    {0.4f, 0.4f, 0.6f, 127},
      {0.41f, 0.4f, 0.6f, 0},    {0.59f, 0.4f, 0.6f, 0},    {0.6f, 0.4f, 0.6f, -84},
      {0.8f, 0.4f, 0.6f, -42},   {0.9999f, 0.4f, 0.6f, 0},  {0.7f, 0.4f, 0.7f, -54},
      {0.69f, 0.4f, 0.7f, 0},    {0.5f, 0.0f, 0.0f, 0},  // no chip chosen yet: no level
  };
  for (const Case& c : cases)
    EXPECT_EQ(CELULA_RtziLevel(c.t, c.a, c.b), c.level) << c.t << " " << c.a << " " << c.b;
}

TEST(CelulaGlow, EdgesKeepTheReciprocalStep) {
  // Row 0 and columns 0 and 255 are never blurred: they keep 256 / b of the product step.
  CELULA_BuildGlow();
  const uint8_t* T = CELULA_Glow();
  EXPECT_EQ(T[0], 1);    // s = 128, 128: -16384 >> 8 = -64 -> 192 -> 256 / 192
  EXPECT_EQ(T[128], 2);  // s = 128, 258.0: -33024 >> 8 = -129 -> 127 -> 256 / 127
  EXPECT_EQ(T[255], 1);  // s = 128, 129.6: -16590 >> 8 = -65 -> 191 -> 1
  // The blurred interior is a glow: some bright texels, mostly faint ones.
  int bright = 0, faint = 0;
  for (int i = 256; i < 255 * 256; i++) (T[i] >= 64 ? bright : faint) += T[i] != 0;
  EXPECT_GT(bright, 100);
  EXPECT_GT(faint, bright);
}

// The cells as the window rule states them, for the comparison below.
std::vector<uint32_t> ModelCells(const std::vector<uint32_t>& start) {
  std::vector<int> blue(start.size()), green(start.size()), red(start.size());
  for (size_t i = 0; i < start.size(); i++) {
    blue[i] = start[i] & 0xFF;
    green[i] = (start[i] >> 8) & 0xFF;
    red[i] = (start[i] >> 16) & 0xFF;
  }
  const uint8_t* T = CELULA_Glow();
  for (int i = 9; i >= 1; i--) {
    const CELULA_Walker w = CELULA_GetWalker(i);
    for (int r = 0; r < 256; r++)
      for (int c = 0; c < 256; c++) {
        const int v = T[r * 256 + c];
        const size_t p = 5760 + ((w.y * 320 + w.x + r * 320 + c) % 65536);
        blue[p] += v;
        red[p] += v / 2;
        green[p] += v / 4;
      }
  }
  std::vector<uint32_t> out(start);
  for (size_t i = 0; i < out.size(); i++)
    out[i] = (start[i] & 0xFF000000u) | (uint32_t)std::min(255, red[i]) << 16 |
             (uint32_t)std::min(255, green[i]) << 8 | (uint32_t)std::min(255, blue[i]);
  for (int i = 0; i < 256; i++) out[222 * 320 + i] = 0;
  return out;
}

TEST(CelulaCells, WrapInsideTheSixteenBitWindow) {
  CELULA_BuildGlow();
  // Walker 1 at the bottom right wraps to the top of the window (row 18); walker 10 moves but
  // is not drawn.
  const CELULA_Walker places[10] = {{319, 199, 0, 0}, {0, 199, 0, 0}, {160, 100, 0, 0},
                                    {5, 3, 0, 0},     {319, 0, 0, 0}, {0, 0, 0, 0},
                                    {200, 150, 0, 0}, {77, 190, 0, 0}, {300, 20, 0, 0},
                                    {100, 100, 0, 0}};
  for (int i = 1; i <= 10; i++) CELULA_SetWalker(i, places[i - 1]);
  std::vector<uint32_t> buffer(320 * 240);
  for (size_t i = 0; i < buffer.size(); i++) buffer[i] = (uint32_t)(i * 2654435761u) & 0x3F3F3F3Fu;
  const std::vector<uint32_t> start = buffer;
  CELULA_DrawCells(buffer.data());
  EXPECT_EQ(buffer, ModelCells(start));
  // Nothing above the window (rows 0..17) or past its end changes.
  for (int i = 0; i < 5760; i++) ASSERT_EQ(buffer[i], start[i]);
  for (int i = 5760 + 65536; i < 320 * 240; i++) ASSERT_EQ(buffer[i], start[i]);
  // The wrapped sprite of walker 1 reaches row 18.
  int changedRow18 = 0;
  for (int x = 0; x < 320; x++) changedRow18 += buffer[18 * 320 + x] != start[18 * 320 + x];
  EXPECT_GT(changedRow18, 100);
}

TEST(CelulaCells, WalkersStayInBounds) {
  for (int i = 1; i <= 10; i++) CELULA_SetWalker(i, {0, 0, 0, 0});
  bool moved = false;
  for (int step = 0; step < 3000; step++) {
    CELULA_Walk();
    for (int i = 1; i <= 10; i++) {
      const CELULA_Walker w = CELULA_GetWalker(i);
      ASSERT_TRUE(w.x >= 0 && w.x <= 319 && w.y >= 0 && w.y <= 199) << step;
      ASSERT_TRUE(w.vx >= -10 && w.vx <= 10 && w.vy >= -10 && w.vy <= 10) << step;
      moved |= w.x > 100 || w.y > 100;
    }
  }
  EXPECT_TRUE(moved);
}

// Everything CELULA reads: its own pictures, CREEDZ's (member codes, face, matrices, plane A)
// and the transitions' texture.
struct CelulaShow {
  ShowDir dir;
  CelulaShow() {
    auto plane = [](int x, int y) { return (uint8_t)((x / 20 + y / 20) % 2 ? 180 : 30); };
    dir.Gif8("ruido1.gif", 400, 240, [](int x, int y) { return (uint8_t)((x * 7 + y * 13) % 97); });
    dir.Gif8("fontzm01.gif", 416, 64, [](int, int) { return 0; });
    dir.Gif8("wrd1.gif", 256, 256, [](int x, int) { return (uint8_t)x; });
    dir.Gif8("new.gif", 320, 240, [](int x, int y) { return (uint8_t)((x + y) % 64 + 40); });
    for (const char* name : {"fex.gif", "jorvane.gif", "brectal.gif", "mireo.gif", "tobar.gif",
                             "quintar.gif", "tessarin.gif", "prismar.gif"})
      dir.Gif8(name, 320, 240, plane);
    for (const char* name : {"fexTrack.gif", "jorvcode.gif", "tobacode.gif", "breccode.gif",
                             "mireocod.gif", "matrix1.gif", "matrix2.gif", "matrix3.gif"})
      dir.Gif8(name, 256, 256, [](int x, int y) { return (uint8_t)(x % 32 < 12 || y % 40 < 6 ? 220 : 0); });
    dir.Gif8("quinface.gif", 256, 256, [](int x, int y) { return (uint8_t)(x ^ y); });
    dir.Gif8("partra.gif", 64, 64, [](int, int) { return 200; });
    dir.Gif8("partr.gif", 64, 64, [](int, int) { return 200; });
    dir.Tga32("prova1.tga", 256, 256, [](int x, int y) { return (uint32_t)(x << 16 | y << 8 | 0x40); });
    for (const char* name : {"chip1.gif", "chip1Txt.gif", "chip2.gif", "chip3.gif", "chip4.gif",
                             "chip5.gif", "chip6.gif", "chip7.gif"})
      dir.Gif8(name, 320, 240, [](int x, int y) { return (uint8_t)(x > 100 && x < 220 && y > 60 && y < 180 ? 250 : 0); });
  }
  bool Load() {
    return GBL_Init() && ADN_Init() && CREEDZ_Init() && CELULA_Init() && CELULA_InitChips();
  }
  ~CelulaShow() {
    CELULA_FreeChips();
    CELULA_Free();
    CREEDZ_Free();
    ADN_Free();
    GBL_Free();
  }
};

// Virtual time, so the walk timers run on every call of a frame 20 ms later.
struct VirtualFrames {
  int64_t micros = 1000000;
  VirtualFrames() {
    PLATFORM_UseVirtualClock(60);
    PLATFORM_SetVirtualMicros(micros);
  }
  ~VirtualFrames() { PLATFORM_UseVirtualClock(0); }
  void Next() { PLATFORM_SetVirtualMicros(micros += 20000); }
};

TEST(CelulaPart, SequencesBeforeTheirActionsDrawNothing) {
  UseMainView();
  CelulaShow show;
  ASSERT_TRUE(show.Load());
  VirtualFrames clock;
  ClearView(0x00336699);
  const std::vector<uint32_t> before = Snapshot();
  for (int i = 0; i < 3; i++, clock.Next()) {
    CELULA_Play(0.5f);
    CELULA_PlayMtx(0.5f);
    CELULA_RTZI(0.5f);
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST(CelulaPart, MemberScenesMoveAndAccumulateGlow) {
  UseMainView();
  CelulaShow show;
  ASSERT_TRUE(show.Load());
  VirtualFrames clock;
  ClearView(0x00202020);
  CELULA_ActionFex(0);  // captures the grey view
  std::vector<std::vector<uint32_t>> frames;
  for (int i = 0; i < 12; i++, clock.Next()) {
    CELULA_Play(i / 12.0f);
    if (i % 4 == 0) frames.push_back(Snapshot());
  }
  for (const auto& f : frames) EXPECT_GT(LitPixels(f, 20, 219), 300 * 190);
  EXPECT_GT(Differing(frames[0], frames[1]), 2000);
  EXPECT_GT(Differing(frames[1], frames[2]), 2000);
  // The red tint of mode 1: somewhere red rose above the grey.
  bool red = false;
  for (uint32_t p : frames[2]) red |= ((p >> 16) & 0xFF) > 0x80 && (p & 0xFF) < 0x40;
  EXPECT_TRUE(red);

  CELULA_ActionTessarin(0);
  std::vector<uint32_t> a, b;
  CELULA_PlayMtx(0.1f);
  a = Snapshot();
  clock.Next();
  CELULA_PlayMtx(0.6f);
  b = Snapshot();
  EXPECT_GT(Differing(a, b), 2000);
  EXPECT_EQ(LitPixels(b, 0, 19), 0);  // letterboxed

  // The face: the screen goes from the saved background to the face.
  CELULA_ActionQuintaris(0);
  CELULA_Play(0.5f);  // mode 2 reads the 32-bit face as an 8-bit texture
  CELULA_PlayQuin(0.0f);
  const std::vector<uint32_t> q0 = Snapshot();
  CELULA_PlayQuin(0.999f);
  const std::vector<uint32_t> q1 = Snapshot();
  EXPECT_GT(Differing(q0, q1), 30000);
  // Near the end the centred face shows (the fixture's face is x ^ y in grey): view (170, 100)
  // is face texel (138, 108).
  EXPECT_NEAR((int)(q1[100 * 320 + 170] & 0xFF), (138 ^ 108) & 0xFC, 4);
}

TEST(CelulaPart, ChipsGlowOverTheTurningTexture) {
  UseMainView();
  CelulaShow show;
  ASSERT_TRUE(show.Load());
  VirtualFrames clock;
  CELULA_RTZI_Action1(0);
  std::vector<std::vector<uint32_t>> frames;
  for (float t : {0.1f, 0.5f, 0.9f}) {
    CELULA_RTZI(t);
    frames.push_back(Snapshot());
    clock.Next();
    EXPECT_GT(LitPixels(frames.back(), 20, 219), 300 * 190) << t;
  }
  EXPECT_GT(Differing(frames[0], frames[1]), 5000);
  EXPECT_GT(Differing(frames[1], frames[2]), 5000);
  // In the middle (level 0) the chip's square lights the view to near white.
  EXPECT_GE(frames[1][120 * 320 + 160] & 0xFF, 0xF0u);
  for (auto action : {CELULA_RTZI_Action2, CELULA_RTZI_Action3, CELULA_RTZI_Action4,
                      CELULA_RTZI_Action5, CELULA_RTZI_Action6, CELULA_RTZI_Action7}) {
    action(0);
    CELULA_RTZI(0.75f);
    EXPECT_GT(LitPixels(Snapshot(), 20, 219), 300 * 190);
  }
}

TEST(CelulaPart, MissingPicturesFailTheLoads) {
  UseMainView();
  ErrorCapture errors;
  ShowDir dir;
  EXPECT_FALSE(CELULA_Init());
  dir.Gif8("new.gif", 320, 240, [](int, int) { return 1; });
  EXPECT_TRUE(CELULA_Init());
  dir.Gif8("chip1.gif", 320, 240, [](int, int) { return 1; });
  EXPECT_FALSE(CELULA_InitChips());  // chip1Txt is missing
  CELULA_FreeChips();
  CELULA_Free();
}

TEST(CelulaPart, RegistersInOrder) {
  EXPECT_EQ(RegisteredNames(CELULA_Register),
            (std::vector<std::string>{
                "CELULA_Play", "CELULA_PlayMtx", "CELULA_PlayQuin", "CELULA_ActionFex",
                "CELULA_ActionJorvane", "CELULA_ActionTobar", "CELULA_ActionBrec",
                "CELULA_ActionMireo", "CELULA_ActionQuintaris", "CELULA_ActionTessarin",
                "CELULA_RTZI", "CELULA_RTZI_Action1", "CELULA_RTZI_Action2",
                "CELULA_RTZI_Action3", "CELULA_RTZI_Action4", "CELULA_RTZI_Action5",
                "CELULA_RTZI_Action6", "CELULA_RTZI_Action7"}));
}

}  // namespace

// Every public function of the transitions, SPHERE and GREETZ, called through the registry as
// the timeline calls it, at several progress values: frames change with progress (or with the
// clock) and are not black where the part draws.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "guio/guio.h"
#include "parts/gbl.h"
#include "parts/greetz.h"
#include "parts/sphere.h"
#include "parts/transitions.h"
#include "gfx2d/warp.h"
#include "video/view.h"

namespace {

// A scene below the transitions: a colourful picture with detail in every row.
void Scene() {
  UseMainView();
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++)
      GBL_Bits[y * 320 + x] = ((uint32_t)(x * 255 / 319) << 16) | ((uint32_t)(y * 255 / 239) << 8) |
                              (uint32_t)(((x / 16 + y / 16) & 1) ? 200 : 40);
}

struct Smoke {
  const char* name;
  bool overScene;  // drawn over a scene (else over a black view)
  bool byClock;    // its motion follows the tick clock rather than t
};

const Smoke kFunctions[] = {
    {"HDIST_Action", true, false},      {"HDISTOUT_Action", true, false},
    {"HDISTIOUT_Action", true, false},  {"FADE_ABlanco", true, false},
    {"FADE_ANegro", true, false},       {"FADE_AInverso", true, false},
    {"FADE_DesdeBlanco", true, false},  {"FADE_DesdeNegro", true, false},
    {"FADE_DesdeInverso", true, false}, {"ADN_IN", false, false},
    {"ADN_2", false, true},             {"ADN_2F", false, false},
    {"ADN_OUT", false, false},          {"FADE_ABlancoAll", true, false},
    {"FADE_DesdeBlancoAll", true, false}, {"SPHERE_Scene1", false, false},
    {"GREETZ_Play", false, false},
};

TEST(PartsSmoke, FramesMoveAndAreLit) {
  TempShow show;
  UseMainView();
  show.WriteAll();
  ASSERT_TRUE(GBL_Init());
  ASSERT_TRUE(WARP_Init());
  ASSERT_TRUE(ADN_Init());
  ASSERT_TRUE(SPHERE_Init());
  ASSERT_TRUE(GREETZ_Init());
  GUIO_Init();
  ADN_Register();
  GREETZ_Register();
  SPHERE_Register();
  // The freeze-frame of a scene, as the script takes it before ADN_IN.
  SetTicks(1000);
  Scene();
  GUIO_FindPublicFunction("ADN_Action1")->function(0.0f);
  GUIO_FindPublicFunction("GREETZ_Action1")->function(0.0f);
  uint32_t ms = 1000;
  for (const Smoke& s : kFunctions) {
    SCOPED_TRACE(s.name);
    GUIO_Registry* r = GUIO_FindPublicFunction(s.name);
    ASSERT_STREQ(r->name, s.name);
    std::vector<std::vector<uint32_t>> frames;
    for (float t : {0.2f, 0.45f, 0.7f}) {
      ms += 40;
      SetTicks(s.byClock ? ms * 10 : ms);
      if (s.overScene) Scene(); else UseMainView();
      r->function(t);
      frames.push_back(Snapshot());
      EXPECT_GT(LitPixels(frames.back(), 20, 219), 200) << t;
    }
    EXPECT_GT(Differing(frames[0], frames[1]), 100);
    EXPECT_GT(Differing(frames[1], frames[2]), 100);
  }
  GUIO_Close();
  GREETZ_Free();
  SPHERE_Free();
  ADN_Free();
  WARP_Free();
  GBL_Free();
}

}  // namespace

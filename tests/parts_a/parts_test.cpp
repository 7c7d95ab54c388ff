// The opening parts as the driver sees them: the names each registers, in order; the loading
// steps failing on missing or ill-sized pictures; and a smoke run of every public function
// through the registry over a few frames. With PRISMAR_PARTS_A_FRAMES=DIR the smoke frames are
// also written there as PNGs for a look.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture.h"
#include "export/png.h"
#include "gfx2d/warp.h"
#include "guio/guio.h"
#include "guio/lists.h"
#include "guio/timeline.h"
#include "parts/creedz.h"
#include "parts/gbl.h"
#include "parts/logoini.h"
#include "parts/particles.h"
#include "parts/scena.h"
#include "parts/start.h"
#include "parts/txt2.h"
#include "parts/water.h"
#include "platform/clock.h"
#include "show_fixture.h"
#include "video/view.h"

namespace {

// Starts from a freshly initialised registry, so the result reflects what reg adds. The walk skips
// the list's first node and takes a name from each node after it; a list without a head gives an
// empty result. Names are copied into strings and can be compared after the registry is closed.
std::vector<std::string> RegisteredBy(void (*reg)()) {
  GUIO_Close();
  GUIO_Init();
  reg();
  std::vector<std::string> names;
  GUIO_Node* n = GUIO_RegistryList.head;
  for (n = n ? n->next : nullptr; n; n = n->next) names.push_back(((GUIO_Registry*)n->Payload())->name);
  GUIO_Close();
  return names;
}

TEST(PartsA, EachPartRegistersItsNamesInOrder) {
  struct Case {
    void (*reg)();
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {START_Register, {"START_Scene1"}},
      {GBL_Register, {"GBL_Marge"}},
      {SCENA_Register,
       {"SCENA_PLASMAIN", "SCENA_PLASMAINSTOP", "SCENA_SCROLLLEFT", "SCENA_SCROLLUP",
        "SCENA_SCROLLOUT", "SCENA_ActionInit"}},
      {LOGOINI_Register,
       {"LOGOINI_IN", "LOGOINI_LUZ", "LOGOINI_OUT", "LOGOINI_Action1", "LOGOINI_Action2",
        "LOGOINI_SpritesGrow"}},
      {TXT2_Register,
       {"TXT2_Caption1", "TXT2_Caption2", "TXT2_Caption3", "TXT2_Caption4", "TXT2_PRISM1",
        "TXT2_PRISM2", "TXT2_PRISM3", "TXT2_TODO"}},
      {CREEDZ_Register,
       {"CREEDZ_Play", "CREEDZ_ActionFex", "CREEDZ_ActionJorvane", "CREEDZ_ActionTobar",
        "CREEDZ_ActionBrec", "CREEDZ_ActionMireo", "CREEDZ_ActionQuintaris",
        "CREEDZ_ActionTessarin", "CREEDZ_ActionPrismar"}},
      {Particles_Register, {"Particles_Scene", "Particles_OnOf", "Particles_Zas"}},
  };
  for (const Case& c : cases) EXPECT_EQ(RegisteredBy(c.reg), c.names);
}

// TearDown frees these parts whether or not the test loaded them, with GBL last, as it is the
// first to be loaded. It runs while view and show still exist, since a fixture's members are
// destroyed only after TearDown.
class PartsLoad : public ::testing::Test {
 protected:
  void SetUp() override { show.WriteOpeningPictures(); }
  void TearDown() override {
    LOGOINI_Free();
    SCENA_Free();
    TXT2_Free();
    CREEDZ_Free();
    Particles_Free();
    GBL_Free();
  }
  TempShow show;
  MainView view;
};

TEST_F(PartsLoad, LoadingStepsFailOnMissingOrIllSizedPictures) {
  struct Case {
    const char* name;
    bool (*load)();
    const char* file;
    int width, height;  // 0: the file is removed; else a flat picture of that size replaces it
  };
  // An ill-sized row swaps in a readable picture that is only too small. For the code texture, 320
  // x 200 is 64000 texels, below the 65536 of the 256 x 256 picture it replaces, although it is
  // wider.
  const Case cases[] = {
      {"noise missing", GBL_Init, "data/ruido1.gif", 0, 0},
      {"font missing", GBL_Init, "data/fontzm01.gif", 0, 0},
      {"font too small", GBL_Init, "data/fontzm01.gif", 20, 3},
      {"spray missing", SCENA_Init, "data/spray2.tga", 0, 0},
      {"logo scroll missing", SCENA_Init, "data/logscrll.gif", 0, 0},
      {"logo missing", LOGOINI_Init, "data/tes_logo.gif", 0, 0},
      {"logo not full view", LOGOINI_Init, "data/tes_logo.gif", 320, 200},
      {"flare missing", LOGOINI_Init, "data/flares3.tga", 0, 0},
      {"flare too small", LOGOINI_Init, "data/flares2.tga", 32, 32},
      {"credit picture missing", CREEDZ_Init, "data/prismar.gif", 0, 0},
      {"work plane too small", CREEDZ_Init, "data/new.gif", 256, 256},
      {"code picture too small", CREEDZ_Init, "data/matrix3.gif", 64, 64},
      {"texture of too few texels", CREEDZ_Init, "data/jorvcode.gif", 320, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The full set is written anew for each row before one file is removed or replaced, so damage
    // from one row cannot make the next one fail.
    TempShow fresh;
    fresh.WriteOpeningPictures();
    if (c.width == 0)
      fresh.Remove(c.file);
    else if (std::string(c.file).find(".tga") != std::string::npos)
      fresh.WriteFlatTga(c.file, c.width, c.height, 0xFFFFFFFFu);
    else
      fresh.WriteFlatGif(c.file, c.width, c.height, 9);
    ErrorCapture errors;
    // The other parts are tried with GBL already loaded, and asserting that load shows that the
    // failure below comes from the part itself. GBL's own rows skip it, or the damaged file would
    // stop the test here.
    if (c.load != GBL_Init) {
      ASSERT_TRUE(GBL_Init());
    }
    EXPECT_FALSE(c.load());
    EXPECT_FALSE(errors.messages().empty());
    // GBL is dropped in each round, so the next row starts without it; the other parts are freed
    // in TearDown.
    GBL_Free();
  }
}

// Takes away one flare and one PRISM picture. The captured errors are not inspected: what counts
// is that Init returns true and that the particles still light the view.
TEST_F(PartsLoad, PartsWithOptionalPicturesStillLoad) {
  show.Remove("data/flare3.tga");
  show.Remove("data/prism.gif");
  ErrorCapture errors;
  ASSERT_TRUE(GBL_Init());
  EXPECT_TRUE(Particles_Init());
  EXPECT_TRUE(TXT2_Init());
  EXPECT_TRUE(START_Init());
  view.Fill(0);
  PLATFORM_SetVirtualMicros(0);
  Particles_Scene(0.3f);
  PLATFORM_UseVirtualClock(0);
  EXPECT_GT(CountLit(view.Copy()), 100) << "three flares of four still draw";
}

TEST_F(PartsLoad, LoadingOutsideTheShowViewIsRefused) {
  View* small = VIEW_Create(160, 120, 80, 60, 160, nullptr);
  VIEW_Set(small);
  ErrorCapture errors;
  ASSERT_TRUE(GBL_Init());
  EXPECT_FALSE(SCENA_Init());
  EXPECT_FALSE(LOGOINI_Init());
  EXPECT_FALSE(TXT2_Init());
  EXPECT_FALSE(CREEDZ_Init());
  EXPECT_TRUE(Particles_Init());
  Particles_Scene(0.5f);  // no buffers for this view: draws nothing
  // One message for each of the four refusals; a fifth would mean that GBL, Particles or the empty
  // scene had complained too.
  EXPECT_EQ(errors.messages().size(), 4u);
  VIEW_Free(small);
}

// Every public function through the registry, a few frames each, 20 ms of virtual time apart.
class PartsSmoke : public PartsLoad {
 protected:
  // GBL is loaded ahead of the other parts. The registry is emptied and then filled by the seven
  // Register functions, so Call finds these parts' names in it.
  void SetUp() override {
    PartsLoad::SetUp();
    WATER_Reset();
    PLATFORM_SetVirtualMicros(0);
    ASSERT_TRUE(GBL_Init());
    ASSERT_TRUE(WARP_Init());
    ASSERT_TRUE(START_Init());
    ASSERT_TRUE(LOGOINI_Init());
    ASSERT_TRUE(SCENA_Init());
    ASSERT_TRUE(TXT2_Init());
    ASSERT_TRUE(CREEDZ_Init());
    ASSERT_TRUE(Particles_Init());
    GUIO_Close();
    GUIO_Init();
    for (auto reg : {START_Register, LOGOINI_Register, SCENA_Register, TXT2_Register,
                     GBL_Register, CREEDZ_Register, Particles_Register})
      reg();
  }
  void TearDown() override {
    GUIO_Close();
    WARP_Free();
    PLATFORM_UseVirtualClock(0);
    PartsLoad::TearDown();
  }
  // The name is compared again after the lookup, ignoring case, so that a different entry cannot
  // run unnoticed. A failed ASSERT returns from Call alone: the calling test records the failure
  // and goes on with its frames.
  static void Call(const char* name, float t) {
    GUIO_Registry* r = GUIO_FindPublicFunction(name);
    ASSERT_NE(r, nullptr);
    ASSERT_STRCASEEQ(r->name, name);
    r->function(t);
  }
};

TEST_F(PartsSmoke, FramesMoveAndAreNotBlackWhereThePartsDraw) {
  struct Case {
    const char* action;    // run once before the frames, or nullptr
    const char* sequence;
    bool moves;            // consecutive frames differ
  };
  // The rows share one loaded set of parts, so their order matters. LOGOINI_Action1 fills the
  // mirror tables before LOGOINI_IN draws, and LOGOINI_OUT comes after LOGOINI_IN because it uses
  // up the logo that LOGOINI_IN refracts.
  const Case cases[] = {
      {"LOGOINI_Action1", "LOGOINI_IN", true},
      {"LOGOINI_SpritesGrow", "LOGOINI_LUZ", true},
      {nullptr, "LOGOINI_OUT", true},
      {nullptr, "SCENA_PLASMAIN", true},
      {nullptr, "SCENA_PLASMAINSTOP", false},
      {nullptr, "SCENA_SCROLLLEFT", true},
      {nullptr, "SCENA_SCROLLUP", true},
      {"SCENA_ActionInit", "SCENA_SCROLLOUT", true},
      {nullptr, "TXT2_Caption1", true},
      {nullptr, "TXT2_Caption2", true},
      {nullptr, "TXT2_Caption3", true},
      {nullptr, "TXT2_Caption4", true},
      {nullptr, "TXT2_TODO", true},
      {nullptr, "TXT2_PRISM1", false},
      {"CREEDZ_ActionJorvane", "CREEDZ_Play", true},
      {"CREEDZ_ActionPrismar", "CREEDZ_Play", true},
      {"Particles_Zas", "Particles_Scene", true},
      {nullptr, "GBL_Marge", false},
  };
  const char* dump = getenv("PRISMAR_PARTS_A_FRAMES");
  // Time runs on across the rows and never goes back. Steps of 20 ms exceed the 8 ms of the
  // particles and the 16 ms of the flicker and the blobs, so these timers can advance on each
  // frame.
  int64_t micros = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    // A picture to start from, as the scene before would have left it.
    for (int i = 0; i < 320 * 240; i++) view.Bits()[i] = 0x00302010u + (uint32_t)((i % 320) / 5);
    if (c.action) Call(c.action, 0.0f);
    std::vector<std::vector<uint32_t>> frames;
    for (float t : {0.1f, 0.35f, 0.6f, 0.85f}) {
      micros += 20000;
      PLATFORM_SetVirtualMicros(micros);
      Call(c.sequence, t);
      frames.push_back(view.Copy());
      if (dump) {
        const std::string path = std::string(dump) + "/" + c.sequence + "_" +
                                 std::to_string((int)(t * 100)) + ".png";
        EXPORT_WritePngBgrx(path.c_str(), view.Bits(), 320, 240, 320);
      }
    }
    for (const auto& f : frames) EXPECT_GT(CountLit(f), 20000);
    // A false value only leaves out the movement check; it does not demand equal frames.
    if (c.moves) {
      // Shaking captions jump by random amounts, so two neighbouring frames may happen to
      // match closely: the scene moves when some later frame differs from the first.
      int64_t most = 0;
      for (size_t i = 1; i < frames.size(); i++) most = std::max<int64_t>(most, Differing(frames[0], frames[i]));
      EXPECT_GT(most, 200);
    }
  }
  // START clears what was there.
  view.Fill(0x00FFFFFFu);
  // The view is white beforehand, so a scene that drew nothing would leave it fully lit and fail.
  Call("START_Scene1", 0.0f);
  EXPECT_EQ(CountLit(view.Copy(), 0, 239), 0);
}

}  // namespace

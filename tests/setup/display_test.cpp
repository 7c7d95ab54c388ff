// Display setup against a stand-in setup library and a made-up display list: the lookup order,
// what is offered, the read-back and the failure table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "base/memory.h"
#include "base/syswin.h"
#include "setup/ostrel.h"
#include "video/display.h"

namespace {

// --- the stand-in library: records what it is given, answers what the test sets ---
struct FakeLibrary {
  // Holds "open NAME" followed by the export names in the order they were asked for, including a
  // lookup that was refused.
  std::vector<std::string> lookups;
  const char* missing = nullptr;  // an export the library lacks
  bool opens = true;
  int closes = 0;
  std::vector<std::string> calls;  // "driver NAME", "res WxHxD"
  int32_t initArgs[8] = {};
  uint8_t initResult = 1;
  // The size, rate and priority differ from the presets in SetUp, so a choice that was not read
  // back shows up as the old value.
  int32_t width = 800, height = 600;
  uint8_t depth = 32, fullScreen = 0, looped = 1, sound = 0;
  int32_t flags = 6, quality = 22050, mmx = 0, priority = 5, driver = 1;
};
// The loader and the exports are plain function pointers that can't carry state, so the fakes
// share these globals. SetUp resets both before each test.
FakeLibrary g_fake;
std::vector<std::string> g_errors;

void FakeAddDriver(const char* d) { g_fake.calls.push_back(std::string("driver ") + d); }
void FakeAddResolution(int32_t w, int32_t h, int32_t d) {
  g_fake.calls.push_back("res " + std::to_string(w) + "x" + std::to_string(h) + "x" +
                         std::to_string(d));
}
uint8_t FakeInit(int32_t driver, int32_t w, int32_t h, int32_t d, uint8_t fs, uint8_t bil,
                 uint8_t ratio, uint8_t mmx) {
  // The byte arguments are widened to int32_t here so that the array matches initArgs element for
  // element and can be copied whole.
  int32_t args[8] = {driver, w, h, d, fs, bil, ratio, mmx};
  memcpy(g_fake.initArgs, args, sizeof args);
  return g_fake.initResult;
}
int32_t FakeGetDriver() { return g_fake.driver; }
void FakeGetResolution(int32_t* w, int32_t* h, uint8_t* d) {
  *w = g_fake.width;
  *h = g_fake.height;
  *d = g_fake.depth;
}
uint8_t FakeGetFullScreen() { return g_fake.fullScreen; }
uint8_t FakeGetLooped() { return g_fake.looped; }
uint8_t FakeGetSound() { return g_fake.sound; }
int32_t FakeGetSoundQuality() { return g_fake.quality; }
int32_t FakeGetSoundFlags() { return g_fake.flags; }
int32_t FakeGetMmx() { return g_fake.mmx; }
int32_t FakeGetPriority() { return g_fake.priority; }

struct Export {
  const char* name;
  void* fn;
};
// Searched by name, so the order of the rows has no effect; the order tests check is the caller's,
// taken from lookups.
const Export kFakeExports[] = {
    {"SETUP_AddDriver", (void*)FakeAddDriver},
    {"SETUP_AddResolution", (void*)FakeAddResolution},
    {"SETUP_Init", (void*)FakeInit},
    {"SETUP_GetDriver", (void*)FakeGetDriver},
    {"SETUP_GetResolution", (void*)FakeGetResolution},
    {"SETUP_GetFullScreen", (void*)FakeGetFullScreen},
    {"SETUP_GetLooped", (void*)FakeGetLooped},
    {"SETUP_GetSound", (void*)FakeGetSound},
    {"SETUP_GetSoundQuality", (void*)FakeGetSoundQuality},
    {"SETUP_GetSoundFlags", (void*)FakeGetSoundFlags},
    {"SETUP_GetMMX", (void*)FakeGetMmx},
    {"SETUP_GetPriority", (void*)FakeGetPriority},
};

DllHandle FakeOpen(const char* name) {
  g_fake.lookups.push_back(std::string("open ") + name);
  // The handle only has to be non-null. The other loader functions ignore it, so the address of
  // the fake will do.
  return g_fake.opens ? (DllHandle)&g_fake : nullptr;
}
bool FakeGetFunction(DllHandle, void** fn, const char* name) {
  // Recorded before the missing check, so a refused name is the last entry; FailureTable uses that
  // to show that the lookups stop there.
  g_fake.lookups.push_back(name);
  *fn = nullptr;
  if (g_fake.missing && !strcmp(name, g_fake.missing)) return false;
  for (const Export& e : kFakeExports)
    if (!strcmp(e.name, name)) *fn = e.fn;
  return *fn != nullptr;
}
bool FakeClose(DllHandle) {
  g_fake.closes++;
  return true;
}
const VIDEO_LibraryLoader kFakeLoader = {FakeOpen, FakeGetFunction, FakeClose};

// --- made-up display lists ---
void NoDisplays() {}
// Covers both filtering cases: the first screen loses only its 16-bit mode, while the second has
// nothing left and is offered 1024x768x32 instead.
void TwoDisplays() {
  VIDEO_AddDevice("drv0", "Main screen");
  VIDEO_AddMode(1920, 1080, 32);
  VIDEO_AddMode(1280, 720, 16);
  VIDEO_AddMode(640, 480, 32);
  VIDEO_AddDevice("drv1", "Old screen");  // no 32-bit mode at all
  VIDEO_AddMode(800, 600, 16);
  VIDEO_AddMode(640, 480, 8);
}
void ManyDisplays() {
  // Goes past both limits, 16 devices and 32 modes per device. Once a device is refused its modes
  // must be refused as well, and not be added to the last stored device.
  for (int i = 0; i < 20; i++) {
    std::string name = "screen " + std::to_string(i);
    bool stored = VIDEO_AddDevice(name.c_str(), name.c_str());
    EXPECT_EQ(stored, i < 16);
    for (int m = 0; m < 40; m++) EXPECT_EQ(VIDEO_AddMode(100 + m, 100, 32), stored && m < 32);
  }
}

void RecordError(const char* message) { g_errors.push_back(message); }

class DisplaySetup : public testing::Test {
 protected:
  void SetUp() override {
    g_fake = FakeLibrary();
    g_errors.clear();
    SYSWIN_SetErrorSink(RecordError);
    SYSWIN_SetErrorsQuiet(true);
    VIDEO_SetLibraryLoader(&kFakeLoader);
    VIDEO_SetEnumerator(TwoDisplays);
    SetupChoices = {320, 240, 32, 0, 1, 1, 1, 4, 44100, 4};
    SYSWIN_HasMMX = 1;
  }
  // The hooks outlive the fixture object, so they are cleared here to keep the fakes away from
  // tests that run later in the process.
  void TearDown() override {
    VIDEO_SetLibraryLoader(nullptr);
    VIDEO_SetEnumerator(nullptr);
    SYSWIN_SetErrorSink(nullptr);
    SYSWIN_SetErrorsQuiet(false);
  }
};

}  // namespace

TEST_F(DisplaySetup, BindsTheTwelveExportsInOrderAndOffersOnly32BitModes) {
  ASSERT_TRUE(VIDEO_SetupDisplay(320, 240, 32, 2));
  // The whole sequence is compared, one open and twelve exports, so moving a lookup in the code
  // under test fails here even if every function is still bound.
  std::vector<std::string> want = {"open ostrel",         "SETUP_Init",
                                   "SETUP_AddDriver",     "SETUP_GetDriver",
                                   "SETUP_AddResolution", "SETUP_GetResolution",
                                   "SETUP_GetFullScreen", "SETUP_GetLooped",
                                   "SETUP_GetSound",      "SETUP_GetSoundQuality",
                                   "SETUP_GetSoundFlags", "SETUP_GetMMX",
                                   "SETUP_GetPriority"};
  EXPECT_EQ(g_fake.lookups, want);
  std::vector<std::string> offered = {"driver Main screen", "res 1920x1080x32", "res 640x480x32",
                                      "driver Old screen", "res 1024x768x32"};
  EXPECT_EQ(g_fake.calls, offered);
  // Driver 0, the request, full screen, the two preset boxes, the processor's MMX.
  int32_t wantArgs[8] = {0, 320, 240, 32, 1, 1, 1, 1};
  for (int i = 0; i < 8; i++) EXPECT_EQ(g_fake.initArgs[i], wantArgs[i]) << i;
  // A successful run closes the library once, after the choices have been read back.
  EXPECT_EQ(g_fake.closes, 1);
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(DisplaySetup, ReadsEveryChoiceBack) {
  SYSWIN_HasMMX = 0;
  ASSERT_TRUE(VIDEO_SetupDisplay(320, 240, 32, 2));
  EXPECT_EQ(g_fake.initArgs[7], 0);  // no MMX in the processor: the box opens disabled
  EXPECT_EQ(SetupChoices.Width, 800);
  EXPECT_EQ(SetupChoices.Height, 600);
  EXPECT_EQ(SetupChoices.Bpp, 32);
  EXPECT_EQ(SetupChoices.Windowed, 1);       // full screen 0
  EXPECT_EQ(SetupChoices.Bilinear, 1);       // from SETUP_GetLooped
  EXPECT_EQ(SetupChoices.OriginalRatio, 0);  // from SETUP_GetSound
  EXPECT_EQ(SetupChoices.SoundFlags, 6);
  EXPECT_EQ(SetupChoices.SoundQuality, 22050);
  EXPECT_EQ(SetupChoices.MMX, 0);
  EXPECT_EQ(SetupChoices.Priority, 5);
  EXPECT_EQ(VIDEO_ClientWidth, 800);
  EXPECT_EQ(VIDEO_ClientHeight, 600);

  // SetUp does not run again inside a test, so SetupChoices still holds the first result. Windowed
  // must therefore go from 1 to 0, the inverse of the library's full screen byte.
  g_fake = FakeLibrary();
  g_fake.fullScreen = 1;
  ASSERT_TRUE(VIDEO_SetupDisplay(320, 240, 32, 2));
  EXPECT_EQ(SetupChoices.Windowed, 0);
}

TEST_F(DisplaySetup, KeepsTheTableLimits) {
  VIDEO_SetEnumerator(ManyDisplays);
  ASSERT_TRUE(VIDEO_SetupDisplay(320, 240, 32, 2));
  EXPECT_EQ(VIDEO_DeviceCount(), 16);
  int drivers = 0, resolutions = 0;
  // rfind with position 0 matches only at the start of the string, so this sorts the calls by
  // prefix.
  for (const std::string& c : g_fake.calls) (c.rfind("driver", 0) == 0 ? drivers : resolutions)++;
  EXPECT_EQ(drivers, 16);
  EXPECT_EQ(resolutions, 16 * 32);
  // Entry 0 is the first driver and entries 1 to 32 are its modes, of widths 100 to 131, so entry
  // 32 is mode m = 31.
  EXPECT_EQ(g_fake.calls[32], "res 131x100x32");  // the last of the first screen's 32
}

// The two missing-export rows take the first and the last name looked up, the two ends of the
// binding sequence. The EXIT row is a refusal by the user and must leave no error report.
TEST_F(DisplaySetup, FailureTable) {
  struct Case {
    const char* what;
    VIDEO_Enumerator displays;
    bool opens;
    const char* missing;
    uint8_t initResult;
    const char* message;  // nullptr: no report
  } cases[] = {
      {"no display", NoDisplays, true, nullptr, 1, "Device count=0"},
      {"library missing", TwoDisplays, false, nullptr, 1, "Video Initializing DLL menu"},
      {"first export missing", TwoDisplays, true, "SETUP_Init", 1,
       "Video Initializing, getting functions from DLL"},
      {"last export missing", TwoDisplays, true, "SETUP_GetPriority", 1,
       "Video Initializing, getting functions from DLL"},
      {"EXIT", TwoDisplays, true, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one SetUp, so the fake, the errors and the choices are set afresh for each;
    // otherwise the single-error and last-lookup checks would see earlier cases.
    g_fake = FakeLibrary();
    g_fake.opens = c.opens;
    g_fake.missing = c.missing;
    g_fake.initResult = c.initResult;
    g_errors.clear();
    SetupChoices = {320, 240, 32, 0, 1, 1, 1, 4, 44100, 4};
    VIDEO_SetEnumerator(c.displays);
    EXPECT_FALSE(VIDEO_SetupDisplay(320, 240, 32, 2));
    if (c.message) {
      ASSERT_EQ(g_errors.size(), 1u);
      EXPECT_EQ(g_errors[0], c.message);
    } else {
      EXPECT_TRUE(g_errors.empty());
    }
    EXPECT_EQ(g_fake.closes, 0);  // on a failure the library stays loaded
    if (c.missing) {
      EXPECT_EQ(g_fake.lookups.back(), c.missing);  // no lookup after it
    }
    // The fake would have answered 800 and 5, so the presets 320 and 4 show that a failed setup
    // leaves the choices alone.
    EXPECT_EQ(SetupChoices.Width, 320);
    EXPECT_EQ(SetupChoices.Priority, 4);
  }
}

TEST_F(DisplaySetup, WithoutTheDialogTakesTheArgumentsAndDefaults) {
  struct Case {
    int flags;
    uint8_t windowed;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    // The size, depth and Windowed value start at 1, 1, 1 and 9, which match none of the expected
    // results except Windowed 1 against 9, so a field left unwritten is caught.
    SetupChoices = {1, 1, 1, 9, 1, 1, 1, 4, 44100, 4};
    ASSERT_TRUE(VIDEO_SetupDisplay(320, 240, 32, c.flags));
    EXPECT_EQ(SetupChoices.Width, 320);
    EXPECT_EQ(SetupChoices.Height, 240);
    EXPECT_EQ(SetupChoices.Bpp, 32);
    EXPECT_EQ(SetupChoices.Windowed, c.windowed);
    EXPECT_EQ(VIDEO_ClientWidth, 320);
  }
  EXPECT_TRUE(g_fake.lookups.empty());  // the library is not loaded
}

namespace {
struct ExitCalled {
  int code;
};
// Throwing takes control out of VIDEO_SetPixelFormat and back to the test, where a real exit would
// end the test process.
void ThrowingExit(int code) { throw ExitCalled{code}; }
}  // namespace

TEST_F(DisplaySetup, PixelFormatAttributes) {
  // The first half depends on video being down, so a subsystem left running by another test stops
  // this one here.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  // Without a video subsystem SDL refuses the attributes: the report, then the exit (code 0).
  SYSWIN_SetExitHook(ThrowingExit);
  // An exit with code 0 is expected, so the start value must be something else to show that the
  // hook was called.
  int code = -1;
  try {
    VIDEO_SetPixelFormat();
  } catch (const ExitCalled& e) {
    code = e.code;
  }
  // Cleared before the checks, because a failing ASSERT returns at once and would leave the
  // throwing hook installed.
  SYSWIN_SetExitHook(nullptr);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "Failed to set up pixel format, aborting");

  // With video up the attributes are taken (they can only be read back from a context).
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  // SDL chooses its video driver in this call, so the hint has to be set before it. The dummy
  // driver needs no screen.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  g_errors.clear();
  SYSWIN_SetExitHook(ThrowingExit);
  for (uint8_t bpp : {32, 16}) {
    SetupChoices.Bpp = bpp;
    // A refused attribute would reach the exit hook and throw, so no exception means that this
    // depth was accepted.
    EXPECT_NO_THROW(VIDEO_SetPixelFormat());
  }
  SYSWIN_SetExitHook(nullptr);
  // An EXPECT and not an ASSERT, so that the video subsystem is shut down below even when the
  // check fails.
  EXPECT_TRUE(g_errors.empty());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

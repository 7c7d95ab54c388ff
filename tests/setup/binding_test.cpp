// The built libostrel.so, loaded the way the program loads it. Each case runs in a fresh
// child process, since the library keeps its one dialog for as long as it is mapped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/memory.h"
#include "files/file.h"
#include "setup/ostrel.h"
#include "video/display.h"

namespace {

// Only lib starts with a value. The function pointers are unset until Bind has run, so they may be
// called only after it returned true.
struct BoundLibrary {
  DllHandle lib = nullptr;
  SETUP_AddDriverFn addDriver;
  SETUP_AddResolutionFn addResolution;
  SETUP_InitFn init;
  SETUP_GetDriverFn getDriver;
  SETUP_GetResolutionFn getResolution;
  SETUP_GetByteFn getFullScreen, getLooped, getSound;
  SETUP_GetInt32Fn getSoundFlags, getSoundQuality, getMmx, getPriority;
};

// Binds every export; the failures are written to problems.
bool Bind(BoundLibrary* s, std::string* problems) {
  s->lib = DLL_Open("ostrel");
  if (!s->lib) {
    *problems += "DLL_Open(\"ostrel\") found no library beside the executable\n";
    return false;
  }
  // Pairs each export's name with the address of its typed pointer, seen as void**, so that one
  // loop can fill them all. A new export needs a field above and a row here.
  struct {
    const char* name;
    void** slot;
  } table[] = {
      {"SETUP_AddDriver", (void**)&s->addDriver},
      {"SETUP_AddResolution", (void**)&s->addResolution},
      {"SETUP_Init", (void**)&s->init},
      {"SETUP_GetDriver", (void**)&s->getDriver},
      {"SETUP_GetResolution", (void**)&s->getResolution},
      {"SETUP_GetFullScreen", (void**)&s->getFullScreen},
      {"SETUP_GetLooped", (void**)&s->getLooped},
      {"SETUP_GetSound", (void**)&s->getSound},
      {"SETUP_GetSoundFlags", (void**)&s->getSoundFlags},
      {"SETUP_GetSoundQuality", (void**)&s->getSoundQuality},
      {"SETUP_GetMMX", (void**)&s->getMmx},
      {"SETUP_GetPriority", (void**)&s->getPriority},
  };
  bool ok = true;
  // The loop goes on after a failure, so one run names every missing export. A lookup that reports
  // success but leaves a null pointer counts as missing too.
  for (auto& t : table)
    if (!DLL_GetFunction(s->lib, t.slot, t.name) || !*t.slot) {
      *problems += std::string("missing export ") + t.name + "\n";
      ok = false;
    }
  return ok;
}

// Order matters: a resolution belongs to the driver added just before it, so driver 1 has
// 1280x1024 as its entry 0. 320x240x32 is on driver 1 alone, which the wrong-driver case relies
// on.
void Feed(const BoundLibrary& s) {
  s.addDriver("Main screen");
  s.addResolution(1920, 1080, 32);
  s.addResolution(1024, 768, 32);
  s.addDriver("Side screen");
  s.addResolution(1280, 1024, 32);
  s.addResolution(320, 240, 32);
}

// Ends the child: 0 when every check held, else 1 with the failures on stderr.
[[noreturn]] void Finish(const std::string& problems) {
  // _exit runs no exit handlers or static destructors and flushes no stdio buffers, so the text is
  // flushed by hand first.
  fputs(problems.c_str(), stderr);
  fflush(stderr);
  _exit(problems.empty() ? 0 : 1);
}

// A gtest expectation failing in the child would not reach the parent, so mismatches are collected
// as text and turned into the exit code by Finish. The macro needs a std::string named problems in
// scope, carries on after a mismatch and compares both sides as long.
#define CHECK_EQ(got, want)                                                         \
  do {                                                                              \
    long g_ = (long)(got), w_ = (long)(want);                                       \
    if (g_ != w_)                                                                   \
      problems += std::string(#got) + " = " + std::to_string(g_) + ", expected " + \
                  std::to_string(w_) + "\n";                                        \
  } while (0)

void RunIsConfirmedProgrammatically() {
  std::string problems;
  BoundLibrary s;
  if (!Bind(&s, &problems)) Finish(problems);
  Feed(s);
  // The script stands in for the user's clicks and has to be set before SETUP_Init, which acts on
  // it and returns the outcome.
  setenv(OSTREL_SCRIPT_VARIABLE, "driver 1 resolution 0 fullscreen stereo 22khz priority 1 run", 1);
  CHECK_EQ(s.init(0, 320, 240, 32, 1, 1, 0, 1), 1);
  int32_t w = 0, h = 0;
  uint8_t d = 0;
  s.getResolution(&w, &h, &d);
  CHECK_EQ(s.getDriver(), 1);
  CHECK_EQ(w, 1280);
  CHECK_EQ(h, 1024);
  CHECK_EQ(d, 32);
  // Full screen went in as 1, and the script's "fullscreen" word turned it off.
  CHECK_EQ(s.getFullScreen(), 0);
  CHECK_EQ(s.getLooped(), 1);  // "Bilinear Filter" as passed in
  CHECK_EQ(s.getSound(), 0);   // "Original Ratio" as passed in
  CHECK_EQ(s.getMmx(), 1);
  CHECK_EQ(s.getSoundFlags(), 6);
  CHECK_EQ(s.getSoundQuality(), 22050);
  CHECK_EQ(s.getPriority(), 1);
  CHECK_EQ(DLL_Close(s.lib), true);
  Finish(problems);
}

void ExitKeepsTheBytesPassedIn() {
  std::string problems;
  BoundLibrary s;
  if (!Bind(&s, &problems)) Finish(problems);
  Feed(s);
  setenv(OSTREL_SCRIPT_VARIABLE, "driver 1 fullscreen 11khz exit", 1);
  // The four bytes go in as 1, 0, 1, 0, so a getter that returned its neighbour's value would be
  // noticed. The script alters full screen, driver and rate before it exits, and the checks below
  // show that none of this is kept.
  CHECK_EQ(s.init(0, 320, 240, 32, 1, 0, 1, 0), 0);
  CHECK_EQ(s.getFullScreen(), 1);
  CHECK_EQ(s.getLooped(), 0);
  CHECK_EQ(s.getSound(), 1);
  CHECK_EQ(s.getMmx(), 0);
  CHECK_EQ(s.getDriver(), 0);
  CHECK_EQ(s.getSoundQuality(), 0);
  Finish(problems);
}

void WrongDriverOpensOnDriverZero() {
  std::string problems;
  BoundLibrary s;
  if (!Bind(&s, &problems)) Finish(problems);
  Feed(s);
  setenv(OSTREL_SCRIPT_VARIABLE, "run", 1);
  // Feed adds drivers 0 and 1 only, so 7 is out of range. The dialog reports that on stderr, where
  // the test looks for the message, and still returns 1 from driver 0.
  CHECK_EQ(s.init(7, 320, 240, 32, 1, 1, 1, 1), 1);
  int32_t w = 0, h = 0;
  uint8_t d = 0;
  s.getResolution(&w, &h, &d);
  CHECK_EQ(s.getDriver(), 0);
  CHECK_EQ(w, 1920);  // 320x240x32 is not on driver 0: its first entry
  Finish(problems);
}

// The program's own path: displays listed, the library found, fed and read back.
void ProgramPathThroughTheLibrary() {
  std::string problems;
  VIDEO_SetEnumerator([] {
    VIDEO_AddDevice("d0", "Screen A");
    VIDEO_AddMode(1600, 900, 32);
    VIDEO_AddMode(320, 240, 32);
    VIDEO_AddDevice("d1", "Screen B");
    VIDEO_AddMode(640, 480, 16);  // not offered: B gets 1024x768x32
  });
  setenv(OSTREL_SCRIPT_VARIABLE, "driver 1 bilinear 3d run", 1);
  // The last argument, 2, asks for the dialog; with 0 or 1 the library is not loaded at all.
  CHECK_EQ(VIDEO_SetupDisplay(320, 240, 32, 2), true);
  CHECK_EQ(SetupChoices.Width, 1024);
  CHECK_EQ(SetupChoices.Height, 768);
  CHECK_EQ(SetupChoices.Bpp, 32);
  CHECK_EQ(SetupChoices.Windowed, 0);
  CHECK_EQ(SetupChoices.Bilinear, 0);
  CHECK_EQ(SetupChoices.OriginalRatio, 1);
  CHECK_EQ(SetupChoices.SoundFlags, 0);
  // The script names no rate or priority and SETUP_Init takes neither, so 44100 and 3 are the
  // dialog's own starting values.
  CHECK_EQ(SetupChoices.SoundQuality, 44100);
  CHECK_EQ(SetupChoices.Priority, 3);
  Finish(problems);
}

}  // namespace

class SetupLibraryBinding : public testing::Test {
 protected:
  // The threadsafe style runs the test binary again for the child instead of only forking, so no
  // state from earlier tests in the parent is carried over.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Bind's result can be ignored here because its failures are already in problems, and lib is
// tested before each use. The mangled name of a C++ method must not be found, or the library
// exports more than its C interface.
TEST_F(SetupLibraryBinding, ExportsOnlyTheSetupFunctionsAndUnloads) {
  // Everything about the library in one child: it is found by name beside the executable and
  // closes without harm (it stays mapped, so nothing it registered can dangle).
  EXPECT_EXIT(
      {
        std::string problems;
        BoundLibrary s;
        Bind(&s, &problems);
        void* f = nullptr;
        if (s.lib && DLL_GetFunction(s.lib, &f, "_ZN6ostrel10SetupModel7ConfirmEv") && f)
          problems += "the model's methods are exported\n";
        if (s.lib && !DLL_Close(s.lib)) problems += "DLL_Close failed\n";
        Finish(problems);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(SetupLibraryBinding, RunIsConfirmedProgrammatically) {
  EXPECT_EXIT(RunIsConfirmedProgrammatically(), testing::ExitedWithCode(0), "");
}

TEST_F(SetupLibraryBinding, ExitKeepsTheBytesPassedIn) {
  EXPECT_EXIT(ExitKeepsTheBytesPassedIn(), testing::ExitedWithCode(0), "");
}

// Exit code 0 is not enough here: the pattern must also be found in the child's stderr.
TEST_F(SetupLibraryBinding, WrongDriverOpensOnDriverZero) {
  EXPECT_EXIT(WrongDriverOpensOnDriverZero(), testing::ExitedWithCode(0),
              "Ostrel ERROR: Wrong driver initialization!");
}

// The enumerator, the environment variable and SetupChoices are changed in the child's memory
// only, so nothing has to be put back afterwards.
TEST_F(SetupLibraryBinding, ProgramPathThroughTheLibrary) {
  EXPECT_EXIT(ProgramPathThroughTheLibrary(), testing::ExitedWithCode(0), "");
}

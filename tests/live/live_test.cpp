// Live mode on a timeline of the test's own: reloads at the current clock, scripts that do not
// parse, names no part registers, pause, the page keys and the loop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/syswin.h"
#include "base/tempfile.h"
#include "files/concat.h"
#include "files/concat_build.h"
#include "files/file.h"
#include "guio/guio.h"
#include "guio/pos.h"
#include "guio/timeline.h"
#include "music/music.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "shell/live.h"
#include "show_files.h"
#include "video/overlay.h"

namespace {
struct Call {
  std::string who;
  int32_t t;
  float progress;
};
std::vector<Call> g_calls;
void Record(const char* who, float p) { g_calls.push_back({who, GUIO_Clock, p}); }
void SeqA(float p) { Record("A", p); }
void SeqB(float p) { Record("B", p); }
void Act(float p) { Record("act", p); }

// Each frame moves the virtual clock by 100 ms.
void TestFrame() {
  OVERLAY_Clear();
  PLATFORM_AdvanceFrame();
}

// The music position the test's table holds at t ms: order t / 1000, row (t % 1000) / 100.
uint32_t TablePosition(int32_t t) { return (uint32_t)(t / 1000) | ((uint32_t)((t % 1000) / 100) << 16); }

const char kFirst[] =
    "Version 2.0;\n"
    "GUIO_AppendSequence(SEQ_A,10,0,0);\n"
    "GUIO_AppendSequence(SEQ_B,10,0,0);\n"
    "GUIO_InsertAction(ACT,2);\n"
    "GUIO_End(0);\n";

class LiveTest : public ::testing::Test {
 protected:
  TempShowDir dir{"prismar-live-"};
  std::string script;

  void SetUp() override {
    GUIO_Close();
    GUIO_Init();
    GUIO_AddPublicFunction(SeqA, "SEQ_A");
    GUIO_AddPublicFunction(SeqB, "SEQ_B");
    GUIO_AddPublicFunction(Act, "ACT");
    LIVE_Reset();
    g_calls.clear();
    SYSWIN_Quit = 0;
    // The table: every millisecond of a minute.
    std::vector<uint8_t> pos(4 + 4 * 60000);
    int32_t n = 60000;
    memcpy(pos.data(), &n, 4);
    for (int32_t t = 0; t < n; t++) {
      uint32_t v = TablePosition(t);
      memcpy(pos.data() + 4 + 4 * t, &v, 4);
    }
    ASSERT_TRUE(dir.Save("GUI.POS", pos));
    POS_Reset();
    POS_Alloc(60);
    POS_Load();
    script = dir.Dir() + "/live.tgf";
    ASSERT_TRUE(SaveBytes(script, std::vector<uint8_t>(kFirst, kFirst + sizeof kFirst - 1)));
    PLATFORM_UseVirtualClock(10);
    GUIO_SetFrameHook(TestFrame);
    LIVE_Start(script.c_str(), -1);
    LIVE_Seek(0);
  }
  void TearDown() override {
    GUIO_SetFrameHook(nullptr);
    PLATFORM_UseVirtualClock(0);
    LIVE_Reset();
    POS_Reset();
    GUIO_Close();
  }
  // Runs frames until the clock reaches `ms`.
  void RunTo(int32_t ms) {
    for (int i = 0; i < 10000 && GUIO_Clock < ms; i++) ASSERT_TRUE(LIVE_Frame());
  }
  bool Reload(const std::string& text) { return LIVE_Reload(text.data(), (int32_t)text.size(), GUIO_Clock); }
};

TEST_F(LiveTest, ReloadRebuildsTheTimelineAtTheCurrentClock) {
  RunTo(5000);
  ASSERT_EQ(GUIO_Clock, 5000);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.back().who, "A");
  uint32_t starts = LIVE_MusicStarts();
  g_calls.clear();
  // B moves first and shrinks to 3 s; the action now falls at 4 s, before the clock.
  ASSERT_TRUE(Reload(
      "Version 2.0;\nGUIO_AppendSequence(SEQ_B,3,0,0);\nGUIO_AppendSequence(SEQ_A,10,0,0);\n"
      "GUIO_InsertAction(ACT,1);\nGUIO_End(0);\n"));
  EXPECT_TRUE(LIVE_GetStatus().ok);
  EXPECT_EQ(GUIO_Cursor, 13000);
  EXPECT_EQ(LIVE_MusicStarts(), starts + 1);
  EXPECT_EQ(LIVE_LastMusicPosition(), TablePosition(5000));
  std::string lines[24];
  int n = 0;
  LIVE_OverlayLines(lines, &n, 24);
  ASSERT_GT(n, 0);
  // The save is acknowledged over the picture, with the time running up to the clock took.
  EXPECT_EQ(lines[0].rfind("+reloaded live.tgf (ran up to 5.000 s in ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" s (50 frames))"), std::string::npos) << lines[0];
  // The new timeline ran from its start up to the clock, a frame every 100 ms as the session
  // plays: B up to 3 s, then A, the action at 4 s, each exactly as a show from the start.
  std::string order;
  for (const Call& c : g_calls) {
    if (order.empty() || order.back() != c.who[0]) order += c.who[0];
    if (c.who == "act") {
      EXPECT_EQ(c.t, 4000);
    } else if (c.who == "B") {
      EXPECT_LT(c.t, 3000);
    } else {
      EXPECT_GE(c.t, 3000);
    }
  }
  EXPECT_EQ(order, "BAaA");
  EXPECT_EQ(g_calls.size(), 51u);  // 50 frames, and the action once
  g_calls.clear();
  ASSERT_TRUE(LIVE_Frame());
  // At 5 s only A draws, at (5000 - 3000) / 10000: the action ran in its own frame.
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].who, "A");
  EXPECT_EQ(g_calls[0].t, 5000);
  EXPECT_FLOAT_EQ(g_calls[0].progress, 0.2f);
  RunTo(6000);
  for (const Call& c : g_calls) EXPECT_NE(c.who, "B");
}

TEST_F(LiveTest, ABrokenScriptKeepsTheRunningTimelineAndSaysWhereItBroke) {
  struct Case {
    const char* what;
    const char* text;
    int32_t line, column;  // of the fault itself
    const char* message;
  };
  const Case cases[] = {
      {"missing comma", "Version 2.0;\nGUIO_AppendSequence(SEQ_B,3,0,0);\nGUIO_AppendSequence(SEQ_A,3 0,0);\nGUIO_End(0);\n", 3, 28,
       "Expecting \",\" at 0"},
      {"letter in a number", "Version 2.0;\n\nGUIO_InsertAction(ACT,x2);\nGUIO_End(0);\n", 3, 23, "Expecting number in x2"},
      {"no end marker", "Version 2.0;\nGUIO_AppendSequence(SEQ_B,3,0,0);\n", 3, 1, "the script ends inside a command"},
      {"spaces before the semicolon", "Version 2.0;\nGUIO_AppendSequence ( SEQ_B , 3 , 0 , 0 ) ;\nGUIO_End(0);\n", 2, 40,
       "Expecting \";\" at"},
      // The command after it stands on the next line; the fault is on this one.
      {"semicolon missing at the end of a line",
       "Version 2.0;\nGUIO_AppendSequence(SEQ_B,3,0,0)\nGUIO_AppendSequence(SEQ_A,3,0,0);\nGUIO_End(0);\n", 2, 32,
       "Expecting \";\" at GUIO_AppendSequence"},
      {"version", "Version 3.0;\nGUIO_End(0);\n", 1, 9, "version 3.0"},
  };
  RunTo(3000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t before = GUIO_Clock;
    uint32_t starts = LIVE_MusicStarts();
    EXPECT_FALSE(Reload(c.text));
    const LIVE_Status& s = LIVE_GetStatus();
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.line, c.line);
    EXPECT_EQ(s.column, c.column);
    EXPECT_NE(s.message.find(c.message), std::string::npos) << s.message;
    // Nothing jumped: the old timeline goes on from where it was.
    EXPECT_EQ(LIVE_MusicStarts(), starts);
    EXPECT_EQ(GUIO_Cursor, 20000);
    g_calls.clear();
    ASSERT_TRUE(LIVE_Frame());
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].who, "A");
    EXPECT_EQ(g_calls[0].t, before + 100);
    // The overlay shows the message with its line.
    std::string lines[24];
    int n = 0;
    LIVE_OverlayLines(lines, &n, 24);
    ASSERT_GT(n, 0);
    EXPECT_NE(lines[0].find("live.tgf:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ":"),
              std::string::npos)
        << lines[0];
  }
  // Fixed: the status clears and the new text runs.
  ASSERT_TRUE(Reload("Version 2.0;\nGUIO_AppendSequence(SEQ_B,30,0,0);\nGUIO_End(0);\n"));
  EXPECT_TRUE(LIVE_GetStatus().ok);
  EXPECT_EQ(GUIO_Cursor, 30000);
}

int g_boxes = 0;
void CountBox(const char*, const char*) { g_boxes++; }

TEST_F(LiveTest, AParseErrorNeverOpensAMessageBox) {
  SYSWIN_SetBoxHook(CountBox);
  SYSWIN_SetReportMode(SYSWIN_REPORT_BOX);
  g_boxes = 0;
  EXPECT_FALSE(Reload("Version 2.0;\nGUIO_AppendSequence(SEQ_A,1,0;\nGUIO_End(0);\n"));
  EXPECT_EQ(g_boxes, 0);
  // Other reports still reach the box.
  SYSWIN_SetErrorsQuiet(true);
  SYSWIN_Error("a report of another part");
  SYSWIN_SetErrorsQuiet(false);
  EXPECT_EQ(g_boxes, 1);
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  SYSWIN_SetBoxHook(nullptr);
}

TEST_F(LiveTest, ANameNoPartRegistersIsNamedWithTheNearestOnes) {
  ASSERT_TRUE(Reload("Version 2.0;\nGUIO_AppendSequence(SEQ_AA,3,0,0);\nGUIO_End(0);\n"));
  const LIVE_Status& s = LIVE_GetStatus();
  EXPECT_TRUE(s.ok);
  EXPECT_NE(s.warning.find("SEQ_AA (SEQ_A?)"), std::string::npos) << s.warning;
}

TEST_F(LiveTest, ALongWarningWrapsBetweenWords) {
  ASSERT_TRUE(Reload(
      "Version 2.0;\nGUIO_AppendSequence(SEQ_AA,3,0,0);\nGUIO_AppendSequence(SEQUENCE_NOBODY_WROTE,3,0,0);\n"
      "GUIO_InsertAction(ACTION_FROM_ANOTHER_SHOW,1);\nGUIO_AppendSequence(SEQ_BB,3,0,0);\nGUIO_End(0);\n"));
  const std::string warning = LIVE_GetStatus().warning;
  ASSERT_GT(warning.size(), 51u) << warning;
  std::string lines[24];
  int n = 0;
  LIVE_OverlayLines(lines, &n, 24);
  std::string joined;
  int wrapped = 0;
  for (int i = 0; i < n; i++) {
    if (lines[i][0] != '?') continue;
    const std::string line = lines[i].substr(1);
    EXPECT_LE(line.size(), 51u) << line;
    joined += (wrapped++ ? " " : "") + line;
  }
  EXPECT_GE(wrapped, 2);
  // Put together again with one space at each break, the lines are the warning itself: no
  // word was cut in two.
  EXPECT_EQ(joined, warning);
}

TEST_F(LiveTest, PauseHoldsTheClockAndTheMusic) {
  RunTo(1000);
  LIVE_TogglePause();
  EXPECT_TRUE(MUSIC_Paused());
  for (int i = 0; i < 5; i++) ASSERT_TRUE(LIVE_Frame());
  EXPECT_EQ(GUIO_Clock, 1000);
  // A jump while paused draws the new time once (after running up to it).
  LIVE_Seek(4000);
  g_calls.clear();
  ASSERT_TRUE(LIVE_Frame());
  ASSERT_TRUE(LIVE_Frame());
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].t, 4000);
  LIVE_TogglePause();
  EXPECT_FALSE(MUSIC_Paused());
  // Time counts again from the resume: the first frame is still at 4 s.
  ASSERT_TRUE(LIVE_Frame());
  EXPECT_EQ(GUIO_Clock, 4000);
  ASSERT_TRUE(LIVE_Frame());
  EXPECT_EQ(GUIO_Clock, 4100);
}

TEST_F(LiveTest, TransportKeys) {
  struct Case {
    int key;
    bool shift;
    int32_t from, want;
  };
  const Case cases[] = {
      {PLATFORM_KEY_RIGHT, false, 3000, 4000},   {PLATFORM_KEY_LEFT, false, 3000, 2000},
      {PLATFORM_KEY_RIGHT, true, 3000, 13000},   {PLATFORM_KEY_LEFT, true, 3000, 0},
      {PLATFORM_KEY_NEXT, false, 3000, 10000},   {PLATFORM_KEY_PRIOR, false, 13000, 0},
      {PLATFORM_KEY_NEXT, false, 13000, 13000},  {PLATFORM_KEY_HOME, false, 13000, 0},
      {PLATFORM_KEY_RIGHT, true, 15000, 19999},  // held inside the show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << (c.shift ? " shifted" : "") << " at " << c.from);
    LIVE_Seek(c.from);
    LIVE_TogglePause();  // paused, so the clock stays where the key put it
    LIVE_KeyDown(c.key, c.shift, false);
    ASSERT_TRUE(LIVE_Frame());
    EXPECT_EQ(GUIO_Clock, c.want);
    EXPECT_EQ(LIVE_LastMusicPosition(), TablePosition(c.want));
    LIVE_TogglePause();
  }
  // Auto-repeat only moves the arrows, and piled-up presses become one jump.
  LIVE_Seek(3000);
  LIVE_TogglePause();
  uint32_t starts = LIVE_MusicStarts();
  LIVE_KeyDown(PLATFORM_KEY_SPACE, false, true);
  LIVE_KeyDown(PLATFORM_KEY_RIGHT, false, true);
  LIVE_KeyDown(PLATFORM_KEY_RIGHT, false, true);
  ASSERT_TRUE(LIVE_Frame());
  EXPECT_TRUE(LIVE_Paused());
  EXPECT_EQ(GUIO_Clock, 5000);
  EXPECT_EQ(LIVE_MusicStarts(), starts + 1);
}

TEST_F(LiveTest, TheLoopHoldsTheClockInsideTheBaseSequence) {
  RunTo(12000);
  LIVE_ToggleLoop();
  int32_t start = 0, end = 0;
  ASSERT_TRUE(LIVE_Looping(&start, &end));
  EXPECT_EQ(start, 10000);
  EXPECT_EQ(end, 20000);
  uint32_t starts = LIVE_MusicStarts();
  int wraps = 0, acts = 0;
  int32_t last = GUIO_Clock;
  for (int i = 0; i < 250; i++) {  // 25 s of frames
    g_calls.clear();
    ASSERT_TRUE(LIVE_Frame());
    ASSERT_GE(GUIO_Clock, 10000);
    ASSERT_LT(GUIO_Clock, 20000);
    if (GUIO_Clock < last) {
      wraps++;
      EXPECT_EQ(GUIO_Clock, 10000);
      EXPECT_EQ(LIVE_LastMusicPosition(), TablePosition(10000));
    }
    for (const Call& c : g_calls) acts += c.who == "act";
    last = GUIO_Clock;
  }
  EXPECT_EQ(wraps, 2);
  EXPECT_EQ(LIVE_MusicStarts(), starts + 2);
  EXPECT_EQ(acts, 2);  // the action 2 s in fires on every pass (the first came before the loop)
  LIVE_ToggleLoop();
  EXPECT_FALSE(LIVE_Looping(nullptr, nullptr));
  RunTo(19950);
  ASSERT_TRUE(LIVE_Frame());
  // The end of the show holds the last millisecond, paused.
  EXPECT_EQ(GUIO_Clock, 19999);
  EXPECT_TRUE(LIVE_Paused());
  // A jump back from the end plays on.
  LIVE_Seek(15000);
  EXPECT_FALSE(LIVE_Paused());
  ASSERT_TRUE(LIVE_Frame());
  ASSERT_TRUE(LIVE_Frame());
  EXPECT_EQ(GUIO_Clock, 15100);
}

TEST_F(LiveTest, AScriptThatDidNotParseAtTheStartRunsOnceFixed) {
  // A session that begins on a broken script has nothing to keep.
  LIVE_Reset();
  GUIO_ListClear(&GUIO_BaseList);
  GUIO_ListClear(&GUIO_LayerList);
  GUIO_ListClear(&GUIO_ActionList);
  GUIO_Cursor = GUIO_BaseStart = 0;
  const char broken[] = "Version 2.0;\nGUIO_AppendSequence(SEQ_A,1O,0,0);\nGUIO_End(0);\n";
  ASSERT_TRUE(SaveBytes(script, std::vector<uint8_t>(broken, broken + sizeof broken - 1)));
  LIVE_Start(script.c_str(), -1);
  LIVE_Seek(0);
  EXPECT_FALSE(LIVE_GetStatus().ok);
  EXPECT_EQ(GUIO_Cursor, 0);
  ASSERT_TRUE(LIVE_Frame());
  EXPECT_TRUE(LIVE_Paused());  // nothing to play
  ASSERT_TRUE(Reload(kFirst));
  EXPECT_FALSE(LIVE_Paused());
  g_calls.clear();
  ASSERT_TRUE(LIVE_Frame());
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].who, "A");
}

TEST_F(LiveTest, SavingTheFileReloadsIt) {
  RunTo(2000);
  const char text[] = "Version 2.0;\nGUIO_AppendSequence(SEQ_B,40,0,0);\nGUIO_End(0);\n";
  // Written as editors do: a new file renamed over the old one.
  std::string tmp = script + ".new";
  ASSERT_TRUE(SaveBytes(tmp, std::vector<uint8_t>(text, text + sizeof text - 1)));
  ASSERT_EQ(rename(tmp.c_str(), script.c_str()), 0);
  ASSERT_TRUE(LIVE_Frame());
  EXPECT_EQ(GUIO_Cursor, 40000);
  EXPECT_EQ(GUIO_Clock, 2000);
}
// The show's script is extracted beside the archive for the maker to edit: through a fresh
// temporary, so a link planted at the old "prismar.tgf.part" or at the coming temporary names
// is not written through, and the script gets the usual rights under the umask.
TEST(LiveScript, ExtractedBesideTheArchiveThroughAFreshTemporary) {
  TempShowDir dir("prismar-livescript-");
  ASSERT_TRUE(dir.Made());
  const std::string victim = dir.Dir() + "/victim";
  ASSERT_TRUE(SaveBytes(victim, {'k', 'e', 'e', 'p'}));
  std::vector<uint8_t> archive;
  CONCAT_AppendHeader(&archive, 1);
  ASSERT_TRUE(CONCAT_AppendMember(&archive, "prismar.tgf", (const uint8_t*)kFirst, sizeof kFirst - 1, COX_Program()));
  ASSERT_TRUE(CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "orvale.tdf"));
  const std::string beside = dir.Dir() + "/prismar.tgf";
  unsigned next = TEMPFILE_NextSerial();
  std::vector<std::string> links = {beside + ".part", TEMPFILE_Name(beside, next), TEMPFILE_Name(beside, next + 1)};
  for (const std::string& l : links) ASSERT_EQ(symlink(victim.c_str(), l.c_str()), 0) << l;
  mode_t saved = umask(027);
  std::string path;
  bool found = LIVE_FindScript(nullptr, &path);
  umask(saved);
  CONCAT_Free();
  ASSERT_TRUE(found);
  EXPECT_EQ(path, beside);
  struct stat st;
  ASSERT_EQ(lstat(beside.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  FILE* f = fopen(beside.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text(sizeof kFirst + 16, 0);
  text.resize(fread(&text[0], 1, text.size(), f));
  fclose(f);
  EXPECT_EQ(text, std::string(kFirst));
  f = fopen(victim.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char kept[8] = {0};
  EXPECT_EQ(fread(kept, 1, sizeof kept, f), 4u);
  fclose(f);
  EXPECT_STREQ(kept, "keep");
  for (const std::string& l : links) unlink(l.c_str());
  unlink(beside.c_str());
  unlink(victim.c_str());
}
}  // namespace

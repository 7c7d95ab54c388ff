// The setup dialog's state and handlers, driven without a display.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "setup/setup_model.h"
#include "setup/setup_script.h"

using namespace ostrel;

namespace {

// Two drivers: the first without 320x240x32, the second with it (not first).
std::unique_ptr<SetupModel> TwoDrivers() {
  // AddResolution appends to the driver added last, so the order of these calls decides which list
  // each mode lands in.
  auto m = std::make_unique<SetupModel>();
  m->AddDriver("Primary");
  m->AddResolution(1024, 768, 32);
  m->AddResolution(800, 600, 32);
  m->AddResolution(320, 240, 16);
  m->AddDriver("Secondary");
  m->AddResolution(640, 480, 32);
  m->AddResolution(320, 240, 32);
  return m;
}

}  // namespace

TEST(SetupModel, PreselectsTheRequestedModeOrTheFirstEntry) {
  struct Case {
    int driver, w, h, d;
    int wantIndex, wantW, wantH, wantD;
  } cases[] = {
      {0, 320, 240, 32, 0, 1024, 768, 32},  // missing from driver 0: its first entry
      {0, 800, 600, 32, 1, 800, 600, 32},
      {0, 320, 240, 16, 2, 320, 240, 16},   // depth is part of the match
      {1, 320, 240, 32, 1, 320, 240, 32},
  };
  // A fresh model for each case keeps one preselection from affecting the next. Prepare stores the
  // request and Open must follow it before the selection is read.
  for (const Case& c : cases) {
    auto m = TwoDrivers();
    EXPECT_TRUE(m->Prepare(c.driver, c.w, c.h, c.d, 1, 1, 1, 1));
    m->Open();
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.d << " on " << c.driver);
    EXPECT_EQ(m->SelectedDriver(), c.driver);
    EXPECT_EQ(m->SelectedResolution(), c.wantIndex);
    EXPECT_EQ(m->Width(), c.wantW);
    EXPECT_EQ(m->Height(), c.wantH);
    EXPECT_EQ(m->Depth(), c.wantD);
  }
}

TEST(SetupModel, ChangingDriverLooksUpTheOriginalRequestAgain) {
  auto m = TwoDrivers();
  m->Prepare(0, 320, 240, 32, 1, 1, 1, 1);
  m->Open();
  // This pick must not replace the stored request, which later driver changes search for again.
  m->SelectResolution(1);  // 800x600 shown on driver 0
  m->SelectDriver(1);      // the request 320x240x32 is entry 1 there, not 800x600
  EXPECT_EQ(m->SelectedResolution(), 1);
  EXPECT_EQ(m->Width(), 320);
  EXPECT_EQ(m->Height(), 240);
  EXPECT_EQ(m->ResolutionCount(), 2);
  EXPECT_STREQ(m->ResolutionLabel(0), "640x480x32");
  m->SelectDriver(0);  // and back: the first entry again, not what was picked before
  // The way back tells a new lookup from a kept index: index 1 would show 800x600 here, but
  // 320x240x32 is missing from driver 0, so entry 0 is chosen.
  EXPECT_EQ(m->SelectedResolution(), 0);
  EXPECT_EQ(m->Width(), 1024);
  m->SelectDriver(2);  // not in the list: nothing changes
  EXPECT_EQ(m->SelectedDriver(), 0);
}

TEST(SetupModel, SoundFlagsFollowStereoAnd3D) {
  // Stereo off adds 2 and 3D on adds 4. Both checked gives 4, both unchecked 2, stereo alone 0,
  // and 3D alone 2 + 4 = 6.
  struct Case {
    bool uncheckStereo, uncheck3D;
    int flags;
  } cases[] = {{false, false, 4}, {true, true, 2}, {false, true, 0}, {true, false, 6}};
  for (const Case& c : cases) {
    auto m = TwoDrivers();
    m->Prepare(0, 320, 240, 32, 1, 1, 1, 1);
    m->Open();
    EXPECT_TRUE(m->Checked(kIdStereo));
    EXPECT_TRUE(m->Checked(kId3D));
    if (c.uncheckStereo) m->ClickCheck(kIdStereo, false);
    if (c.uncheck3D) m->ClickCheck(kId3D, false);
    m->Confirm();
    EXPECT_EQ(m->Exported().soundFlags, c.flags) << c.uncheckStereo << c.uncheck3D;
  }
  // Checking again undoes a click.
  auto m = TwoDrivers();
  m->Prepare(0, 320, 240, 32, 1, 1, 1, 1);
  m->Open();
  m->ClickCheck(kIdStereo, false);
  m->ClickCheck(kIdStereo, true);
  m->ClickCheck(kId3D, false);
  m->ClickCheck(kId3D, true);
  // SoundFlags reads the dialog's current state, so no Confirm is needed here, unlike for
  // Exported.
  EXPECT_EQ(m->SoundFlags(), 4);
}

TEST(SetupModel, SoundQualityOptions) {
  struct Case {
    ControlId id;
    int quality;
  } cases[] = {{kIdQuality11, 11000}, {kIdQuality22, 22050}, {kIdQuality44, 44100}};
  auto m = TwoDrivers();
  m->Prepare(0, 320, 240, 32, 1, 1, 1, 1);
  m->Open();
  EXPECT_TRUE(m->Checked(kIdQuality44));
  EXPECT_EQ(m->SoundQuality(), 44100);
  // The same model is used throughout, so each click starts from the previous choice and must
  // clear it as well as set its own.
  for (const Case& c : cases) {
    m->ClickQuality(c.id);
    m->Confirm();
    EXPECT_EQ(m->Exported().soundQuality, c.quality);
    for (ControlId o : {kIdQuality44, kIdQuality22, kIdQuality11})
      EXPECT_EQ(m->Checked(o), o == c.id);
  }
}

TEST(SetupModel, MmxZeroDisablesTheBox) {
  auto m = TwoDrivers();
  // The last argument is the MMX flag; zero both unchecks the box and disables it.
  m->Prepare(0, 320, 240, 32, 1, 1, 1, 0);
  m->Open();
  EXPECT_FALSE(m->MmxEnabled());
  EXPECT_FALSE(m->Checked(kIdMmx));
  // A click on the disabled box must not get through to the exported value.
  m->ClickCheck(kIdMmx, true);
  m->Confirm();
  EXPECT_EQ(m->Exported().mmx, 0);

  // With the flag at 1 the box works, and the same exported 0 now comes from the viewer's click.
  auto on = TwoDrivers();
  on->Prepare(0, 320, 240, 32, 1, 1, 1, 1);
  on->Open();
  EXPECT_TRUE(on->MmxEnabled());
  on->ClickCheck(kIdMmx, false);
  on->Confirm();
  EXPECT_EQ(on->Exported().mmx, 0);
}

TEST(SetupModel, WrongDriverIsReportedAndOpensOnDriverZero) {
  // With two drivers, -1 lies below the list and 2 is the first index past it; 15 and 16 lie on
  // either side of the table's limit of 16.
  for (int driver : {-1, 2, 15, 16, 1000}) {
    auto m = TwoDrivers();
    // A false result is only a report: the model can still be opened and confirmed.
    EXPECT_FALSE(m->Prepare(driver, 320, 240, 32, 1, 1, 1, 1)) << driver;
    m->Open();
    EXPECT_EQ(m->SelectedDriver(), 0) << driver;
    // What the dialog shows is what RUN returns: driver 0's entry for the request.
    m->Confirm();
    EXPECT_EQ(m->Exported().driver, 0);
    EXPECT_EQ(m->Exported().width, 1024);
    EXPECT_EQ(m->Exported().height, 768);
  }
  // With an empty list even index 0 is wrong, and Open still has to cope with having nothing to
  // select.
  auto none = std::make_unique<SetupModel>();
  EXPECT_FALSE(none->Prepare(0, 320, 240, 32, 1, 1, 1, 1));  // no driver at all
  none->Open();
  EXPECT_EQ(none->DriverCount(), 0);
}

TEST(SetupModel, CancelLeavesOnlyTheFourBytesPassedIn) {
  auto m = TwoDrivers();
  // The flags alternate between 0 and 1, so a value stored in its neighbour's place would show up
  // below.
  m->Prepare(1, 320, 240, 32, 0, 1, 0, 1);
  m->Open();
  m->ClickCheck(kIdFullScreen, true);
  m->ClickCheck(kIdStereo, false);
  m->SelectPriority(5);
  // EXIT: no Confirm.
  const ExportedChoices& e = m->Exported();
  // Clicks change only the dialog's state: the box was checked above, yet the exported byte keeps
  // the 0 given to Prepare.
  EXPECT_EQ(e.fullScreen, 0);
  EXPECT_EQ(e.bilinear, 1);
  EXPECT_EQ(e.originalRatio, 0);
  EXPECT_EQ(e.mmx, 1);
  // The requested 320 is not exported either; sizes, sound and priority stay zero until Confirm.
  EXPECT_EQ(e.width, 0);
  EXPECT_EQ(e.soundFlags, 0);
  EXPECT_EQ(e.priority, 0);
}

TEST(SetupModel, RunCopiesEveryChoice) {
  auto m = TwoDrivers();
  m->Prepare(0, 320, 240, 32, 1, 1, 1, 1);
  m->Open();
  EXPECT_EQ(m->Priority(), 3);
  // The driver has to be chosen first, because changing it looks the request up again and would
  // replace an earlier resolution pick.
  m->SelectDriver(1);
  m->SelectResolution(0);
  m->ClickCheck(kIdFullScreen, false);
  m->ClickCheck(kIdBilinear, false);
  m->ClickQuality(kIdQuality22);
  m->SelectPriority(0);
  m->SelectPriority(6);  // outside the list: ignored
  m->Confirm();
  const ExportedChoices& e = m->Exported();
  EXPECT_EQ(e.driver, 1);
  EXPECT_EQ(e.width, 640);
  EXPECT_EQ(e.height, 480);
  EXPECT_EQ(e.depth, 32);
  EXPECT_EQ(e.fullScreen, 0);
  EXPECT_EQ(e.bilinear, 0);
  // Ratio and MMX were never clicked, so they come through as Prepare received them.
  EXPECT_EQ(e.originalRatio, 1);
  EXPECT_EQ(e.mmx, 1);
  EXPECT_EQ(e.soundFlags, 4);
  EXPECT_EQ(e.soundQuality, 22050);
  EXPECT_EQ(e.priority, 0);
}

TEST(SetupModel, TablesKeepTheirLimits) {
  auto m = std::make_unique<SetupModel>();
  m->AddResolution(640, 480, 32);  // before any driver: dropped
  std::string longName(300, 'd');
  m->AddDriver(longName.c_str());
  // 0x120 is 256 + 32, so keeping the low byte leaves 32. Of the 130 modes the first 128 stay,
  // making the last width 100 + 127 = 227.
  for (int i = 0; i < 130; i++) m->AddResolution(100 + i, 100, 0x120);  // depth: low byte 32
  // One driver plus 19 more makes 20 attempts, of which 16 are kept. The modes had to be added
  // before this loop to belong to driver 0.
  for (int i = 1; i < 20; i++) m->AddDriver("more");
  // The table is already full here, and a null description must leave the count at 16 too.
  m->AddDriver(nullptr);
  m->Prepare(0, 0, 0, 0, 1, 1, 1, 1);
  m->Open();
  EXPECT_EQ(m->DriverCount(), 16);
  EXPECT_EQ(strlen(m->DriverDescription(0)), 127u);
  EXPECT_EQ(m->ResolutionCount(), 128);
  EXPECT_STREQ(m->ResolutionLabel(0), "100x100x32");
  EXPECT_STREQ(m->ResolutionLabel(127), "227x100x32");
  // An index equal to the count yields an empty string, not a null pointer, which EXPECT_STREQ
  // would tell apart.
  EXPECT_STREQ(m->ResolutionLabel(128), "");
  // The request of 0x0x0 matches no entry, so this is the depth of entry 0 after the cut to its
  // low byte.
  EXPECT_EQ(m->Depth(), 32);
}

TEST(SetupModel, DriverWithoutResolutionsKeepsTheRequest) {
  auto m = std::make_unique<SetupModel>();
  m->AddDriver("Empty");
  m->Prepare(0, 320, 240, 32, 1, 1, 1, 1);
  m->Open();
  // There is no first entry to fall back on, so Confirm exports the requested size itself.
  m->Confirm();
  EXPECT_EQ(m->Exported().width, 320);
  EXPECT_EQ(m->Exported().height, 240);
  EXPECT_EQ(m->Exported().depth, 32);
}

TEST(SetupModel, DragMovesByTheCursorSinceTheOrigin) {
  SetupModel m;
  int dx = 0, dy = 0;
  EXPECT_FALSE(m.HitTest(10, 10, &dx, &dy));
  m.MouseDown(300, 200);
  m.MouseDown(900, 900);  // already dragging: the origin stays
  // 310 - 300 = 10 and 195 - 200 = -5. Had the second MouseDown moved the origin, dx would be 310
  // - 900 = -590.
  ASSERT_TRUE(m.HitTest(310, 195, &dx, &dy));
  EXPECT_EQ(dx, 10);
  EXPECT_EQ(dy, -5);
  ASSERT_TRUE(m.HitTest(312, 195, &dx, &dy));  // relative to the last cursor position
  EXPECT_EQ(dx, 2);
  EXPECT_EQ(dy, 0);
  m.MouseUp();
  EXPECT_FALSE(m.HitTest(400, 400, &dx, &dy));
}

TEST(SetupScript, PlaysTheViewersActions) {
  auto m = TwoDrivers();
  m->Prepare(0, 320, 240, 32, 1, 1, 1, 1);
  char error[128] = "";
  // Spaces, commas, semicolons and line breaks all separate actions. A box's name flips it: stereo
  // and 3D start checked, so both end unchecked and the flags become 2. The driver comes before
  // the resolution, as in the dialog, so entry 0 is 640x480.
  ASSERT_EQ(PlaySetupScript(*m, "driver 1; resolution 0, fullscreen stereo 3D 11KHz\npriority 5 run",
                            error, sizeof error),
            ScriptEnd::kRun)
      << error;
  m->Confirm();
  const ExportedChoices& e = m->Exported();
  EXPECT_EQ(e.driver, 1);
  EXPECT_EQ(e.width, 640);
  EXPECT_EQ(e.fullScreen, 0);
  EXPECT_EQ(e.soundFlags, 2);
  EXPECT_EQ(e.soundQuality, 11000);
  EXPECT_EQ(e.priority, 5);
}

// A script has to end in an action that closes the dialog, such as run, exit or close. Entry
// numbers are checked against the current lists: driver 0 has resolutions 0 to 2, so 9 fails.
TEST(SetupScript, BadScriptsCancel) {
  struct Case {
    const char* script;
    ScriptEnd end;
    const char* message;
  } cases[] = {
      {"exit", ScriptEnd::kCancel, ""},
      {"fullscreen close", ScriptEnd::kCancel, ""},
      {"driver 2 run", ScriptEnd::kError, "driver 2 is not in its list"},
      {"resolution 9 run", ScriptEnd::kError, "resolution 9 is not in its list"},
      {"priority -1 run", ScriptEnd::kError, "needs an entry number"},
      {"priority", ScriptEnd::kError, "needs an entry number"},
      {"jump run", ScriptEnd::kError, "unknown action \"jump\""},
      {"fullscreen", ScriptEnd::kError, "does not end"},
      {"", ScriptEnd::kError, "does not end"},
  };
  for (const Case& c : cases) {
    auto m = TwoDrivers();
    m->Prepare(0, 320, 240, 32, 1, 1, 1, 1);
    char error[128] = "";
    EXPECT_EQ(PlaySetupScript(*m, c.script, error, sizeof error), c.end) << c.script;
    // The expected text may be any part of the error. For the cancel cases it is empty and found
    // in any string, so only the end value counts there.
    EXPECT_NE(std::string(error).find(c.message), std::string::npos) << c.script << ": " << error;
  }
}

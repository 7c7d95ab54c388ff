// The real dialog on a real X server: opened by the program's display setup, photographed,
// clicked with xdotool. Runs under tests/scripts/setup_ui.sh (xvfb-run); skipped elsewhere.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "setup/ostrel.h"
#include "setup/setup_layout.h"
#include "setup/setup_model.h"
#include "video/display.h"

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[((size_t)y * w + x) * 3];
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
  }
};

// Reads a binary PPM (P6, maxval 255) as ImageMagick writes it.
bool ReadPpm(const std::string& path, Picture* pic) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(in >> magic >> pic->w >> pic->h >> maxval) || magic != "P6" || maxval != 255) return false;
  if (pic->w <= 0 || pic->h <= 0 || pic->w > 16384 || pic->h > 16384) return false;
  in.get();
  pic->rgb.resize((size_t)pic->w * pic->h * 3);
  return (bool)in.read((char*)pic->rgb.data(), (std::streamsize)pic->rgb.size());
}

bool Have(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The viewer, played by a shell script in the background: waits for the dialog, photographs
// the screen, drags the dialog, unchecks "Full screen", presses RUN. Clicks are at the controls' pixel places.
const char kViewer[] = R"(#!/bin/bash
dir="$1"; fsx="$2"; fsy="$3"; runx="$4"; runy="$5"
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ostrel$' | head -n1)
[ -n "$win" ] || { echo "no dialog window" > "$dir/error"; exit 1; }
sleep 0.7
eval $(xdotool getwindowgeometry --shell "$win")
echo "$X $Y $WIDTH $HEIGHT" > "$dir/geometry"
import -window root -depth 8 "$dir/during.ppm"
# Drag the dialog by its background (no caption to hold) 40 right and 30 down.
xdotool mousemove $((X + 350)) $((Y + 183)) mousedown 1
for step in 1 2 3 4; do xdotool mousemove $((X + 350 + 10 * step)) $((Y + 183 + 15 * step / 2)); sleep 0.1; done
xdotool mouseup 1
sleep 0.3
eval $(xdotool getwindowgeometry --shell "$win")
echo "$X $Y" > "$dir/moved"
xdotool mousemove $((X + fsx)) $((Y + fsy)) click 1
sleep 0.3
xdotool mousemove $((X + runx)) $((Y + runy)) click 1
for i in $(seq 1 100); do
  xdotool search --onlyvisible --name '^Ostrel$' >/dev/null 2>&1 || { touch "$dir/closed"; exit 0; }
  sleep 0.1
done
echo "dialog still open after RUN" > "$dir/error"; xdotool key --window "$win" Escape
)";

}  // namespace

TEST(SetupDialogUi, ShapedDialogIsDraggedClickedThroughAndTheChoicesComeBack) {
  if (!getenv("PRISMAR_UI_TEST") || !getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X server: run by tests/scripts/setup_ui.sh under xvfb-run";
  if (!Have("xdotool") || !Have("import")) GTEST_SKIP() << "needs xdotool and ImageMagick";
  unsetenv(OSTREL_SCRIPT_VARIABLE);

  char dirTemplate[] = "/tmp/prismar-setup-ui-XXXXXX";
  ASSERT_TRUE(mkdtemp(dirTemplate));
  std::string dir = dirTemplate;
  {
    std::ofstream(dir + "/viewer.sh") << kViewer;
  }
  ASSERT_EQ(system(("import -window root -depth 8 " + dir + "/before.ppm").c_str()), 0);

  using namespace ostrel;
  auto centre = [](int id, int* x, int* y) {
    for (int i = 0; i < kDialogTemplateCount; i++)
      if (kDialogTemplate[i].id == id) {
        PixelRect r = ControlPixels(kDialogTemplate[i]);
        *x = id == kIdFullScreen ? r.x + 7 : r.x + r.w / 2;  // a check box: on its box
        *y = r.y + r.h / 2;
      }
  };
  int fsx = 0, fsy = 0, runx = 0, runy = 0;
  centre(kIdFullScreen, &fsx, &fsy);
  centre(kIdRun, &runx, &runy);
  char cmd[512];
  snprintf(cmd, sizeof cmd, "bash %s/viewer.sh %s %d %d %d %d &", dir.c_str(), dir.c_str(), fsx,
           fsy, runx, runy);
  ASSERT_EQ(system(cmd), 0);

  // The program's own path: SDL lists the display, the library shows the dialog.
  SetupChoices = {320, 240, 32, 0, 1, 1, 1, 4, 44100, 4};
  bool accepted = VIDEO_SetupDisplay(320, 240, 32, 2);
  for (int i = 0; i < 50 && access((dir + "/closed").c_str(), F_OK) != 0 &&
                  access((dir + "/error").c_str(), F_OK) != 0;
       i++)
    usleep(100000);
  ASSERT_EQ(ReadFile(dir + "/error"), "");
  ASSERT_TRUE(accepted);

  // The choices: the display's first 32-bit mode (the screen lists no 320x240), windowed,
  // everything else as the dialog opened.
  ASSERT_GE(VIDEO_DeviceCount(), 1);
  const VIDEO_Device* d = VIDEO_GetDevice(0);
  int first = -1;
  for (int i = 0; i < d->ModeCount && first < 0; i++)
    if (d->Modes[i].Bpp == 32) first = i;
  int32_t wantW = first >= 0 ? d->Modes[first].Width : 1024;
  int32_t wantH = first >= 0 ? d->Modes[first].Height : 768;
  EXPECT_EQ(SetupChoices.Width, wantW);
  EXPECT_EQ(SetupChoices.Height, wantH);
  EXPECT_EQ(SetupChoices.Bpp, 32);
  EXPECT_EQ(SetupChoices.Windowed, 1);
  EXPECT_EQ(SetupChoices.Bilinear, 1);
  EXPECT_EQ(SetupChoices.OriginalRatio, 1);
  EXPECT_EQ(SetupChoices.SoundFlags, 4);
  EXPECT_EQ(SetupChoices.SoundQuality, 44100);
  EXPECT_EQ(SetupChoices.Priority, 3);

  // The photograph: inside the region the dialog, outside it the desktop as it was.
  int wx = 0, wy = 0, ww = 0, wh = 0;
  ASSERT_EQ(sscanf(ReadFile(dir + "/geometry").c_str(), "%d %d %d %d", &wx, &wy, &ww, &wh), 4);
  int mx = 0, my = 0;
  ASSERT_EQ(sscanf(ReadFile(dir + "/moved").c_str(), "%d %d", &mx, &my), 2);
  EXPECT_EQ(mx, wx + 40);
  EXPECT_EQ(my, wy + 30);
  EXPECT_EQ(ww, DialogPixelWidth());
  EXPECT_EQ(wh, DialogPixelHeight());
  Picture before, during;
  ASSERT_TRUE(ReadPpm(dir + "/before.ppm", &before));
  ASSERT_TRUE(ReadPpm(dir + "/during.ppm", &during));
  ASSERT_EQ(before.w, during.w);
  ASSERT_GE(before.w, wx + ww);
  ASSERT_GE(before.h, wy + wh);
  // Pixels within 2 of the region's edge are left out: the ellipse is a polygon there.
  auto clearly = [](int x, int y, bool inside) {
    for (int dy = -2; dy <= 2; dy += 2)
      for (int dx = -2; dx <= 2; dx += 2)
        if (RegionContains(x + dx, y + dy) != inside) return false;
    return true;
  };
  int outside = 0, outsideChanged = 0, background = 0;
  for (int y = 0; y < wh; y++)
    for (int x = 0; x < ww; x++) {
      if (clearly(x, y, false)) {
        outside++;
        if (during.At(wx + x, wy + y) != before.At(wx + x, wy + y)) outsideChanged++;
      } else if (clearly(x, y, true) && during.At(wx + x, wy + y) == kBackgroundColour) {
        background++;
      }
    }
  EXPECT_GT(outside, 20000);  // the window is far from rectangular
  EXPECT_EQ(outsideChanged, 0);
  EXPECT_GT(background, 10000);  // the dialog's grey shows inside
  // The two frame lines and the chamfered corner.
  EXPECT_EQ(during.At(wx + 400, wy + 188), 0x000000u);
  EXPECT_EQ(during.At(wx + 616, wy + 120), 0x000000u);
  EXPECT_EQ(during.At(wx + 615, wy + 186), before.At(wx + 615, wy + 186));
  EXPECT_EQ(during.At(wx + 618, wy + 60), before.At(wx + 618, wy + 60));

  system(("rm -rf " + dir).c_str());
}

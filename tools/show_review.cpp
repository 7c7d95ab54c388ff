// prismar-tool show review: plays the whole show headless in this process, the way
// `prismar --frames` does, but keeps the frames in memory: each is measured (luminance, change
// from the previous one) and N times a second a thumbnail is taken with the names of the base
// and layer sequences that drew it. review_sheet.cpp lays them out.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/memory.h"
#include "base/progress.h"
#include "base/syswin.h"
#include "files/diskread.h"
#include "files/file.h"
#include "guio/guio.h"
#include "guio/timeline.h"
#include "platform/clock.h"
#include "review.h"
#include "shell/driver.h"
#include "shell/frame.h"
#include "base/options.h"
#include "tool.h"
#include "video/display.h"
#include "video/view.h"

namespace {

struct ReviewState {
  REVIEW_Run run;
  std::map<const void*, int> baseOf;   // payload of a base entry -> index in run.bases
  std::map<const void*, std::string> layerName;
  bool snapped = false;
  double thumbStep = 250.0;  // milliseconds between thumbnails
  double nextThumb = 0.0;
  std::vector<uint32_t> previous;
  std::vector<uint32_t> current;     // this frame's copy; swapped with previous, never reallocated
  std::vector<int> frameBase;          // per frame: the base sequence that drew it
  std::vector<uint8_t> frameSame;      // per frame: identical to the frame before
  std::vector<int32_t> frameTime;
  PROGRESS_Line progress{};
} g_review;

// Records every base and layer entry of the loaded script before the run loop drops any.
void Snapshot() {
  ReviewState& s = g_review;
  for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) {
    const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
    REVIEW_Base b;
    b.name = GUIO_NameOf(e->Function);
    b.start = e->Start + e->Delay;
    b.end = e->End;
    s.baseOf[e] = (int)s.run.bases.size();
    s.run.bases.push_back(b);
  }
  for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next) {
    const GUIO_LayerEntry* le = (const GUIO_LayerEntry*)n->Payload();
    s.layerName[le] = GUIO_NameOf(le->entry.Function);
  }
  s.snapped = true;
  const double seconds = GUIO_Cursor / 1000.0;
  PROGRESS_Begin(&s.progress, "review", (uint64_t)std::ceil(seconds * s.run.rate), s.run.rate, 0.0);
}

// Watches every frame as the frame end is about to present it.
void OnFrame() {
  ReviewState& s = g_review;
  if (!s.snapped) Snapshot();
  const int32_t t = GUIO_Clock;
  // The base sequence that ran last this iteration drew the picture the layers went over.
  int base = -1;
  for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) {
    const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
    auto it = s.baseOf.find(e);
    if (it != s.baseOf.end() && GUIO_Runs(e, t)) base = it->second;
  }
  const uint32_t* frame = GBL_MainView ? GBL_MainView->Bits : nullptr;
  const int32_t pitch = GBL_MainView ? GBL_MainView->Pitch : 320;
  if (frame) {
    const double luma = REVIEW_PictureLuma(frame, pitch);
    std::vector<uint32_t>& now = s.current;
    now.resize((size_t)320 * 240);
    for (int y = 0; y < 240; y++) memcpy(&now[(size_t)y * 320], frame + (size_t)y * pitch, 320 * 4);
    const bool same = !s.previous.empty() && s.previous == now;
    s.previous.swap(now);
    s.frameBase.push_back(base);
    s.frameSame.push_back(same ? 1 : 0);
    s.frameTime.push_back(t);
    if (base >= 0) {
      REVIEW_Base& b = s.run.bases[(size_t)base];
      b.frames++;
      if (REVIEW_AlmostBlack(luma)) b.black++;
      if (REVIEW_AlmostWhite(luma)) b.white++;
    }
    if (t >= s.nextThumb) {
      while (s.nextThumb <= t) s.nextThumb += s.thumbStep;
      REVIEW_Thumb th;
      th.t = t;
      th.base = base;
      for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next) {
        const GUIO_LayerEntry* le = (const GUIO_LayerEntry*)n->Payload();
        auto it = s.layerName.find(le);
        if (it != s.layerName.end() && GUIO_Runs(&le->entry, t)) th.layers.push_back(it->second);
      }
      th.pixels.resize((size_t)REVIEW_ThumbW * REVIEW_ThumbH);
      for (int y = 0; y < REVIEW_ThumbH; y++)
        for (int x = 0; x < REVIEW_ThumbW; x++) {
          // The mean of each 2 x 2 block keeps thin text readable.
          const uint32_t* p = frame + (size_t)(2 * y) * pitch + 2 * x;
          uint32_t q[4] = {p[0], p[1], p[pitch], p[pitch + 1]};
          uint32_t out = 0;
          for (int c = 0; c < 24; c += 8) {
            uint32_t sum = 0;
            for (uint32_t v : q) sum += (v >> c) & 0xFF;
            out |= ((sum + 2) / 4) << c;
          }
          th.pixels[(size_t)y * REVIEW_ThumbW + x] = out;
        }
      if (base >= 0) s.run.bases[(size_t)base].thumbs.push_back((int)s.run.thumbs.size());
      s.run.thumbs.push_back(std::move(th));
    }
  }
  s.run.frames++;
  PROGRESS_Update(&s.progress, (uint64_t)s.run.frames);
}

// Frames unchanged from the one before, in runs held longer than a beat, count as frozen for
// the base sequence they belong to.
void CountFrozen() {
  ReviewState& s = g_review;
  const size_t n = s.frameSame.size();
  const double frameMs = 1000.0 / s.run.rate;
  for (size_t i = 0; i < n;) {
    if (!s.frameSame[i]) {
      i++;
      continue;
    }
    size_t j = i;
    while (j < n && s.frameSame[j]) j++;
    // Frames i-1 .. j-1 show one picture: (j - i + 1) frames on screen.
    if ((double)(j - i + 1) * frameMs > s.run.beatMs) {
      for (size_t k = i; k < j; k++)
        if (s.frameBase[k] >= 0) s.run.bases[(size_t)s.frameBase[k]].frozen++;
      if (s.frameBase[i] >= 0)
        s.run.bases[(size_t)s.frameBase[i]].frozenSpans.push_back({s.frameTime[i - 1], s.frameTime[j - 1]});
    }
    i = j;
  }
}

// One beat of the module: the rows of a beat (its row highlight) at its speed and tempo. The
// show's music never changes either.
bool BeatOf(const std::string& modulePath, double* beatMs) {
  std::vector<uint8_t> head;
  if (FILE_ReadDisk(modulePath.c_str(), &head, 64u << 20) != FILE_DISK_OK) {
    fprintf(stderr, "prismar-tool show: can't read the music %s\n", modulePath.c_str());
    return false;
  }
  if (head.size() < 0x40 || memcmp(head.data(), "IMPM", 4) != 0 || head[0x32] == 0 || head[0x33] < 32) {
    fprintf(stderr, "prismar-tool show: %s is not an Impulse Tracker module with a tempo\n",
            modulePath.c_str());
    return false;
  }
  const int rowsPerBeat = head[0x1E] ? head[0x1E] : 4;
  *beatMs = rowsPerBeat * head[0x32] * 2500.0 / head[0x33];
  return true;
}

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int Usage(FILE* out) {
  fprintf(out,
          "usage: prismar-tool show review [--fps N] [--rate R] [--data DIR] [--script FILE] OUTDIR\n"
          "Plays the whole show headless and writes into OUTDIR one contact sheet per base\n"
          "sequence (thumbnails N times a second of show time, default 4, labelled with the\n"
          "time and the base and layer sequences that drew them), index.html and summary.txt:\n"
          "per base sequence its span and the shares of frames that are almost black (mean\n"
          "luminance of the picture area under 4 %%), almost white (over 96 %%) or unchanged\n"
          "from the previous frame for more than a beat of the music.\n"
          "  --rate R       frames per second of show time the show is played at (default 30)\n"
          "  --data DIR     the show directory (default: the show this build generated)\n"
          "  --script FILE  a timeline script on disk instead of the show's own\n");
  return out == stdout ? 0 : 2;
}

bool Number(const char* text, double lo, double hi, double* v) {
  if (!text) return false;
  char* end = nullptr;
  errno = 0;
  *v = strtod(text, &end);
  return end != text && *end == 0 && errno == 0 && *v >= lo && *v <= hi;
}

int Review(int argc, char** argv) {
  double fps = 4.0, rate = 30.0;
  const char* data = PRISMAR_BUILD_SHOW_DIR;
  const char* script = nullptr;
  const char* out = nullptr;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!strcmp(a, "--help") || !strcmp(a, "-h")) return Usage(stdout);
    if (!strcmp(a, "--fps") || !strcmp(a, "--rate")) {
      double v;
      if (!Number(next, 0.1, 120.0, &v)) {
        fprintf(stderr, "prismar-tool show review: %s needs a number from 0.1 to 120, not '%s'\n", a,
                next ? next : "");
        return 2;
      }
      (a[2] == 'f' ? fps : rate) = v;
      i++;
    } else if (!strcmp(a, "--data") || !strcmp(a, "--script")) {
      if (!next) {
        fprintf(stderr, "prismar-tool show review: %s needs a path\n", a);
        return 2;
      }
      (a[2] == 'd' ? data : script) = next;
      i++;
    } else if (a[0] == '-') {
      fprintf(stderr, "prismar-tool show review: unknown option %s\n", a);
      return Usage(stderr);
    } else if (out) {
      fprintf(stderr, "prismar-tool show review: one output folder, not '%s' as well\n", a);
      return 2;
    } else {
      out = a;
    }
  }
  if (!out) return Usage(stderr);
  if (fps > rate) {
    fprintf(stderr, "prismar-tool show review: --fps %g takes more thumbnails than the %g frames a second played\n",
            fps, rate);
    return 2;
  }
  if (!IsDir(data)) {
    fprintf(stderr, "prismar-tool show review: %s is not a show folder\n", data);
    return 1;
  }
  if (script && access(script, R_OK) != 0) {
    fprintf(stderr, "prismar-tool show review: can't read the script %s\n", script);
    return 1;
  }
  ReviewState& s = g_review;
  s.run.rate = rate;
  s.thumbStep = 1000.0 / fps;
  if (!BeatOf(std::string(data) + "/orvale.it", &s.run.beatMs)) return 1;
  mkdir(out, 0755);
  if (!IsDir(out)) {
    fprintf(stderr, "prismar-tool show review: can't create the folder %s\n", out);
    return 1;
  }

  SYSWIN_RunOptions& o = SYSWIN_Options;
  o.headless = true;
  o.framesDir = nullptr;
  o.fps = rate;
  o.dataDir = data;
  o.scriptFile = script;
  FILE_SetShowDir(data);
  SetupChoices.Windowed = 1;
  SYSWIN_UseMMX = SetupChoices.MMX;  // as a headless --frames run plays it
  PLATFORM_UseVirtualClock(rate);
  GUIO_SetMusicStart(false);
  FRAME_SetObserver(OnFrame);
  SYSWIN_Quit = 0;
  DEMO_Run();
  FRAME_SetObserver(nullptr);
  if (s.snapped) PROGRESS_End(&s.progress);
  if (SYSWIN_ExitCode != 0 || s.run.frames == 0) {
    fprintf(stderr, "prismar-tool show review: the show did not play (see above)\n");
    return 1;
  }
  CountFrozen();
  if (!REVIEW_WriteSheets(s.run, out)) return 1;
  fputs(REVIEW_SummaryText(s.run).c_str(), stdout);
  printf("%s: %zu sheets, %zu thumbnails, %d frames at %g fps; open %s/index.html\n", out, s.run.bases.size(),
         s.run.thumbs.size(), s.run.frames, rate, out);
  return 0;
}

int ShowMain(int argc, char** argv) {
  if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) return Usage(stdout);
  if (argc >= 2 && !strcmp(argv[1], "review")) return Review(argc - 1, argv + 1);
  return Usage(stderr);
}

ToolCommand reg("show", "review the whole show: contact sheets per sequence, a summary table", ShowMain);
}  // namespace

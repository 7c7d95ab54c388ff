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
#include <memory>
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
#include "export/scale.h"
#include "review.h"
#include "video/present.h"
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
  // What a viewer notices: measured on the picture as presented (a swelling window included).
  std::unique_ptr<REVIEW_Meter> meter;
  std::vector<REVIEW_Moment> sections;  // the music's, from its timing file
  double barMs = 0;
  std::map<const void*, bool> shortFade;  // layer entries that are fades of a bar or less
  EXPORT_Scaler boomScaler;
  int32_t boomArea[4] = {0, 0, 0, 0};
  std::vector<uint32_t> presented;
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
    s.shortFade[le] = s.layerName[le].rfind("FADE_", 0) == 0 && le->entry.Duration <= s.barMs + 0.5;
  }
  // The moments whose picture change is measured: the music's sections and every cut.
  std::vector<REVIEW_Moment> moments = s.sections;
  for (size_t i = 0; i < s.run.bases.size(); i++) {
    const REVIEW_Base& b = s.run.bases[i];
    if (b.start <= 0) continue;
    REVIEW_Moment m;
    m.name = "cut to " + b.name;
    m.at = b.start;
    m.base = (int)i;
    moments.push_back(m);
  }
  s.meter.reset(new REVIEW_Meter(s.run.rate, moments));
  s.snapped = true;
  const double seconds = GUIO_Cursor / 1000.0;
  PROGRESS_Begin(&s.progress, "review", (uint64_t)std::ceil(seconds * s.run.rate), s.run.rate, 0.0);
}

// Watches every frame as the frame end is about to present it.
void OnFrame() {
  ReviewState& s = g_review;
  if (!s.snapped) Snapshot();
  const int32_t t = GUIO_Clock;
  // The run loop ends on the first frame at or past the show's end; no viewer sees that one
  // (`--frames` and `--export` write none), so it is not measured either.
  if (t >= GUIO_Cursor) return;
  // The base sequence that ran last this iteration drew the picture the layers went over.
  int base = -1;
  for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) {
    const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
    auto it = s.baseOf.find(e);
    if (it != s.baseOf.end() && GUIO_Runs(e, t)) base = it->second;
  }
  const uint32_t* frame = GBL_MainView ? GBL_MainView->Bits : nullptr;
  int32_t pitch = GBL_MainView ? GBL_MainView->Pitch : 320;
  int32_t area[4];
  if (frame && VIDEO_HeadlessArea(area)) {
    // The window swells or shrinks: measure and show what it shows in its old place.
    if (memcmp(area, s.boomArea, sizeof area) != 0 || s.boomScaler.srcW == 0) {
      EXPORT_ScalerSetup(&s.boomScaler, 320, 240, 320, 240, area[0], area[1], area[2], area[3], false);
      memcpy(s.boomArea, area, sizeof area);
    }
    s.presented.resize((size_t)320 * 240);
    EXPORT_ScalerRun(&s.boomScaler, frame, pitch, s.presented.data(), 320);
    frame = s.presented.data();
    pitch = 320;
  }
  if (frame) {
    bool inShortFade = false;
    for (GUIO_Node* n = GUIO_LayerList.head; n && !inShortFade; n = n->next) {
      const GUIO_LayerEntry* le = (const GUIO_LayerEntry*)n->Payload();
      auto it = s.shortFade.find(le);
      inShortFade = it != s.shortFade.end() && it->second && GUIO_Runs(&le->entry, t);
    }
    s.meter->Frame(frame, pitch, t, base, inShortFade);
    if (base >= 0) s.run.bases[(size_t)base].letterbox[REVIEW_ClassifyLetterbox(frame, pitch)]++;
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
bool BeatOf(const std::string& modulePath, double* beatMs, double* barMs) {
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
  const int rowsPerBar = head[0x1F] ? head[0x1F] : 16;
  *beatMs = rowsPerBeat * head[0x32] * 2500.0 / head[0x33];
  *barMs = rowsPerBar * head[0x32] * 2500.0 / head[0x33];
  return true;
}

// The music's sections from the timing file the composer writes beside the module: the
// "sections" array's names and start times. False (with the reason) when the file is there but
// does not read.
bool ReadSections(const std::string& path, std::vector<REVIEW_Moment>* out, std::string* why) {
  std::vector<uint8_t> bytes;
  if (FILE_ReadDisk(path.c_str(), &bytes, 4u << 20) != FILE_DISK_OK) {
    *why = "can't read it";
    return false;
  }
  const std::string text(bytes.begin(), bytes.end());
  size_t at = text.find("\"sections\"");
  const size_t close = at == std::string::npos ? at : text.find(']', at);
  if (at == std::string::npos || close == std::string::npos) {
    *why = "it has no \"sections\" list";
    return false;
  }
  for (;;) {
    const size_t name = text.find("\"name\"", at);
    if (name == std::string::npos || name > close) break;
    const size_t q1 = text.find('"', text.find(':', name) + 1);
    const size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
    const size_t start = text.find("\"start_ms\"", name);
    if (q2 == std::string::npos || start == std::string::npos || start > close) {
      *why = "a section without a name or a start";
      return false;
    }
    char* end = nullptr;
    const char* number = text.c_str() + text.find(':', start) + 1;
    const double ms = strtod(number, &end);
    if (end == number || !(ms >= 0 && ms < 2147483647.0)) {
      *why = "a section's start is not a time";
      return false;
    }
    REVIEW_Moment m;
    m.name = text.substr(q1 + 1, q2 - q1 - 1);
    m.at = (int32_t)ms;
    m.section = true;
    m.drop = m.name.rfind("drop", 0) == 0;
    out->push_back(m);
    at = start + 1;
  }
  if (out->empty()) {
    *why = "its \"sections\" list is empty";
    return false;
  }
  return true;
}

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int Usage(FILE* out) {
  fprintf(out,
          "usage: prismar-tool show review [--fps N] [--rate R] [--data DIR] [--script FILE]\n"
          "                                [--timing FILE] OUTDIR\n"
          "Plays the whole show headless and writes into OUTDIR one contact sheet per base\n"
          "sequence (thumbnails N times a second of show time, default 4, labelled with the\n"
          "time and the base and layer sequences that drew them), index.html and summary.txt:\n"
          "per base sequence its span and the shares of frames that are almost black (mean\n"
          "luminance of the picture area under 4 %%), almost white (over 96 %%) or unchanged\n"
          "from the previous frame for more than a beat of the music, and the letterbox (on:\n"
          "rows 0-19 and 220-239 black beside picture; off; or bands of another even colour).\n"
          "Then what a viewer notices, on the picture as presented (a swelling window too):\n"
          "flashes a second over a quarter of the picture (20 x 20 cells whose linear\n"
          "luminance swings by 0.1 or more, the darker side under 0.8; more than three a\n"
          "second is listed), stretches where the picture area (rows 20-219) stays under mean\n"
          "luma 12 for more than 2 s (fades of a bar or less not counted), the last frame's\n"
          "brightest value and rows, and the picture change (mean luma difference, 0-255,\n"
          "between the frame before and the next 100 ms) at every cut and at each section of\n"
          "the music. The figures end summary.txt as \"figure NAME VALUE\" lines.\n"
          "  --rate R       frames per second of show time the show is played at (default 30)\n"
          "  --data DIR     the show directory (default: the show this build generated)\n"
          "  --script FILE  a timeline script on disk instead of the show's own\n"
          "  --timing FILE  the music's timing (default: orvale.timing.json in the show\n"
          "                 directory, when it is there) for its section starts\n");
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
  const char* timing = nullptr;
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
    } else if (!strcmp(a, "--data") || !strcmp(a, "--script") || !strcmp(a, "--timing")) {
      if (!next) {
        fprintf(stderr, "prismar-tool show review: %s needs a path\n", a);
        return 2;
      }
      (a[2] == 'd' ? data : a[2] == 's' ? script : timing) = next;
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
  if (!BeatOf(std::string(data) + "/orvale.it", &s.run.beatMs, &s.barMs)) return 1;
  const std::string timingPath = timing ? std::string(timing) : std::string(data) + "/orvale.timing.json";
  if (timing || access(timingPath.c_str(), F_OK) == 0) {
    std::string why;
    if (!ReadSections(timingPath, &s.sections, &why)) {
      fprintf(stderr, "prismar-tool show review: the music's timing %s: %s\n", timingPath.c_str(), why.c_str());
      return 1;
    }
    s.run.sectionsFrom = timingPath;
  }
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
  VIDEO_SetHeadlessWindow(320, 240);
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
  if (s.meter) s.run.measures = s.meter->Finish();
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

#include "shell/driver.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/cpus.h"
#include "base/memory.h"
#include "base/options.h"
#include "base/profile.h"
#include "base/rand.h"
#include "base/span.h"
#include "base/syswin.h"
#include "base/tempfile.h"
#include "engine3d/camera.h"
#include "engine3d/clipper.h"
#include "engine3d/object.h"
#include "engine3d/texture.h"
#include "files/concat.h"
#include "files/diskread.h"
#include "files/file.h"
#include "gfx2d/warp.h"
#include "guio/guio.h"
#include "guio/pos.h"
#include "guio/script.h"
#include "guio/timeline.h"
#include "music/music.h"
#include "music/render.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "parts/blobs.h"
#include "parts/bruja.h"
#include "parts/celula.h"
#include "parts/creedz.h"
#include "parts/cristall.h"
#include "parts/ecpmc.h"
#include "parts/elite.h"
#include "parts/estel.h"
#include "parts/gbl.h"
#include "parts/greetz.h"
#include "parts/logoini.h"
#include "parts/mireo.h"
#include "parts/particles.h"
#include "parts/rotoalpha.h"
#include "parts/scena.h"
#include "parts/sphere.h"
#include "parts/start.h"
#include "parts/transitions.h"
#include "parts/txt2.h"
#include "parts/videos.h"
#include "shell/frame.h"
#include "shell/live.h"
#include "video/display.h"
#include "video/present.h"
#include "video/view.h"

const char* DEMO_ScriptName = "prismar.tgf";

namespace {
// The driver's own services: the main camera, the engine's clipper and draw list.
TW3D_Camera* g_mainCamera = nullptr;
TW3D_TriangleClipper* g_clipper = nullptr;
TW3D_DrawList* g_drawList = nullptr;

// The registry itself and the shared warp tables stand in the list as parts do: the registry
// is set up before anything registers and closed after every part is released.
bool OpenRegistry() {
  GUIO_Init();
  return true;
}
const PARTS_Part kRegistry = {"GUIO", OpenRegistry, VIDEO_Register, GUIO_Close, GUIO_OwnRecords,
                              (size_t)GUIO_OwnRecordCount};
const PARTS_Part kWarpTables = {"WARP", WARP_Init, nullptr, WARP_Free, nullptr, 0};

// Every part of the show, in loading order: a part comes after the parts it borrows from (what
// their loading made). Loading and registration run down the list; release runs back up it, so
// nothing is freed while a part loaded after it still holds it, the shared resources (GBL) go
// last but one and the registry last. A new part is one line here, after what it borrows.
const PARTS_Part* const kParts[] = {
    &kRegistry,
    &GBL_Part,          // the noise picture and the font, shared by many
    &kWarpTables,
    &START_Part,
    &LOGOINI_Part,
    &ADN_Part,          // FADE, HDIST and ADN: the helix sprites, the sphere map, the RTZI texture
    &SCENA_Part,
    &orvaleBLOBS_Part,
    &ROTOALPHA_Part,
    &ELITE_Part,
    &TXT2_Part,
    &CREEDZ_Part,       // the member, face and matrix pictures CELULA shows
    &CELULA_Part,
    &BRUJA_Part,
    &GREETZ_Part,
    &VIDEOS_Part,
    &MIREO_Part,
    &CRISTALL_Part,
    &ECPMC_Part,
    &SPHERE_Part,
    &Particles_Part,
    &ESTEL_Part,
};
const size_t kPartCount = sizeof kParts / sizeof kParts[0];
}  // namespace

namespace {
// The script being read and the first fault the reader reported, for the one line that says
// where the script went wrong.
const char* g_scriptFile = nullptr;
std::string g_scriptFault;
SYSWIN_ErrorSink g_outerSink = nullptr;  // the run's own sink: it still counts every report
void KeepScriptFault(const char* message) {
  if (g_scriptFault.empty()) g_scriptFault = message;
  if (g_outerSink) g_outerSink(message);
}
void ReportScriptFault(const char* outcome) {
  fprintf(stderr, "prismar: %s:%d:%d: %s; %s\n", g_scriptFile ? g_scriptFile : "the script", GUIO_ScriptLine(),
          GUIO_ScriptColumn(), g_scriptFault.empty() ? "the script cannot be parsed" : g_scriptFault.c_str(),
          outcome);
  fflush(stderr);
}

// The parser ends the process at a malformed command, as written; the process status says so.
[[noreturn]] void ScriptParseExit(int) {
  TEMPFILE_DiscardAll();  // an export's or a frame's temporary, half written
  TEMPFILE_RemoveMadeFolders();
  ReportScriptFault("the show ends");
  std::_Exit(SYSWIN_EXIT_FAILURE);
}

// A script given on the command line is read from disk, whatever the archive holds, so a demo
// maker can try a running order against the packed show. False when it cannot be read or
// parsed (reported).
bool LoadScript() {
  const char* path = SYSWIN_Options.scriptFile;
  g_scriptFile = path ? path : DEMO_ScriptName;
  g_scriptFault.clear();
  g_outerSink = SYSWIN_GetErrorSink();
  bool ok;
  if (path) {
    std::vector<uint8_t> text;
    FILE_DiskRead r = FILE_ReadDisk(path, &text, 64u << 20);
    if (r != FILE_DISK_OK) {
      SYSWIN_Error("Can't load GUIO File %s", path);
      fprintf(stderr, "prismar: %s: the script could not be loaded; exit status 1\n", path);
      return false;
    }
    SYSWIN_SetExitHook(ScriptParseExit);
    SYSWIN_CaptureErrors(KeepScriptFault, true);
    ok = GUIO_LoadText((const char*)text.data(), (int)text.size());
  } else {
    SYSWIN_SetExitHook(ScriptParseExit);
    // The reader's reports alone: the module opens meanwhile, and reports as usual.
    SYSWIN_CaptureErrors(KeepScriptFault, true);
    ok = GUIO_Load(DEMO_ScriptName);
  }
  SYSWIN_EndCapture();
  SYSWIN_SetExitHook(nullptr);
  if (!ok) ReportScriptFault("exit status 1");
  return ok;
}

// The position table: a loose GUI.POS in the show folder (what --record-positions writes) is
// read in preference to the one packed in the archive.
// The table was recorded from the module, one entry a millisecond to its end: a module whose
// length differs from the table's by more than a few milliseconds is not the one the table
// was made from (damaged, or another module), and the show would be cut to the wrong music.
bool g_moduleFitsTable = true;

// The digest the show's build recorded of its module ("orvale.sum": the archive's member, or a
// loose file of the show folder); false when the show has none.
bool RecordedDigest(uint64_t* digest, std::string* where) {
  std::vector<uint8_t> bytes;
  if (CONCAT_IsOpen()) {
    // Looked up by name first: a missing member is no error here.
    FileHandle f = nullptr;
    for (uint32_t i = 0; i < CONCAT_Count() && !f; i++)
      if (const CONCAT_Member* m = CONCAT_GetMember(i))
        if (!strcasecmp(m->name, "orvale.sum")) f = CONCAT_OpenIndex(i);
    if (f) {
      int32_t size = CONCAT_FSize(f);
      if (size > 0 && size < 256) {
        bytes.resize((size_t)size);
        if (CONCAT_FRead(bytes.data(), (uint32_t)size, f) != size) bytes.clear();
      }
      CONCAT_FClose(f);
      *where = "orvale.sum of the archive";
    }
  }
  if (bytes.empty()) {
    std::string loose = std::string(FILE_GetShowDir()) + "/orvale.sum";
    struct stat st;
    if (stat(loose.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        FILE_ReadDisk(loose.c_str(), &bytes, 256) != FILE_DISK_OK)
      return false;
    *where = loose;
  }
  std::string text(bytes.begin(), bytes.end());
  unsigned long long value = 0;
  if (sscanf(text.c_str(), "fnv1a64 %16llx", &value) != 1) {
    SYSWIN_Error("The module digest %s cannot be read", where->c_str());
    return false;
  }
  *digest = value;
  return true;
}

void CheckModuleAgainstTable(const char* table) {
  uint64_t recorded = 0;
  std::string where;
  const uint64_t digest = MUSIC_LastDigest();
  if (digest && RecordedDigest(&recorded, &where) && recorded != digest) {
    SYSWIN_Error("The music is not the module the show was made with: its bytes differ from those %s "
                 "records (damaged, or another module)",
                 where.c_str());
    SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
    g_moduleFitsTable = false;
    return;
  }
  const double seconds = MUSIC_LastModuleSeconds();
  const int32_t entries = POS_Count();
  g_moduleFitsTable = seconds <= 0 || entries <= 0 || std::fabs(seconds * 1000.0 - entries) <= 50.0;
  if (g_moduleFitsTable) return;
  SYSWIN_Error("The module is %.3f s long, but the position table %s was made from one of %.3f s: the module is "
               "damaged or not the show's",
               seconds, table, entries / 1000.0);
  SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
}

// Reads the table (not yet held against the module); which table it was.
std::string ReadPositions() {
  std::string loose = std::string(FILE_GetShowDir()) + "/GUI.POS";
  struct stat st;
  if (stat(loose.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::vector<uint8_t> bytes;
    if (FILE_ReadDisk(loose.c_str(), &bytes, 64u << 20) == FILE_DISK_OK) {
      fprintf(stderr, "prismar: using the loose position table %s\n", loose.c_str());
      POS_LoadBytes(bytes.data(), (int32_t)bytes.size());
      return loose;
    }
    SYSWIN_Error("Can't read the position table %s", loose.c_str());
  }
  POS_Load();
  return "GUI.POS of the archive";
}
void LoadPositions() { CheckModuleAgainstTable(ReadPositions().c_str()); }
// The table read while the module was still opening, to be held against it (empty: not read).
std::string g_positionsRead;

// --record-positions: the table is written beside the archive, never into it, under a
// temporary name first and renamed when complete, so a stopped or failed run leaves no
// half-written GUI.POS.
bool SavePositions() {
  std::string path = std::string(FILE_GetShowDir()) + "/GUI.POS";
  int32_t n = POS_Count() < POS_Capacity() ? POS_Count() : POS_Capacity();
  if (n < 0) n = 0;
  TEMPFILE_File f;
  bool ok = TEMPFILE_Create(&f, path.c_str()) && TEMPFILE_Write(&f, &n, 4) &&
            TEMPFILE_Write(&f, POS_Table(), (size_t)n * 4) && TEMPFILE_Commit(&f);
  if (!ok) {
    SYSWIN_Error("Can't write the position table %s: %s", path.c_str(), strerror(errno));
    TEMPFILE_Discard(&f);
    return false;
  }
  fprintf(stderr, "prismar: position table of %d ms written to %s\n", n, path.c_str());
  return true;
}

void RecordPositions() {
  std::string path = std::string(FILE_GetShowDir()) + "/GUI.POS";
  // The folder must take the table before minutes of recording are spent on it.
  TEMPFILE_File probe;
  if (!TEMPFILE_Create(&probe, path.c_str())) {
    SYSWIN_Error("Can't write the position table %s: %s; nothing recorded", path.c_str(), strerror(errno));
    SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
    CONCAT_Free();
    return;
  }
  TEMPFILE_Discard(&probe);
  fprintf(stderr, "prismar: recording the music positions into %s\n", path.c_str());
  // Recording fills a table that was not loaded, from the beginning of the music.
  GUIO_Clock = 0;
  MUSIC_PlayFrom(0);
  // The recording ends with the music or a full table, whichever comes first.
  uint64_t total = (uint64_t)POS_Capacity();
  std::string music = std::string(FILE_GetShowDir()) + "/orvale.it";
  if (MUSIC_Render* render = MUSIC_RenderOpen(music.c_str())) {
    double ms = MUSIC_RenderDuration(render) * 1000.0;
    if (ms > 0 && ms < (double)total) total = (uint64_t)ms;
    MUSIC_RenderClose(render);
  }
  FRAME_SetProgress("recorded ms", total);
  POS_Record(POS_Capacity());
  bool stopped = SYSWIN_Quit && !MUSIC_Finished() && POS_Count() < POS_Capacity() - 1;
  FRAME_EndProgress(stopped ? "stopped" : "done");
  CONCAT_Free();
  if (stopped) {
    fprintf(stderr, "prismar: the recording was stopped; %s is left as it was\n", path.c_str());
    return;
  }
  if (!SavePositions()) SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
}

// A start time past the show's end is a wrong command line: say how long the show is.
bool WithinShow(const char* option, double seconds) {
  if (SPAN_Ms(seconds) < GUIO_Cursor) return true;
  fprintf(stderr, "prismar: %s %g s is past the show's end (the show is %.3f s long)\n", option, seconds,
          GUIO_Cursor / 1000.0);
  return false;
}
bool StartsWithinShow() {
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  if ((o.framesDir || o.exportFile || o.bench) && o.from > 0 && !WithinShow("--from", o.from)) return false;
  if (o.startMs >= 0 && !WithinShow("--start", o.startMs / 1000.0)) return false;
  if (o.grabFile && !WithinShow("--grab", o.grabTime)) return false;
  return true;
}
}  // namespace

bool DEMO_LoadScript() { return LoadScript(); }
bool DEMO_LoadPositions() {
  LoadPositions();
  return g_moduleFitsTable;
}
namespace {
// The maker's session: the script on disk, read again when it is saved.
void PlayLive() {
  std::string script;
  if (!LIVE_FindScript(SYSWIN_Options.liveScript, &script)) {
    SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
    return;
  }
  LIVE_Start(script.c_str(), SYSWIN_Options.startMs);
  POS_Alloc(300);
  LoadPositions();
  LIVE_Run();
}
}  // namespace

namespace {
// Which part of kParts registered each public function.
std::unordered_map<const void*, size_t>& Owners() {
  static std::unordered_map<const void*, size_t> owner;
  return owner;
}
}  // namespace

void DEMO_RegisterAll() {
  // The registry attaches each name's record as it is registered, so the table comes first.
  static const std::vector<GUIO_Info> catalog = [] {
    std::vector<GUIO_Info> all;
    for (const PARTS_Part* p : kParts) all.insert(all.end(), p->records, p->records + p->recordCount);
    return all;
  }();
  GUIO_SetCatalog(catalog.data(), (int)catalog.size());
  std::unordered_map<const void*, size_t>& owner = Owners();
  owner.clear();
  for (size_t i = 0; i < kPartCount; i++) {
    GUIO_Node* last = GUIO_RegistryList.tail;
    if (kParts[i]->enroll) kParts[i]->enroll();
    // What the registry gained belongs to this part (a name registered twice keeps its first).
    for (GUIO_Node* n = last ? last->next : GUIO_RegistryList.head; n; n = n->next)
      owner.emplace((const void*)((GUIO_Registry*)n->Payload())->function, i);
  }
}


namespace {
bool (*g_windowWait)() = nullptr;

// The services the parts' loading stands on, none of which needs the window: the main view
// and camera, the engine's clipper and draw list, the archive and the texture pages.
bool StartServices() {
  GBL_MainView = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  if (!GBL_MainView) return false;
  g_mainCamera = CAMERA_New(318, 200, 160.0f, 120.0f, 10.0f, 10000.0f, 60.0f, 1.0f);
  if (!g_mainCamera) return false;
  CAMERA_SetDefault(g_mainCamera);
  g_clipper = new TW3D_TriangleClipper(nullptr, nullptr, nullptr, nullptr);
  g_drawList = DRAWLIST_New(10000, 1000000);
  TW3D_SetStartupInstances(g_clipper, g_drawList);
  TW3D_SelectStartupInstances();
  VIEW_Set(GBL_MainView);
  CAMERA_Select(g_mainCamera);
  const int64_t archiveBegan = PROFILE_Now();
  CONCAT_Init("orvale.tdf", true);  // without the archive, files come from disk
  PROFILE_Step("archive open", PROFILE_Now() - archiveBegan);
  TEXTURE_Init(10);
  return true;
}

// What needs the window: the presenter and the sound device.
bool StartPresenter() {
  if (!VIDEO_GLInit()) return false;
  // Headless runs have no sound device: the show runs silent (an export mixes offline).
  if (!SYSWIN_Options.headless) {
    if (!MUSIC_Init(SetupChoices.SoundQuality, SetupChoices.SoundFlags))
      fprintf(stderr, "prismar: no sound device could be opened (--trace says why); the show plays on, silent\n");
    else if (SYSWIN_Options.mute)
      MUSIC_SetVolume(0);  // --mute: F9 brings the music in
  }
  FRAME_TimerStart();
  return true;
}
}  // namespace

void DEMO_SetWindowWait(bool (*wait)()) { g_windowWait = wait; }

bool DEMO_VideoInit() { return StartServices() && StartPresenter(); }

void DEMO_Shutdown() {
  MUSIC_Free();
  TEXTURE_Free();
  CONCAT_Free();
  delete g_clipper;  // the engine forgets a destroyed clipper by itself
  g_clipper = nullptr;
  DRAWLIST_Free(g_drawList);
  g_drawList = nullptr;
  VIEW_Free(GBL_MainView);
  CAMERA_Free(g_mainCamera);
  VIDEO_GLRelease();
}

namespace {
void (*g_frameEnd)() = FRAME_End;
bool g_musicHeld = false;  // the run holds the module open itself (an export)

// Times one start-up step for the profile.
class StepTimer {
 public:
  explicit StepTimer(const char* label) : label_(label), began_(PROFILE_Now()) {}
  ~StepTimer() { PROFILE_Step(label_, PROFILE_Now() - began_); }

 private:
  const char* label_;
  int64_t began_;
};
// Opens the module on a thread of its own while the parts load: a play then takes it over, a
// headless run (no sound) only learns whether it can be played. Every way out of the loading
// joins the thread.
class MusicBeside {
 public:
  ~MusicBeside() {
    Join();
    MUSIC_RenderClose(render_);
  }
  void Start(const std::string& path, bool keep) {
    auto open = [this, path, keep] {
      const int64_t began = PROFILE_Now();
      render_ = MUSIC_RenderOpen(path.c_str());
      ok_ = render_ != nullptr;
      if (!keep) {
        MUSIC_RenderClose(render_);
        render_ = nullptr;
      }
      ns_ = PROFILE_Now() - began;
    };
    if (!BASE_HasThreads) return open();
    try {
      thread_ = std::thread(open);
    } catch (...) {
      open();  // no thread to be had: the module is opened before the loading
    }
  }
  // Waits for the opening; whether the module opened.
  bool Passed() {
    Join();
    return ok_;
  }
  // The module opened (nullptr when it did not), now the caller's.
  MUSIC_Render* Take() {
    Join();
    MUSIC_Render* r = render_;
    render_ = nullptr;
    return r;
  }
  int64_t Nanoseconds() const { return ns_; }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  std::thread thread_;
  MUSIC_Render* render_ = nullptr;
  bool ok_ = false;
  int64_t ns_ = 0;
};
}  // namespace

namespace {
// The parts' loading beside the show. The registry, the registrations and the script come
// first; then a thread of its own runs the loading steps in the list's order while the show
// starts, and each call of a public function waits until the part that registered it (and so
// every part before it in the list, whose loaded data it may borrow) has loaded. The loading
// takes the random numbers and reads the ticks a loading before the show would (the numbers
// lent to it, the ticks held where the show starts), so every frame is what it is when
// everything loads first. A failed step ends the show at the next call of a public function
// (its frame is not shown), whatever the frame needs.
struct Loading {
  std::thread thread;
  std::mutex lock;
  std::condition_variable moved;
  std::atomic<size_t> loaded{0};  // kParts[0, loaded) have loaded
  std::atomic<bool> over{true};   // no loading runs (or it ended: all done, failed or stopped)
  std::atomic<bool> failed{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> pending{false};  // the rest waits for the first frame (or a call that needs it)
  uint32_t ticks = 0;    // where the ticks stood when the loading began
} g_loading;

// Whether the run writes files: frames, an export, a grab (a bench only measures).
bool WritesFiles() {
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  return o.framesDir || o.exportFile || o.exportAudio || o.grabFile;
}
// PRISMAR_LOAD_BESIDE=1: such a run loads beside the show all the same (its tests hold the
// frames of a loading beside the show to those of a loading first).
bool LoadsBesideAnyway() {
  const char* v = getenv("PRISMAR_LOAD_BESIDE");
  return v && strcmp(v, "1") == 0;
}

// One loading step; false after its report. Beside the show the status is left to the demo
// thread, which sees the failure at the gate or when it joins the loading.
bool LoadPart(const PARTS_Part* p, bool beside = false) {
  if (!p->load) return true;
  StepTimer t(p->name);
  SYSWIN_Trace("Loading part %s", p->name);  // the files opened next belong to this step
  const bool ok = p->load();
  SYSWIN_Trace("Loaded part %s", p->name);   // up to here
  if (ok) return true;
  // The step reported its own error; nothing after it runs.
  fprintf(stderr, "prismar: loading %s failed, the show ends\n", p->name);
  if (!beside) SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
  return false;
}

void LoadTheRest(size_t from) {
  RAND_Borrow();
  PLATFORM_HoldTicks(true, g_loading.ticks);
  bool whole = true;
  for (size_t i = from; i < kPartCount; i++) {
    if (g_loading.stop) {  // the show was stopped (or failed to start)
      whole = false;
      break;
    }
    const bool ok = LoadPart(kParts[i], true);
    {
      std::lock_guard<std::mutex> hold(g_loading.lock);
      if (ok)
        g_loading.loaded = i + 1;
      else
        g_loading.failed = true;
    }
    g_loading.moved.notify_all();
    if (!ok) {
      whole = false;
      break;
    }
  }
  if (whole) {
    SYSWIN_Trace("Loading part steps done");
    CONCAT_ListUsed();
  }
  PLATFORM_HoldTicks(false, 0);
  RAND_GiveBack();
  {
    std::lock_guard<std::mutex> hold(g_loading.lock);
    g_loading.over = true;
  }
  g_loading.moved.notify_all();
}

void StartLoading();
void StartLoadingWanted() { StartLoading(); }

// The call gate: waits for the part that registered f; false when it will never load.
bool WaitForPart(PublicFunction f, int64_t* waited) {
  const size_t loaded = g_loading.loaded.load(std::memory_order_acquire);
  if (loaded == kPartCount) return true;
  if (g_loading.failed) {
    SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
    SYSWIN_Quit = 1;
    return false;
  }
  const std::unordered_map<const void*, size_t>& owner = Owners();
  const auto it = owner.find((const void*)f);
  const size_t need = it == owner.end() ? kPartCount : it->second + 1;
  if (loaded >= need) return true;
  if (g_loading.pending) StartLoading();
  const int64_t began = PROFILE_Now();
  std::unique_lock<std::mutex> hold(g_loading.lock);
  g_loading.moved.wait(hold, [need] { return g_loading.loaded >= need || g_loading.failed || g_loading.over; });
  *waited += PROFILE_Now() - began;
  if (g_loading.loaded >= need) return true;
  if (g_loading.failed) SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
  SYSWIN_Quit = 1;  // the loading failed (reported) or was stopped
  return false;
}

// Loads on this thread what the show's first frame calls (every part up to the last one that
// registered a function due at the start, actions and sequences begun by then; a late start
// runs the show up to there and so needs all before it). The rest waits for StartLoading.
bool LoadFirstNeeds(int32_t start) {
  const std::unordered_map<const void*, size_t>& owner = Owners();
  size_t need = 1;
  auto note = [&](const GUIO_List& list, bool action) {
    for (GUIO_Node* n = list.head; n; n = n->next) {
      const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
      const int32_t begins = action ? e->Start : GUIO_AddTime(e->Start, e->Delay);
      if (begins > start) continue;
      const auto it = owner.find((const void*)e->Function);
      const size_t part = it == owner.end() ? kPartCount : it->second + 1;
      if (part > need) need = part;
    }
  };
  note(GUIO_ActionList, true);
  note(GUIO_BaseList, false);
  note(GUIO_LayerList, false);
  g_loading.ticks = PLATFORM_GetTicks();
  g_loading.loaded = 1;
  g_loading.failed = false;
  g_loading.stop = false;
  g_loading.over = false;
  for (size_t i = 1; i < need; i++) {
    if (SYSWIN_Quit) return false;  // stopped while loading
    if (!LoadPart(kParts[i])) return false;
    g_loading.loaded = i + 1;
  }
  if (need == kPartCount) {
    SYSWIN_Trace("Loading part steps done");
    CONCAT_ListUsed();
    g_loading.over = true;
  } else {
    // From here the numbers drawn are the loading's: a frame that draws one first waits.
    g_loading.pending = true;
    RAND_Lend(StartLoadingWanted);
    GUIO_SetCallGate(WaitForPart);
  }
  return true;
}

// The rest of the loading, on a thread of its own beside the show (without one, here).
void StartLoading() {
  if (!g_loading.pending.exchange(false)) return;
  try {
    g_loading.thread = std::thread(LoadTheRest, (size_t)g_loading.loaded);
  } catch (...) {
    LoadTheRest(g_loading.loaded);
  }
}

// Ends the loading beside the show (at its next step) and waits for it.
void StopLoading() {
  g_loading.stop = true;
  // A loading that never started gives the numbers back itself.
  if (g_loading.pending.exchange(false)) RAND_GiveBack();
  if (g_loading.thread.joinable()) g_loading.thread.join();
  if (g_loading.failed) SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
  GUIO_SetCallGate(nullptr);
}

// The show is over: a loading still beside it runs to its end, so a damaged picture of a
// part the show never reached fails the run all the same; a stop by signal does not wait.
void FinishLoading() {
  if (PLATFORM_StopSignal()) return StopLoading();
  StartLoading();
  if (g_loading.thread.joinable()) g_loading.thread.join();
  if (g_loading.failed) SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
  GUIO_SetCallGate(nullptr);
}

// How many parts of the list to release: those whose loading ran (a loading stopped early).
size_t PartsToRelease() { return g_loading.loaded < kPartCount ? g_loading.loaded.load() : kPartCount; }
}  // namespace

void DEMO_SetFrameEnd(void (*frameEnd)()) { g_frameEnd = frameEnd ? frameEnd : FRAME_End; }
void DEMO_SetMusicHeld(bool held) { g_musicHeld = held; }

bool DEMO_Load() {
  // The lower layers call back up through these: the run loop and the recording loop end
  // each frame with the shell's frame end, and the presenter reads the show clock.
  GUIO_SetFrameHook(g_frameEnd);
  VIDEO_SetClock(&GUIO_Clock);
  {
    StepTimer t("views and archive");
    if (!StartServices()) return false;
  }
  // The music is a loose file beside the archive, opened by the player itself. It is opened
  // on a thread of its own beside the parts' loading, so start-up does not wait for it twice;
  // a headless run plays no sound but reads and checks the module all the same.
  const std::string music = SYSWIN_Options.musicFile ? SYSWIN_Options.musicFile
                                                     : std::string(FILE_GetShowDir()) + "/orvale.it";
  // An export renders the module itself and opened it before the show: it is not opened again.
  MusicBeside musicBeside;
  const bool play = !SYSWIN_Options.headless;
  const bool checkMusic = SYSWIN_Options.headless && !g_musicHeld;
  if (play || checkMusic) musicBeside.Start(music, play);
  // The parts load beside the show where there are threads, except for a live session and a
  // recording, which keep the loaded state whole from the start, and a run that writes files
  // (frames, an export, a grab), which fails on a damaged picture before it writes any; they
  // then load first.
  const bool beside = BASE_HasThreads && !SYSWIN_Options.live && !SYSWIN_Options.recordPositions &&
                      (!WritesFiles() || LoadsBesideAnyway());
  if (beside) {
    // The registry first: the registrations and the script need it, no part's data.
    if (!LoadPart(kParts[0])) return false;
    StepTimer t("registration and script");
    DEMO_RegisterAll();
    if (!LoadScript()) SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
    VIDEO_SetShowEnd(GUIO_Cursor);
    POS_Alloc(300);
  } else {
    g_loading.loaded = 0;
    for (const PARTS_Part* p : kParts) {
      if (SYSWIN_Quit) return false;  // stopped while loading
      if (!LoadPart(p)) return false;
      g_loading.loaded = g_loading.loaded + 1;
    }
    SYSWIN_Trace("Loading part steps done");
  }
  g_positionsRead.clear();
  if (beside) {
    const int32_t start = SYSWIN_Options.startMs > GUIO_StartTime ? SYSWIN_Options.startMs : GUIO_StartTime;
    if (!LoadFirstNeeds(start)) return false;
    // The position table too, while the module is opening; it is held against it once open.
    StepTimer t("position table");
    g_positionsRead = ReadPositions();
  }
  if (play || checkMusic) {
    StepTimer t("music (waited for)");
    musicBeside.Passed();
  }
  PROFILE_Step("music (beside the parts)", musicBeside.Nanoseconds());
  if (checkMusic && !musicBeside.Passed()) {
    fprintf(stderr, "prismar: the music %s cannot be played, the show ends\n", music.c_str());
    SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
    StopLoading();
    return false;
  }
  // The loading may have begun before the window was made: the presenter waits for it.
  if (g_windowWait && !g_windowWait()) {
    StopLoading();
    return false;
  }
  {
    StepTimer t("display and sound");
    if (!StartPresenter()) {
      StopLoading();
      return false;
    }
  }
  if (play) {
    SYSWIN_Trace("Loading module %s", music.c_str());
    if (!MUSIC_LoadOpened(musicBeside.Take(), music.c_str())) {
      SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
      StopLoading();
      return false;
    }
  }
  if (beside) return true;
  {
    StepTimer t("registration and script");
    DEMO_RegisterAll();
    CONCAT_ListUsed();
    // A live session loads (and reloads) its script itself.
    if (!SYSWIN_Options.live) {
      // A script that cannot be read leaves the timeline empty, as written; the status says so.
      if (!LoadScript()) SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
      VIDEO_SetShowEnd(GUIO_Cursor);
      POS_Alloc(300);
    }
  }
  return true;
}

void DEMO_Release() {
  FinishLoading();
  if (g_loading.failed) {
    // A failed loading step skips every release step, as it does before the show: what was
    // loaded is left to the process's end. Only the sound device and the presenter stop, so
    // no audio or GL call races the exit.
    MUSIC_Free();
    VIDEO_GLRelease();
    return;
  }
  for (size_t i = PartsToRelease(); i-- > 0;)
    if (kParts[i]->release) {
      SYSWIN_Trace("Releasing part %s", kParts[i]->name);
      kParts[i]->release();
    }
  DEMO_Shutdown();
}

bool DEMO_Begin() {
  if (!DEMO_Load()) return false;
  if (SYSWIN_ExitCode == 0 && !StartsWithinShow()) {
    SYSWIN_ExitCode = SYSWIN_EXIT_USAGE;
    StopLoading();  // a wrong command line waits for no loading
    DEMO_Release();
    return false;
  }
  if (!g_positionsRead.empty()) {
    CheckModuleAgainstTable(g_positionsRead.c_str());
  } else {
    StepTimer t("position table");
    LoadPositions();
  }
  // A start inside the show runs the show up to there first, from its own start, where every
  // part's state is the loaded one: it then shows what a run from the start shows.
  int32_t start = GUIO_StartTime;
  if (SYSWIN_Options.startMs >= 0) start = SYSWIN_Options.startMs;
  if (g_moduleFitsTable && start > GUIO_StartTime) start = FRAME_RunUpTo(GUIO_StartTime, start, "starting late");
  GUIO_StartTime = start;
  // A module that does not fit its position table plays nothing (reported on loading).
  if (!g_moduleFitsTable || !GUIO_RunBegin(GUIO_StartTime)) {
    DEMO_Release();
    return false;
  }
  return true;
}

int DEMO_Run() {
  if (SYSWIN_Options.live || SYSWIN_Options.recordPositions) {
    if (!DEMO_Load()) return 0;
    if (SYSWIN_Options.live)
      PlayLive();
    else
      RecordPositions();
    DEMO_Release();
    return 0;
  }
  if (DEMO_Begin()) {
    // The rest of the parts load once the first frame is out (or as soon as a call needs them).
    if (GUIO_RunFrame()) {
      StartLoading();
      while (GUIO_RunFrame()) {
      }
    }
    DEMO_Release();
  }
  return 0;
}

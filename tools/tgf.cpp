// prismar-tool tgf: check and dump timeline scripts without a show directory.
#include <sys/stat.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "base/memory.h"
#include "files/concat.h"
#include "files/diskread.h"
#include "files/file.h"
#include "guio/catalog.h"
#include "guio/guio.h"
#include "guio/names.h"
#include "guio/script.h"
#include "guio/timeline.h"
#include "music/render.h"
#include "shell/driver.h"
#include "tool.h"

namespace {
// Parse arms this jump target with setjmp before each attempt and OnFatal jumps back to it. It is
// valid only while Parse is still running, so the exit hook must be gone before Parse returns.
jmp_buf g_fatal;
// Decides the exit status of `check`: OnError adds one per message, and Check adds the unknown
// names and the sequences out of order.
int g_problems = 0;
const char* g_file = "";
// Compares without regard to case, so a name spelled "Foo" and "FOO" is reported once, in the
// spelling met first.
std::set<std::string, bool (*)(const std::string&, const std::string&)> g_unknown(
    [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });

// Does not return to its caller: control resumes in Parse, where setjmp then yields 1.
void OnFatal(int) { longjmp(g_fatal, 1); }

void OnError(const char* message) {
  g_problems++;
  fprintf(stderr, "%s:%d:%d: %s\n", g_file, GUIO_ScriptLine(), GUIO_ScriptColumn(), message);
}

std::set<std::string, bool (*)(const std::string&, const std::string&)> g_used(
    [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });

// The lookup gives an unregistered name the same function as NOTHING, so equality with that
// function marks it unknown. NOTHING itself is tested first, because it would otherwise count as
// unknown.
void OnName(const char*, const char* name) {
  if (strcasecmp(name, "NOTHING") != 0 && GUIO_FindPublicFunction(name) == GUIO_FindPublicFunction("NOTHING"))
    g_unknown.insert(name);
  else
    g_used.insert(name);
}

// The numbers whose text does not give the time the show reads from them (times past the
// clock's range the reader refuses itself, with its own report). Seconds are read in
// single precision and truncated to whole milliseconds ("2.88" reads as 2879 ms); the start
// time of GUIO_End is whole seconds.
std::vector<std::string> g_numberNotes;

// The exact milliseconds a decimal text says (truncated toward zero, as the clock does), or
// false for a text of more digits than a double holds exactly enough for this.
bool ExactMillis(const char* text, long double* ms) {
  long double v = 0, scale = 1;
  bool negative = *text == '-', point = false;
  for (const char* p = text + negative; *p; p++) {
    if (*p == '.') {
      point = true;
    } else {
      v = v * 10 + (*p - '0');
      if (point) scale *= 10;
    }
  }
  *ms = (negative ? -v : v) * 1000 / scale;
  return true;
}

// A text the reader turns into exactly `ms` milliseconds: the plain three decimals with a
// digit added until one reads true.
std::string TextFor(int32_t ms) {
  const char* sign = ms < 0 ? "-" : "";
  int64_t a = ms < 0 ? -(int64_t)ms : ms;
  char base[48];
  snprintf(base, sizeof base, "%s%lld.%03lld", sign, (long long)(a / 1000), (long long)(a % 1000));
  const char* tails[] = {"", "1", "5", "01", "05", "001", "005", "0001"};
  for (const char* tail : tails) {
    std::string t = std::string(base) + tail;
    if (GUIO_ClampTime((double)GUIO_ParseNumber(t.c_str()) * 1000.0) == ms) return t;
  }
  return "";
}

void OnNumber(const char* text, float value, GUIO_NumberKind kind) {
  if (kind == GUIO_NUMBER_LAYER) return;
  long double exact;
  if (!ExactMillis(text, &exact)) return;
  char note[400];
  const int line = GUIO_TokenLine(), column = GUIO_TokenColumn();
  if (kind == GUIO_NUMBER_WHOLE_SECONDS) {
    long double whole = truncl(exact / 1000) * 1000;
    if (whole != exact) {
      snprintf(note, sizeof note, "%s:%d:%d: the start time %s reads as %.0Lf ms: GUIO_End takes whole seconds", g_file,
               line, column, text, whole);
      g_numberNotes.push_back(note);
    }
    return;
  }
  // A time past the clock's range is the reader's own fault report.
  if (exact >= (long double)INT32_MAX || exact <= (long double)INT32_MIN) return;
  const int32_t reads = GUIO_ClampTime((double)value * 1000.0);
  const int32_t says = (int32_t)exact;
  if (reads == says) return;
  std::string better = TextFor(says);
  snprintf(note, sizeof note, "%s:%d:%d: %s reads as %d ms, not %d ms (single precision)%s%s%s", g_file, line, column,
           text, reads, says, better.empty() ? "" : "; \"", better.c_str(), better.empty() ? "" : "\" reads as it says");
  g_numberNotes.push_back(note);
}

// Every registered name after NOTHING, in registration order.
std::vector<std::string> Registered() {
  std::vector<std::string> names;
  // An empty registry has no head, and the test then gives an empty list instead of reading
  // through null.
  for (GUIO_Node* n = GUIO_RegistryList.head ? GUIO_RegistryList.head->next : nullptr; n; n = n->next)
    names.push_back(((GUIO_Registry*)n->Payload())->name);
  return names;
}

// Set when the script itself could not be read: there is then no timeline to check.
bool g_unreadable = false;

bool ReadFile(const char* path, std::vector<uint8_t>* out) {
  errno = 0;
  FILE_DiskRead r = FILE_ReadDisk(path, out, 64u * 1024 * 1024);
  const int why = errno;
  if (r == FILE_DISK_TOO_LARGE)
    fprintf(stderr, "prismar-tool tgf: %s is too large for a script\n", path);
  else if (r != FILE_DISK_OK)
    fprintf(stderr, "prismar-tool tgf: can't read %s: %s\n", path, why ? strerror(why) : "read error");
  g_unreadable = r != FILE_DISK_OK;
  return r == FILE_DISK_OK;
}

// Parses the script as the program does. A report that would end the program ends this parse
// instead; `check` then goes on with the next command to find every malformed one.
bool Parse(const char* path, bool keepGoing) {
  // Filled before setjmp and not changed afterwards, so it still holds the script after a longjmp.
  std::vector<uint8_t> text;
  if (!ReadFile(path, &text)) return false;
  g_file = path;
  // The registry has to be full before any text is parsed, since OnName judges a name by looking
  // it up at the moment the parser meets it.
  GUIO_Init();
  DEMO_RegisterAll();
  SYSWIN_SetErrorsQuiet(true);
  SYSWIN_SetErrorSink(OnError);
  SYSWIN_SetExitHook(OnFatal);
  // Both change between setjmp and longjmp, so they must live in memory.
  volatile bool ok = false;
  // Set before the load is called, because a fatal report leaves that call by a jump. The next
  // round then resumes with GUIO_ParseCommands instead of loading the text from its start.
  volatile bool started = false;
  for (;;) {
    // Armed anew each round. With two fatal commands, round one loads and jumps, round two resumes
    // and jumps, and round three reaches the end. `ok` then holds only the last round's result,
    // which is why Check looks at g_problems too.
    if (setjmp(g_fatal) == 0) {
      if (!started) {
        started = true;
        ok = GUIO_LoadText((const char*)text.data(), (int)text.size());
      } else {
        ok = GUIO_ParseCommands();
      }
      break;
    }
    // A fatal report: at the end of the text nothing more can be read.
    ok = false;
    if (!keepGoing || GUIO_ScriptFinished()) break;
  }
  SYSWIN_SetExitHook(nullptr);
  SYSWIN_SetErrorSink(nullptr);
  SYSWIN_SetErrorsQuiet(false);
  return ok;
}

int Usage(FILE* out) {
  fprintf(out,
          "usage: prismar-tool tgf check FILE [--show DIR]\n"
          "       prismar-tool tgf dump FILE\n"
          "       prismar-tool tgf names [--long]\n"
          "check reports malformed commands (file:line:column), names no part registers (with the\n"
          "  nearest registered ones), a sequence whose needed action never runs before it, every\n"
          "  time whose text does not give the milliseconds the show reads (numbers are read in\n"
          "  single precision: 2.88 reads as 2879 ms; it names a text that reads true) and times\n"
          "  past the clock's range (which the show refuses); with the music of DIR (orvale.it and GUI.POS, loose or in\n"
          "  orvale.tdf; by default the script's own folder, when it holds orvale.it) also a\n"
          "  script that ends after the music or more than a second before it, and every cut\n"
          "  that is not on the first millisecond of a row. Then it says how many registered\n"
          "  public functions the script uses, and which not.\n"
          "dump prints the timeline the script builds, one row per entry under a header: entry,\n"
          "  kind (base sequence, layer N, action), start, end, duration and delay in ms, and\n"
          "  the show times T it is called for. An action is called once and has no end.\n"
          "names lists the registered public functions; with --long each one's kind, part, what\n"
          "  it draws or changes, the data it needs and the action that must run before it.\n"
          "Exit status: 0 the script is clean; 1 it cannot be read, or check or dump found a\n"
          "  problem; 2 usage.\n");
  return out == stdout ? 0 : 2;
}

// Whether one of the actions in `after` ("A|B|...") starts at or before `t`: actions fire
// before the sequences of their iteration, so an action at the same time counts.
bool RanBefore(const char* after, int32_t t) {
  // Bars around both the list and the name make only whole names match: "A|BC" becomes "|A|BC|",
  // in which "|B|" is not found. Both sides are upper-cased because names ignore case.
  std::string list = std::string("|") + after + "|";
  for (char& c : list) c = (char)toupper((unsigned char)c);
  for (GUIO_Node* n = GUIO_ActionList.head; n; n = n->next) {
    const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
    if (e->Start > t) continue;
    std::string name = GUIO_NameOf(e->Function);
    for (char& c : name) c = (char)toupper((unsigned char)c);
    if (list.find("|" + name + "|") != std::string::npos) return true;
  }
  return false;
}

// An action list "A|B|..." as the messages say it: "A or B or ...".
std::string Alternatives(const char* after) {
  std::string text = after;
  // The search resumes at the text just inserted, which holds no bar, so each bar is replaced
  // once: "A|B|C" becomes "A or B|C", then "A or B or C".
  for (size_t i = 0; (i = text.find('|', i)) != std::string::npos;) text.replace(i, 1, " or ");
  return text;
}

// Reports every sequence (once per name) whose first call comes before any of the actions it
// needs has run. Returns the number reported.
int CheckOrder(const char* path) {
  int reported = 0;
  std::set<std::string> named;
  auto look = [&](const GUIO_Entry* e) {
    const char* name = GUIO_NameOf(e->Function);
    const GUIO_Info* info = GUIO_FindInfo(name);
    // Without a description or a needed action there is no order to check. A name enters `named`
    // only when reported, so an entry that passes does not hide a later one that fails.
    if (!info || !*info->after || named.count(name)) return;
    int32_t first = GUIO_AddTime(e->Start, e->Delay);
    // A sequence due before the timeline starts is first called at the start: 1500 becomes 2000
    // when GUIO_StartTime is 2000.
    if (first < GUIO_StartTime) first = GUIO_StartTime;
    // An entry that ends at or before its first call is never drawn, so its order does not matter.
    if (first >= e->End || RanBefore(info->after, first)) return;
    named.insert(name);
    fprintf(stderr, "%s: %s at %.3f s needs %s to run before it, and it never does\n", path, name,
            first / 1000.0, Alternatives(info->after).c_str());
    reported++;
  };
  for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) look((const GUIO_Entry*)n->Payload());
  for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next) look(&((const GUIO_LayerEntry*)n->Payload())->entry);
  return reported;
}

// The music the script is cut to: the module and the position table (one module position per
// millisecond) of a show folder.
struct Music {
  std::string module, table;  // where they came from, for the messages
  double seconds = 0;         // the module's length
  std::vector<uint32_t> positions;
};

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The position table's entries from the bytes of a GUI.POS; false for bytes that are none.
bool TakeTable(const std::vector<uint8_t>& bytes, std::vector<uint32_t>* out) {
  if (bytes.size() < 4) return false;
  uint32_t n = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
  if (n > (bytes.size() - 4) / 4) return false;
  out->resize(n);
  for (uint32_t i = 0; i < n; i++) {
    const uint8_t* p = &bytes[4 + 4 * (size_t)i];
    (*out)[i] = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
  }
  return true;
}

// The show folder's music: DIR/orvale.it, and DIR/GUI.POS or the table packed in DIR/orvale.tdf.
bool LoadMusic(const std::string& dir, Music* m) {
  m->module = dir + "/orvale.it";
  MUSIC_Render* render = MUSIC_RenderOpen(m->module.c_str());
  if (!render) {
    fprintf(stderr, "prismar-tool tgf: %s cannot be played\n", m->module.c_str());
    return false;
  }
  m->seconds = MUSIC_RenderDuration(render);
  MUSIC_RenderClose(render);
  std::vector<uint8_t> bytes;
  if (IsFile(dir + "/GUI.POS")) {
    m->table = dir + "/GUI.POS";
    if (FILE_ReadDisk(m->table.c_str(), &bytes, 256u << 20) != FILE_DISK_OK) bytes.clear();
  } else if (IsFile(dir + "/orvale.tdf")) {
    m->table = dir + "/orvale.tdf's GUI.POS";
    CONCAT_Init((dir + "/orvale.tdf").c_str(), true);
    FileHandle f = nullptr;
    if (CONCAT_IsOpen() && FILE_Open(&f, "GUI.POS", "rb") && f) {
      int32_t size = FILE_Size(f);
      bytes.resize(size > 0 ? (size_t)size : 0);
      if (size <= 0 || !FILE_ReadExact(bytes.data(), 1, (uint32_t)size, f)) bytes.clear();
      FILE_Close(f);
    }
    CONCAT_Free();
  }
  if (m->table.empty()) {
    fprintf(stderr, "prismar-tool tgf: %s holds no position table (GUI.POS, loose or in orvale.tdf)\n", dir.c_str());
    return false;
  }
  if (!TakeTable(bytes, &m->positions)) {
    fprintf(stderr, "prismar-tool tgf: %s is no position table\n", m->table.c_str());
    return false;
  }
  return true;
}

// The script against its music: it ends with the module (not after it, nor more than a
// second before, the rule the timeline writer keeps), and every cut (the start of a base
// sequence) falls on the first millisecond of a row of the position table.
int CheckMusic(const char* path, const Music& m) {
  int problems = 0;
  const double end = GUIO_Cursor / 1000.0;
  if (end > m.seconds + 0.0005) {
    fprintf(stderr, "%s: the script ends at %.3f s, %.3f s after the music (%s, %.3f s)\n", path, end, end - m.seconds,
            m.module.c_str(), m.seconds);
    problems++;
  } else if (m.seconds - end > 1.0) {
    fprintf(stderr, "%s: the script ends at %.3f s, %.3f s before the music (%s, %.3f s)\n", path, end, m.seconds - end,
            m.module.c_str(), m.seconds);
    problems++;
  }
  const int64_t n = (int64_t)m.positions.size();
  auto rowStarts = [&](int64_t ms) { return ms > 0 && ms < n && m.positions[ms] != m.positions[ms - 1]; };
  for (GUIO_Node* node = GUIO_BaseList.head; node; node = node->next) {
    const GUIO_Entry* e = (const GUIO_Entry*)node->Payload();
    const int64_t at = e->Start;
    if (at <= 0 || at >= n || rowStarts(at)) continue;
    // The nearest row start on either side says how far the cut slid.
    int64_t before = at, after = at;
    while (before > 0 && !rowStarts(before)) before--;
    while (after < n && !rowStarts(after)) after++;
    const int64_t row = (after < n && after - at <= at - before) ? after : before;
    const uint32_t p = m.positions[row];
    fprintf(stderr, "%s: the cut to %s at %lld ms is %lld ms %s the start of row %u of order %u (%lld ms, %s)\n", path,
            GUIO_NameOf(e->Function), (long long)at, (long long)llabs(row - at), row > at ? "before" : "after", p >> 16,
            p & 0xFFFF, (long long)row, m.table.c_str());
    problems++;
  }
  return problems;
}

int Check(const char* path, const char* showDir) {
  // The music of the show folder given, or of the script's own folder when it holds one.
  std::string dir = showDir ? showDir : "";
  if (!showDir) {
    std::string p = path;
    size_t slash = p.rfind('/');
    std::string own = slash == std::string::npos ? "." : p.substr(0, slash ? slash : 1);
    if (IsFile(own + "/orvale.it")) dir = own;
  }
  Music music;
  if (!dir.empty() && !LoadMusic(dir, &music)) return 1;
  GUIO_SetNameHook(OnName);
  GUIO_SetNumberHook(OnNumber);
  bool ok = Parse(path, true);
  GUIO_SetNumberHook(nullptr);
  GUIO_SetNameHook(nullptr);
  if (g_unreadable) return 1;  // no timeline: what the rest would say is about nothing
  for (const std::string& note : g_numberNotes) fprintf(stderr, "%s\n", note.c_str());
  g_problems += (int)g_numberNotes.size();
  if (!dir.empty()) g_problems += CheckMusic(path, music);
  for (const std::string& name : g_unknown) {
    std::string near = GUIO_NearestNames(name.c_str(), 3);
    fprintf(stderr, "%s: no part registers %s (it would draw NOTHING)%s%s\n", path, name.c_str(),
            near.empty() ? "" : "; nearest: ", near.c_str());
    g_problems++;
  }
  g_problems += CheckOrder(path);
  if (!ok && g_problems == 0) g_problems++;
  if (g_problems) {
    fprintf(stderr, "%s: %d problem%s\n", path, g_problems, g_problems == 1 ? "" : "s");
    return 1;
  }
  printf("%s: ok (%u base sequences, %u layer sequences, %u actions, %.3f s)\n", path,
         GUIO_BaseList.count, GUIO_LayerList.count, GUIO_ActionList.count, GUIO_Cursor / 1000.0);
  if (dir.empty())
    printf("%s: the music was not checked (no orvale.it beside the script; --show DIR names a show folder)\n", path);
  else
    printf("%s: ends with the music (%.3f s) and cuts on its rows (%s)\n", path, music.seconds, music.table.c_str());
  std::vector<std::string> all = Registered();
  std::string unused;
  size_t used = 0;
  for (const std::string& name : all) {
    if (g_used.count(name))
      used++;
    else
      unused += " " + name;
  }
  printf("%s: uses %zu of %zu registered public functions%s%s\n", path, used, all.size(),
         unused.empty() ? "" : "; unused:", unused.c_str());
  return 0;
}

// One row of the timeline table, as the script documentation draws it: what runs, when, and
// for which show times T it is called.
void DumpSequence(const char* kind, const GUIO_Entry* e) {
  const int32_t first = GUIO_AddTime(e->Start, e->Delay);
  char called[96];
  if (first >= e->End)
    snprintf(called, sizeof called, "never (its delay reaches its end)");
  else if (e->Delay > 0 && e->Duration > 0)
    snprintf(called, sizeof called, "%d <= T < %d, progress from %.3g", first, e->End, (double)e->Delay / e->Duration);
  else
    snprintf(called, sizeof called, "%d <= T < %d", first, e->End);
  printf("%s\t%s\t%d\t%d\t%d\t%d\t%s\n", GUIO_NameOf(e->Function), kind, e->Start, e->End, e->Duration, e->Delay,
         called);
}

int Dump(const char* path) {
  if (!Parse(path, false)) return 1;
  printf("# %s: the timeline it builds, times in milliseconds of the show clock T\n", path);
  printf("entry\tkind\tstart\tend\tduration\tdelay\tcalled\n");
  for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) DumpSequence("base sequence", (GUIO_Entry*)n->Payload());
  for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next) {
    GUIO_LayerEntry* le = (GUIO_LayerEntry*)n->Payload();
    char kind[32];
    snprintf(kind, sizeof kind, "layer %u", le->layer);
    DumpSequence(kind, &le->entry);
  }
  // An action has a start only: it is called once, then leaves the timeline.
  for (GUIO_Node* n = GUIO_ActionList.head; n; n = n->next) {
    const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
    printf("%s\taction\t%d\t\t\t\tonce, in the first frame with T >= %d\n", GUIO_NameOf(e->Function), e->Start, e->Start);
  }
  printf("# the show starts at %d and ends at %d\n", GUIO_StartTime, GUIO_Cursor);
  return 0;
}

int Names(bool longForm) {
  GUIO_Init();
  DEMO_RegisterAll();
  if (!longForm) {
    for (const std::string& name : Registered()) printf("%s\n", name.c_str());
    return 0;
  }
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next) {
    const GUIO_Registry* r = (const GUIO_Registry*)n->Payload();
    const GUIO_Info* i = r->info;
    // The lines below read through `i`, so an entry without a description has to end here.
    if (!i) {
      printf("%s (no description)\n", r->name);
      continue;
    }
    printf("%s (%s, %s): %s\n", r->name, i->kind == GUIO_ACTION ? "action" : "sequence", i->part, i->what);
    std::string after = Alternatives(i->after);
    printf("    needs %s%s%s\n", i->needs, after.empty() ? "" : "; after ", after.c_str());
  }
  return 0;
}

bool IsHelp(const char* arg) { return !strcmp(arg, "--help") || !strcmp(arg, "-h"); }

int TgfMain(int argc, char** argv) {
  for (int i = 1; i < argc; i++)
    if (IsHelp(argv[i])) return Usage(stdout);
  if (argc < 2) return Usage(stderr);
  const char* command = argv[1];
  if (!strcmp(command, "names")) {
    if (argc == 2) return Names(false);
    if (argc == 3 && !strcmp(argv[2], "--long")) return Names(true);
    return Usage(stderr);
  }
  if (!strcmp(command, "dump") && argc == 3) return Dump(argv[2]);
  if (!strcmp(command, "check")) {
    const char* file = nullptr;
    const char* show = nullptr;
    for (int i = 2; i < argc; i++) {
      if (!strcmp(argv[i], "--show") && i + 1 < argc) {
        show = argv[++i];
      } else if (argv[i][0] == '-' && argv[i][1]) {
        fprintf(stderr, "prismar-tool tgf check: unknown option %s\n", argv[i]);
        return Usage(stderr);
      } else if (!file) {
        file = argv[i];
      } else {
        return Usage(stderr);
      }
    }
    if (!file) return Usage(stderr);
    if (show) {
      struct stat st;
      if (stat(show, &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "prismar-tool tgf check: --show %s is not a folder\n", show);
        return 2;
      }
    }
    return Check(file, show);
  }
  return Usage(stderr);
}

ToolCommand reg("tgf", "check and dump timeline scripts (prismar.tgf)", TgfMain);
}  // namespace

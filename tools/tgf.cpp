// prismar-tool tgf: check and dump timeline scripts without a show directory.
#include <csetjmp>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "base/memory.h"
#include "files/diskread.h"
#include "guio/catalog.h"
#include "guio/guio.h"
#include "guio/names.h"
#include "guio/script.h"
#include "guio/timeline.h"
#include "shell/driver.h"
#include "tool.h"

namespace {
jmp_buf g_fatal;
int g_problems = 0;
const char* g_file = "";
std::set<std::string, bool (*)(const std::string&, const std::string&)> g_unknown(
    [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });

void OnFatal(int) { longjmp(g_fatal, 1); }

void OnError(const char* message) {
  g_problems++;
  fprintf(stderr, "%s:%d:%d: %s\n", g_file, GUIO_ScriptLine(), GUIO_ScriptColumn(), message);
}

std::set<std::string, bool (*)(const std::string&, const std::string&)> g_used(
    [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });

void OnName(const char*, const char* name) {
  if (strcasecmp(name, "NOTHING") != 0 && GUIO_FindPublicFunction(name) == GUIO_FindPublicFunction("NOTHING"))
    g_unknown.insert(name);
  else
    g_used.insert(name);
}

// Every registered name after NOTHING, in registration order.
std::vector<std::string> Registered() {
  std::vector<std::string> names;
  for (GUIO_Node* n = GUIO_RegistryList.head ? GUIO_RegistryList.head->next : nullptr; n; n = n->next)
    names.push_back(((GUIO_Registry*)n->Payload())->name);
  return names;
}

bool ReadFile(const char* path, std::vector<uint8_t>* out) {
  FILE_DiskRead r = FILE_ReadDisk(path, out, 64u * 1024 * 1024);
  if (r == FILE_DISK_TOO_LARGE)
    fprintf(stderr, "prismar-tool tgf: %s is too large for a script\n", path);
  else if (r != FILE_DISK_OK)
    fprintf(stderr, "prismar-tool tgf: can't open %s\n", path);
  return r == FILE_DISK_OK;
}

// Parses the script as the program does. A report that would end the program ends this parse
// instead; `check` then goes on with the next command to find every malformed one.
bool Parse(const char* path, bool keepGoing) {
  std::vector<uint8_t> text;
  if (!ReadFile(path, &text)) return false;
  g_file = path;
  GUIO_Init();
  DEMO_RegisterAll();
  SYSWIN_SetErrorsQuiet(true);
  SYSWIN_SetErrorSink(OnError);
  SYSWIN_SetExitHook(OnFatal);
  // Both change between setjmp and longjmp, so they must live in memory.
  volatile bool ok = false;
  volatile bool started = false;
  for (;;) {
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
          "usage: prismar-tool tgf check FILE   report malformed commands and unknown names\n"
          "       prismar-tool tgf dump FILE    print the timeline the script builds\n"
          "       prismar-tool tgf names [--long]  list the registered public functions; with\n"
          "                                     --long each one's kind, part, what it draws or\n"
          "                                     changes, the data it needs and the action that\n"
          "                                     must run before it\n"
          "check names the registered names nearest to an unknown one, reports a sequence whose\n"
          "needed action never runs before it, and says how many registered public functions\n"
          "the script uses, and which not.\n"
          "Exit status: 0 the script is clean; 1 it cannot be read, or check or dump found a\n"
          "  malformed command, an unknown name or a sequence out of order; 2 usage.\n");
  return out == stdout ? 0 : 2;
}

// Whether one of the actions in `after` ("A|B|...") starts at or before `t`: actions fire
// before the sequences of their iteration, so an action at the same time counts.
bool RanBefore(const char* after, int32_t t) {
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
    if (!info || !*info->after || named.count(name)) return;
    int32_t first = GUIO_AddTime(e->Start, e->Delay);
    if (first < GUIO_StartTime) first = GUIO_StartTime;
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

int Check(const char* path) {
  GUIO_SetNameHook(OnName);
  bool ok = Parse(path, true);
  GUIO_SetNameHook(nullptr);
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

void DumpEntry(const char* kind, const GUIO_Entry* e, uint32_t layer) {
  printf("%s\t%s\t%u\t%d\t%d\t%d\t%d\n", kind, GUIO_NameOf(e->Function), layer, e->Start, e->End,
         e->Duration, e->Delay);
}

int Dump(const char* path) {
  if (!Parse(path, false)) return 1;
  for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) DumpEntry("base", (GUIO_Entry*)n->Payload(), 0);
  for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next) {
    GUIO_LayerEntry* le = (GUIO_LayerEntry*)n->Payload();
    DumpEntry("layer", &le->entry, le->layer);
  }
  for (GUIO_Node* n = GUIO_ActionList.head; n; n = n->next) DumpEntry("action", (GUIO_Entry*)n->Payload(), 0);
  printf("start\t%d\nend\t%d\n", GUIO_StartTime, GUIO_Cursor);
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

int TgfMain(int argc, char** argv) {
  if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) return Usage(stdout);
  if (argc == 2 && !strcmp(argv[1], "names")) return Names(false);
  if (argc == 3 && !strcmp(argv[1], "names") && !strcmp(argv[2], "--long")) return Names(true);
  if (argc != 3) return Usage(stderr);
  if (!strcmp(argv[1], "check")) return Check(argv[2]);
  if (!strcmp(argv[1], "dump")) return Dump(argv[2]);
  return Usage(stderr);
}

ToolCommand reg("tgf", "check and dump timeline scripts (prismar.tgf)", TgfMain);
}  // namespace

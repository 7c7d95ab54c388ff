#include "guio/script.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "base/memory.h"
#include "files/file.h"
#include "guio/guio.h"
#include "guio/timeline.h"

namespace {
const int kTokenMax = 199;
char* g_text = nullptr;
int g_size = 0;
int g_pos = 0;
char g_token[kTokenMax + 1];
GUIO_NameHook g_nameHook = nullptr;
bool g_endSeen = false;
std::string g_file;  // the script file being parsed, for the report that ends the program
int g_tokenStart = 0;   // where the current token begins
int g_tokenEnd = 0;     // just after it
int g_previousEnd = 0;  // just after the token before it
int g_faultAt = -1;     // where the fault being reported lies, or -1 (the read position)
GUIO_NumberHook g_numberHook = nullptr;

// A fault is reported at the place it lies: a missing ";" right after the last token, not at
// the token that came instead (which may stand on the next line).
void FaultAt(int position) { g_faultAt = position; }

// The program ends after a fatal report (the script's own message came first); a script read
// from a file also gets a report that names the file and the line.
[[noreturn]] void EndProgram();

// Brackets count as blanks, so "Foo(a)" and "Foo a " give the same words. A tab is not in the list
// and becomes part of a word.
bool IsSeparator(int c) {
  return c == '[' || c == ']' || c == '(' || c == ')' || c == ' ' || c == 13 || c == 10;
}
bool IsPunctuation(int c) { return c == '#' || c == ';' || c == ',' || c == 0; }

// The byte value 1 stands for the end of the text.
int Take() {
  if (g_pos >= g_size) return 1;
  return (unsigned char)g_text[g_pos++];
}

[[noreturn]] void ParseFileError() {
  FaultAt(g_size);
  SYSWIN_Error("the script ends inside a command (is GUIO_End missing?)");
  EndProgram();
}

// Running out of text is fatal here, so even the last word of a script needs a character after it,
// such as the ")" of GUIO_End(0).
int NeedChar() {
  int c = GUIO_NextChar();
  if (c == 1) ParseFileError();
  return c;
}

void ExpectPunctuation(char p) {
  GUIO_NextToken();
  if (g_token[0] != p) {
    FaultAt(g_previousEnd);
    if (p == ',')
      SYSWIN_Error("Expecting \",\" at %s", g_token);
    else
      SYSWIN_Error("Expecting \";\" at %s", g_token);
    EndProgram();
  }
}

float NextNumber(GUIO_NumberKind kind) {
  ExpectPunctuation(',');
  GUIO_NextToken();
  float value = GUIO_ParseNumber(g_token);
  if (g_numberHook) g_numberHook(g_token, value, kind);
  return value;
}

// The clock counts milliseconds in 32 bits and saturates near 2147483 s: a time past
// 2000000 s (the range the command line takes too) is refused rather than clamped, and so is
// a show that the sequences carry past it.
const double kTimeLimit = 2000000.0;

float NextTime() {
  float v = NextNumber(GUIO_NUMBER_SECONDS);
  if (!(v >= -kTimeLimit && v <= kTimeLimit)) {
    FaultAt(g_tokenStart);
    SYSWIN_Error("GUIOv2.0 Time %.60s%s is out of the clock's range (-2000000 to 2000000 s)", g_token,
                 strlen(g_token) > 60 ? "..." : "");
    EndProgram();
  }
  return v;
}

// The copy is needed because the next GUIO_NextToken overwrites g_token; name must have room for
// kTokenMax + 1 bytes.
void TakeName(char* name) {
  GUIO_NextToken();
  strcpy(name, g_token);
}

void ParseSequence() {
  char name[kTokenMax + 1];
  TakeName(name);
  float duration = NextTime(), length = NextTime(), delay = NextTime();
  ExpectPunctuation(';');
  if (g_nameHook) g_nameHook("GUIO_AppendBaseSequence", name);
  GUIO_Registry* r = GUIO_FindPublicFunction(name);
  SYSWIN_Trace("GUIO_AppendBaseSequence ( %s , %3.3f , %3.3f , %3.3f );", name, duration, length,
               delay);
  if (r) GUIO_AppendSequence(r->function, duration, length, delay);
  if (GUIO_Cursor > kTimeLimit * 1000.0 || GUIO_Cursor < -kTimeLimit * 1000.0) {
    SYSWIN_Error("GUIOv2.0 The show runs past the clock's range (2000000 s) at %s", name);
    EndProgram();
  }
}

void ParseLayer() {
  char name[kTokenMax + 1];
  TakeName(name);
  int32_t layer = GUIO_ClampTime(NextNumber(GUIO_NUMBER_LAYER));
  float offset = NextTime(), duration = NextTime(), length = NextTime(), delay = NextTime();
  ExpectPunctuation(';');
  if (g_nameHook) g_nameHook("GUIO_InsertLayerSequence", name);
  GUIO_Registry* r = GUIO_FindPublicFunction(name);
  SYSWIN_Trace("GUIO_InsertLayerSequence ( %s , %d , %3.3f , %3.3f , %3.3f , %3.3f );", name,
               layer, offset, duration, length, delay);
  if (r) GUIO_InsertLayerSequence(r->function, layer, offset, duration, length, delay);
}

void ParseAction() {
  char name[kTokenMax + 1];
  TakeName(name);
  float offset = NextTime();
  ExpectPunctuation(';');
  if (g_nameHook) g_nameHook("GUIO_InsertAction", name);
  GUIO_Registry* r = GUIO_FindPublicFunction(name);
  SYSWIN_Trace("GUIO_InsertAction  ( %s , %3.3f );", name, offset);
  if (r) GUIO_InsertAction(r->function, offset);
}
}  // namespace

namespace {
void EndProgram() { SYSWIN_Exit(0); }
}  // namespace

const char* GUIO_Token() { return g_token; }

int GUIO_NextChar() {
  int c = Take();
  if (c != '/') return c;
  bool blockSkipped = false;
  for (;;) {
    // after a "/"
    c = Take();
    if (c == 1) return 1;
    if (c == '/') {
      // The line end is consumed with the comment and does not separate words; after CR LF the LF
      // is still left to do so.
      do c = Take();
      while (c != 1 && c != 13 && c != 10);
    } else if (c == '*' && !blockSkipped) {
      // The opening star counts as a possible closing one: "/*/" is a whole comment.
      int prev = '*';
      for (;;) {
        c = Take();
        if (c == 1 || (prev == '*' && c == '/')) break;
        prev = c;
      }
      blockSkipped = true;
    }
    // any other character is dropped together with the "/"
    c = Take();
    if (c != '/') return c;
  }
}

void GUIO_NextToken() {
  int len = 0;
  g_token[0] = 0;
  g_faultAt = -1;
  g_previousEnd = g_tokenEnd;
  int c = NeedChar();
  g_tokenStart = g_pos - 1;
  g_tokenEnd = g_pos;
  if (IsPunctuation(c)) {
    g_token[0] = (char)c;
    g_token[1] = 0;
    return;
  }
  while (IsSeparator(c)) {
    c = NeedChar();
    g_tokenStart = g_pos - 1;
  }
  g_tokenEnd = g_pos;
  if (IsPunctuation(c)) return;  // an empty token; the punctuation is consumed
  for (;;) {
    if (len == kTokenMax) {
      g_token[len] = 0;
      SYSWIN_Error("GUIOv2.0 Word too long (over %d characters) at %.40s...", kTokenMax, g_token);
      EndProgram();
    }
    g_token[len++] = (char)c;
    g_tokenEnd = g_pos;
    c = NeedChar();
    if (IsSeparator(c)) break;
    if (IsPunctuation(c)) {
      g_pos--;  // the punctuation becomes the next token
      break;
    }
  }
  g_token[len] = 0;
}

float GUIO_ParseNumber(const char* text) {
  const char* p = text;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p++;
  }
  float a = 0.0f;
  const char* point = nullptr;
  for (const char* q = p; *q; q++) {
    if (*q == '.') {
      point = q;
    } else if (*q >= '0' && *q <= '9') {
      a = (float)(a * 10.0f + (float)(*q - '0'));
    } else {
      if (text == g_token) FaultAt(g_tokenStart);
      SYSWIN_Error("Expecting number in %s", text);
      EndProgram();
    }
  }
  if (point)
    for (const char* q = point + 1; *q; q++) a = a / 10.0f;
  return negative ? -a : a;
}

namespace {
// Parses the held text from its start: the header, the commands, the end marker.
bool ParseHeld() {
  g_pos = g_tokenStart = g_tokenEnd = g_previousEnd = 0;
  g_token[0] = 0;
  GUIO_NextToken();
  if (strcasecmp(g_token, "Version") != 0) {
    FaultAt(g_tokenStart);
    SYSWIN_Error("the script does not begin with \"Version 2.0;\" (it begins with \"%.40s\")", g_token);
    return false;
  }
  GUIO_NextToken();
  if (strcmp(g_token, "2.0") != 0) {
    FaultAt(g_tokenStart);
    SYSWIN_Error("the script is of version %.40s; this reader reads version 2.0", g_token);
    return false;
  }
  GUIO_NextToken();
  if (strcmp(g_token, ";") != 0) {
    FaultAt(g_previousEnd);
    SYSWIN_Error("Expecting \";\" at %s", g_token);
    return false;
  }
  return GUIO_ParseCommands();
}
}  // namespace

bool GUIO_ParseCommands() {
  g_endSeen = false;
  while (strcasecmp(g_token, "GUIO_End") != 0) {
    GUIO_NextToken();
    if (!strcasecmp(g_token, "GUIO_AppendBaseSequence") || !strcasecmp(g_token, "GUIO_AppendSequence"))
      ParseSequence();
    else if (!strcasecmp(g_token, "GUIO_InsertLayerSequence") || !strcasecmp(g_token, "GUIO_InsertLayer"))
      ParseLayer();
    else if (!strcasecmp(g_token, "GUIO_InsertAction"))
      ParseAction();
  }
  g_endSeen = true;
  GUIO_NextToken();
  float start = GUIO_ParseNumber(g_token);
  if (g_numberHook) g_numberHook(g_token, start, GUIO_NUMBER_WHOLE_SECONDS);
  if (!(start >= -kTimeLimit && start <= kTimeLimit)) {
    FaultAt(g_tokenStart);
    SYSWIN_Error("GUIOv2.0 Start time %.60s is out of the clock's range (-2000000 to 2000000 s)", g_token);
    EndProgram();
  }
  // Whole seconds: the fraction is dropped before the scaling.
  GUIO_StartTime = GUIO_ClampTime((double)GUIO_ClampTime(start) * 1000.0);
  // A show that ends where it starts, or before, has nothing to play.
  if (GUIO_Cursor <= GUIO_StartTime) {
    FaultAt(g_tokenStart);
    SYSWIN_Error("The show ends at %.3f s, at or before its start at %.3f s: nothing to play", GUIO_Cursor / 1000.0,
                 GUIO_StartTime / 1000.0);
    return false;
  }
  return true;
}

bool GUIO_ScriptFinished() { return g_endSeen || g_pos >= g_size; }

void GUIO_SetNameHook(GUIO_NameHook hook) { g_nameHook = hook; }

void GUIO_SetNumberHook(GUIO_NumberHook hook) { g_numberHook = hook; }

namespace {
int PlaceOfFault() {
  int at = g_faultAt >= 0 ? g_faultAt : g_pos;
  return at < g_size ? at : g_size;
}
}  // namespace

int GUIO_ScriptLine() {
  int line = 1;
  for (int i = 0, at = PlaceOfFault(); i < at; i++)
    if (g_text[i] == 10) line++;
  return line;
}

int GUIO_ScriptColumn() {
  int at = PlaceOfFault(), begin = at;
  while (begin > 0 && g_text[begin - 1] != 10) begin--;
  return at - begin + 1;
}

int GUIO_TokenLine() {
  int line = 1;
  for (int i = 0; i < g_tokenStart && i < g_size; i++)
    if (g_text[i] == 10) line++;
  return line;
}

int GUIO_TokenColumn() {
  int at = g_tokenStart < g_size ? g_tokenStart : g_size, begin = at;
  while (begin > 0 && g_text[begin - 1] != 10) begin--;
  return at - begin + 1;
}

namespace {
// Gives back the previous text and takes a new zeroed buffer of size bytes (none for 0).
bool HoldNew(int size) {
  g_file.clear();
  g_faultAt = -1;
  g_tokenStart = g_tokenEnd = g_previousEnd = 0;
  FreeMem(g_text);
  g_text = nullptr;
  g_pos = g_size = 0;
  if (size <= 0) return true;
  g_text = (char*)GetMem((uint32_t)size);
  if (!g_text) return false;
  g_size = size;
  return true;
}
}  // namespace

void GUIO_SetText(const char* text, int size) {
  if (HoldNew(size) && size > 0) memcpy(g_text, text, (size_t)size);
}

bool GUIO_LoadText(const char* text, int size) {
  if (!HoldNew(size)) return false;
  if (size > 0) memcpy(g_text, text, (size_t)size);
  return ParseHeld();
}

bool GUIO_Load(const char* path) {
  HoldNew(0);
  FileHandle f = nullptr;
  if (!FILE_Open(&f, path, "rt") || !f) {
    SYSWIN_Error("Can't load GUIO File %s", path);
    return false;
  }
  int32_t size = FILE_Size(f);
  bool held = HoldNew(size);
  bool whole = !held || size <= 0 || FILE_ReadExact(g_text, 1, (uint32_t)size, f);
  FILE_Close(f);
  if (!held) return false;
  if (!whole) {
    SYSWIN_Error("Can't read GUIO File %s: it ended before its %d bytes", path, (int)size);
    return false;
  }
  g_file = path;
  return ParseHeld();
}

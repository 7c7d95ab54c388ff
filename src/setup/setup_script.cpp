/*
 * Runs a text script against a SetupModel in place of mouse clicks. PlaySetupScript opens the
 * model, then takes a word at a time: an ending word returns, a check or quality word is clicked
 * at once, and a list word reads one more word as its entry number. Choices made before an error
 * stay in the model, and kRun is returned without a call to Confirm.
 */
#include "setup/setup_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ostrel {

namespace {

struct CheckWord {
  const char* word;
  ControlId id;
};
const CheckWord kChecks[] = {
    {"fullscreen", kIdFullScreen}, {"bilinear", kIdBilinear}, {"ratio", kIdOriginalRatio},
    {"mmx", kIdMmx},               {"stereo", kIdStereo},     {"3d", kId3D},
};
const CheckWord kQualities[] = {
    {"44khz", kIdQuality44}, {"22khz", kIdQuality22}, {"11khz", kIdQuality11}};

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ';'; }

// Reads the next word into word (lower case, cut to size - 1); false at the end.
bool NextWord(const char*& p, char* word, size_t size) {
  while (*p && IsSeparator(*p)) p++;
  if (!*p) return false;
  size_t n = 0;
  while (*p && !IsSeparator(*p)) {
    // Letters that do not fit are read but not stored: with a 32-byte buffer a 40-letter word
    // keeps 31, and the next call starts after the whole word.
    if (n + 1 < size) word[n++] = (char)std::tolower((unsigned char)*p);
    p++;
  }
  word[n] = 0;
  return true;
}

bool ParseIndex(const char* word, int* value) {
  if (!*word) return false;
  char* end = nullptr;
  long v = std::strtol(word, &end, 10);
  // *end rejects trailing text such as "3x". The upper limit is tested on the long, before the
  // narrowing to int.
  if (*end || v < 0 || v > 1000000) return false;
  *value = (int)v;
  return true;
}

}  // namespace

ScriptEnd PlaySetupScript(SetupModel& model, const char* script, char* error, size_t errorSize) {
  model.Open();
  const char* p = script ? script : "";
  char word[32], arg[32];
  while (NextWord(p, word, sizeof word)) {
    if (!strcmp(word, "run")) return ScriptEnd::kRun;
    if (!strcmp(word, "exit") || !strcmp(word, "close")) return ScriptEnd::kCancel;
    if (!strcmp(word, "help")) continue;  // the About box has nothing to choose
    bool done = false;
    for (const CheckWord& c : kChecks)
      if (!strcmp(word, c.word)) {
        // The word flips the box's current state; it does not mean "on".
        model.ClickCheck(c.id, !model.Checked(c.id));
        done = true;
      }
    for (const CheckWord& c : kQualities)
      if (!strcmp(word, c.word)) {
        model.ClickQuality(c.id);
        done = true;
      }
    if (done) continue;
    bool isDriver = !strcmp(word, "driver"), isRes = !strcmp(word, "resolution"),
         isPriority = !strcmp(word, "priority");
    if (!isDriver && !isRes && !isPriority) {
      snprintf(error, errorSize, "unknown action \"%s\"", word);
      return ScriptEnd::kError;
    }
    int index = 0;
    if (!NextWord(p, arg, sizeof arg) || !ParseIndex(arg, &index)) {
      snprintf(error, errorSize, "\"%s\" needs an entry number", word);
      return ScriptEnd::kError;
    }
    // The resolution count is that of the driver selected so far, so "driver 1" has to come before
    // a "resolution 5" meant for its list.
    int count = isDriver ? model.DriverCount()
                         : isRes ? model.ResolutionCount() : kPriorityCount;
    if (index >= count) {
      snprintf(error, errorSize, "%s %d is not in its list (%d entries)", word, index, count);
      return ScriptEnd::kError;
    }
    if (isDriver) model.SelectDriver(index);
    else if (isRes) model.SelectResolution(index);
    else model.SelectPriority(index);
  }
  snprintf(error, errorSize, "the script does not end with run, exit or close");
  return ScriptEnd::kError;
}

}  // namespace ostrel

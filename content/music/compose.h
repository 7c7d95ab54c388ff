// The show's music, "orvale.it": composed and synthesised here. The module plays at one fixed
// tempo and speed (no tempo or speed changes anywhere), so the time of every row is
// startRow x rowMs; the timing below is what the timeline generator cuts on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "itwriter.h"

struct COMPOSE_Order {
  int pattern;          // pattern number played at this order
  int startRow;         // rows since the start of the module
  double startMs;       // startRow x rowMs
  int rows;             // rows of the pattern
  std::string section;  // "intro", "build 1", "drop 1", "breakdown", "build 2", "drop 2", "outro"
  std::string label;    // what happens in this order, for people
};

struct COMPOSE_Section {
  std::string name;
  int firstOrder, orderCount;
  double startMs, endMs;
};

struct COMPOSE_Timing {
  int tempo = 0, speed = 0;
  int rowsPerBeat = 0, rowsPerBar = 0, rowsPerPattern = 0;
  double rowMs = 0.0;     // speed x 2500 / tempo
  double lengthMs = 0.0;  // the end of the last order
  int channels = 0, patterns = 0;
  std::vector<COMPOSE_Order> orders;
  std::vector<COMPOSE_Section> sections;
};

// Composes the module: synthesises the samples, builds and de-duplicates the patterns and
// lays out the orders. Deterministic: the same module every time.
bool COMPOSE_Build(ITW_Module* module, COMPOSE_Timing* timing, std::string* error);

// The timing alone, without synthesising anything (cheap; for the timeline generator).
COMPOSE_Timing COMPOSE_GetTiming();

// Composes and writes the module to `itPath` as bytes of the Impulse Tracker format.
bool COMPOSE_WriteModule(const std::string& itPath, COMPOSE_Timing* timing, std::string* error);

// The timing as JSON text and as a C++ header.
std::string COMPOSE_TimingJson(const COMPOSE_Timing& timing, const std::string& moduleName);
std::string COMPOSE_TimingHeader(const COMPOSE_Timing& timing, const std::string& moduleName);

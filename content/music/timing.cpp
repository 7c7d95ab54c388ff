// Writing the module and its timing description.
#include <cmath>
#include <cstdio>

#include "compose.h"

namespace {

// Escapes only the double quote and the backslash, so a"b becomes "a\"b". Both writers below share
// it, because this escaping reads the same in JSON and in a C++ string literal. Control characters
// pass through unchanged.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Milliseconds print without a fraction when they are whole (they are at the show's tempo).
std::string Ms(double ms) {
  // 32 bytes are enough: a double that still has a fraction is below 2^53, at most 16 digits
  // before the point, and a long long needs at most 20 characters.
  char buf[32];
  // 7680.0 prints as 7680 and 62.5 as 62.500; anything finer than a thousandth is rounded away.
  if (ms == std::floor(ms)) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(ms));
  else std::snprintf(buf, sizeof buf, "%.3f", ms);
  return buf;
}

}  // namespace

// Returns false with a message in *error on failure. The timing is handed over at the build step,
// so a later failure can return false with *timing already filled.
bool COMPOSE_WriteModule(const std::string& itPath, COMPOSE_Timing* timing, std::string* error) {
  ITW_Module module;
  if (!COMPOSE_Build(&module, timing, error)) return false;
  std::vector<uint8_t> bytes;
  if (!ITW_Write(module, &bytes, error)) return false;
  // Opened only once the whole module is in memory, so a failed build or serialisation leaves an
  // existing file at itPath untouched. "wb" truncates it from here on.
  FILE* f = std::fopen(itPath.c_str(), "wb");
  if (!f) {
    *error = "cannot create " + itPath;
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. It also flushes
  // buffered bytes, so a full disk may show up only here. A failed write leaves the partial file
  // in place.
  if (std::fclose(f) != 0 || !ok) {
    *error = "cannot write " + itPath;
    return false;
  }
  return true;
}

// Concatenates the JSON by hand, so key order is fixed and every string value must go through
// Quote.
std::string COMPOSE_TimingJson(const COMPOSE_Timing& t, const std::string& moduleName) {
  std::string s = "{\n";
  s += "  \"module\": " + Quote(moduleName) + ",\n";
  s += "  \"tempo\": " + std::to_string(t.tempo) + ",\n";
  s += "  \"speed\": " + std::to_string(t.speed) + ",\n";
  s += "  \"rows_per_beat\": " + std::to_string(t.rowsPerBeat) + ",\n";
  s += "  \"rows_per_bar\": " + std::to_string(t.rowsPerBar) + ",\n";
  s += "  \"rows_per_pattern\": " + std::to_string(t.rowsPerPattern) + ",\n";
  s += "  \"row_ms\": " + Ms(t.rowMs) + ",\n";
  s += "  \"length_ms\": " + Ms(t.lengthMs) + ",\n";
  s += "  \"channels\": " + std::to_string(t.channels) + ",\n";
  s += "  \"patterns\": " + std::to_string(t.patterns) + ",\n";
  s += "  \"orders\": [\n";
  for (size_t i = 0; i < t.orders.size(); ++i) {
    const COMPOSE_Order& o = t.orders[i];
    // The order's number is its index in t.orders. JSON allows no trailing comma, so the last
    // entry gets only a newline; an empty list still gives a valid empty array.
    s += "    {\"order\": " + std::to_string(i) + ", \"pattern\": " + std::to_string(o.pattern) +
         ", \"start_row\": " + std::to_string(o.startRow) + ", \"start_ms\": " + Ms(o.startMs) +
         ", \"rows\": " + std::to_string(o.rows) + ", \"section\": " + Quote(o.section) +
         ", \"label\": " + Quote(o.label) + "}" + (i + 1 < t.orders.size() ? ",\n" : "\n");
  }
  s += "  ],\n  \"sections\": [\n";
  for (size_t i = 0; i < t.sections.size(); ++i) {
    const COMPOSE_Section& c = t.sections[i];
    s += "    {\"name\": " + Quote(c.name) + ", \"first_order\": " + std::to_string(c.firstOrder) +
         ", \"orders\": " + std::to_string(c.orderCount) + ", \"start_ms\": " + Ms(c.startMs) +
         ", \"end_ms\": " + Ms(c.endMs) + "}" + (i + 1 < t.sections.size() ? ",\n" : "\n");
  }
  s += "  ]\n}\n";
  return s;
}

// Produces C++ source with the same figures as the JSON, except the channel and pattern counts,
// the rows of each order and the section table.
std::string COMPOSE_TimingHeader(const COMPOSE_Timing& t, const std::string& moduleName) {
  std::string s;
  s += "// Timing of the music module " + moduleName + ", written by prismar-compose.\n";
  s += "// The module never changes tempo or speed: row r starts at r x MUSICTIME_RowMs.\n";
  s += "#pragma once\n\n";
  s += "constexpr int MUSICTIME_Tempo = " + std::to_string(t.tempo) + ";\n";
  s += "constexpr int MUSICTIME_Speed = " + std::to_string(t.speed) + ";\n";
  s += "constexpr int MUSICTIME_RowsPerBeat = " + std::to_string(t.rowsPerBeat) + ";\n";
  s += "constexpr int MUSICTIME_RowsPerBar = " + std::to_string(t.rowsPerBar) + ";\n";
  s += "constexpr int MUSICTIME_RowsPerPattern = " + std::to_string(t.rowsPerPattern) + ";\n";
  // A whole value comes out as an integer literal, which converts exactly to the double constant.
  s += "constexpr double MUSICTIME_RowMs = " + Ms(t.rowMs) + ";\n";
  s += "constexpr double MUSICTIME_LengthMs = " + Ms(t.lengthMs) + ";\n\n";
  // The initialisers written below are positional, so these fields must keep the same order as the
  // values in the loop.
  s += "struct MUSICTIME_Order {\n  int pattern;\n  int startRow;\n  double startMs;\n"
       "  const char* section;\n  const char* label;\n};\n\n";
  // The array takes its size from the entries, and C++ rejects an empty list here, so t.orders
  // needs at least one. The trailing comma after the last entry is legal, unlike in JSON.
  s += "constexpr MUSICTIME_Order MUSICTIME_Orders[] = {\n";
  for (const COMPOSE_Order& o : t.orders)
    s += "    {" + std::to_string(o.pattern) + ", " + std::to_string(o.startRow) + ", " + Ms(o.startMs) +
         ", " + Quote(o.section) + ", " + Quote(o.label) + "},\n";
  s += "};\n";
  return s;
}

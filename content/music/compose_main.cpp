// prismar-compose: writes the show's music module and, beside it, its timing as JSON and as
// a C++ header.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "compose.h"

namespace {

// Reads the command line, has COMPOSE_WriteModule create the module and fill in its timing, then
// turns that timing into a JSON file and a C++ header. The two text files come last because both
// are built from the filled COMPOSE_Timing. Bad usage exits with 2, a failed step with 1.
void Usage(FILE* f) {
  std::fprintf(f,
               "usage: prismar-compose OUT.it [--json FILE] [--header FILE] [--quiet]\n"
               "Composes and synthesises the show's music and writes it as an Impulse Tracker\n"
               "module. Its timing goes beside it: OUT.timing.json and OUT_timing.h (the name\n"
               "without .it), or where --json and --header say.\n");
}

// The n > 3 test leaves a path of just ".it" whole: "show.it" gives "show", but ".it" stays ".it".
std::string Stem(const std::string& path) {
  const size_t n = path.size();
  if (n > 3 && (path.compare(n - 3, 3, ".it") == 0 || path.compare(n - 3, 3, ".IT") == 0))
    return path.substr(0, n - 3);
  return path;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose runs first so the file is closed after a short write too, and a flush that fails at
  // close counts as failure.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, json, header;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      Usage(stdout);
      return 0;
    } else if (!std::strcmp(a, "--json") && i + 1 < argc) {
      json = argv[++i];
    } else if (!std::strcmp(a, "--header") && i + 1 < argc) {
      header = argv[++i];
    } else if (!std::strcmp(a, "--quiet")) {
      quiet = true;
    } else if (a[0] == '-' || !out.empty()) {
      // An option missing its value also lands here: with --json as the last argument, i + 1 <
      // argc fails and the leading dash is refused.
      std::fprintf(stderr, "prismar-compose: unexpected argument '%s'\n", a);
      Usage(stderr);
      return 2;
    } else {
      out = a;
    }
  }
  if (out.empty()) {
    Usage(stderr);
    return 2;
  }
  // Defaults wait until all arguments are read, since OUT may follow the options; songs/a.it gives
  // songs/a.timing.json beside it.
  if (json.empty()) json = Stem(out) + ".timing.json";
  if (header.empty()) header = Stem(out) + "_timing.h";

  const auto t0 = std::chrono::steady_clock::now();
  COMPOSE_Timing timing;
  std::string error;
  if (!COMPOSE_WriteModule(out, &timing, &error)) {
    std::fprintf(stderr, "prismar-compose: %s\n", error.c_str());
    return 1;
  }
  // Both texts are given the module's name without its directory.
  const std::string name = BaseName(out);
  if (!WriteText(json, COMPOSE_TimingJson(timing, name))) {
    std::fprintf(stderr, "prismar-compose: cannot write %s\n", json.c_str());
    return 1;
  }
  if (!WriteText(header, COMPOSE_TimingHeader(timing, name))) {
    std::fprintf(stderr, "prismar-compose: cannot write %s\n", header.c_str());
    return 1;
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!quiet)
    std::printf("prismar-compose: %s: %zu orders, %d patterns, %d channels, %.2f s of music (%.2f s to make)\n",
                out.c_str(), timing.orders.size(), timing.patterns, timing.channels,
                timing.lengthMs / 1000.0, secs);
  return 0;
}

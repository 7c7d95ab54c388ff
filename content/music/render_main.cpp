// prismar-music-render: a developer's tool that plays a module through libopenmpt into a
// float WAV file and prints what was measured (load messages, length, levels, render time).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compose.h"
#include "render.h"

namespace {

void Usage(FILE* f) {
  std::fprintf(f,
               "usage: prismar-music-render IN.it [OUT.wav] [--rate HZ] [--mute CH,CH...] [--solo CH,CH...]\n"
               "Renders the module with libopenmpt and prints its load messages, length, peak and\n"
               "RMS level, its mastering figures (DC offset, true peak, loudness and its range)\n"
               "and the render time; for the show's own module also what the arrangement does\n"
               "(drop against drop, the bass notes, width, mono loss and each drop's contrast;\n"
               "not with --mute or --solo).\n"
               "Channels are numbered from 1.\n");
}

bool ParseList(const char* s, std::vector<int>* out) {
  while (*s) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || v < 1 || v > 64) return false;
    out->push_back(int(v) - 1);
    s = end;
    if (*s == ',') ++s;
    else if (*s) return false;
  }
  return true;
}

double Db(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -999.0; }

}  // namespace

int main(int argc, char** argv) {
  std::string in, out;
  RENDER_Options o;
  std::vector<int> solo;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      Usage(stdout);
      return 0;
    } else if (!std::strcmp(a, "--rate") && i + 1 < argc) {
      o.rate = std::atoi(argv[++i]);
      if (o.rate < 8000 || o.rate > 192000) {
        std::fprintf(stderr, "prismar-music-render: rate must be 8000..192000\n");
        return 2;
      }
    } else if (!std::strcmp(a, "--mute") && i + 1 < argc) {
      if (!ParseList(argv[++i], &o.mute)) { Usage(stderr); return 2; }
    } else if (!std::strcmp(a, "--solo") && i + 1 < argc) {
      if (!ParseList(argv[++i], &solo)) { Usage(stderr); return 2; }
    } else if (a[0] == '-') {
      std::fprintf(stderr, "prismar-music-render: unknown option '%s'\n", a);
      Usage(stderr);
      return 2;
    } else if (in.empty()) {
      in = a;
    } else if (out.empty()) {
      out = a;
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (in.empty()) {
    Usage(stderr);
    return 2;
  }
  if (!solo.empty())
    for (int ch = 0; ch < 64; ++ch) {
      bool keep = false;
      for (int s : solo) keep = keep || s == ch;
      if (!keep) o.mute.push_back(ch);
    }

  FILE* f = std::fopen(in.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "prismar-music-render: cannot open %s\n", in.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);

  o.keepAudio = true;
  RENDER_Result r;
  std::string error;
  if (!RENDER_Module(bytes, o, &r, &error)) {
    std::fprintf(stderr, "prismar-music-render: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& m : r.log) std::printf("libopenmpt: %s\n", m.c_str());
  std::printf("type %s, %d channels, %d orders, %d patterns, %d samples, %d instruments\n", r.type.c_str(),
              r.channels, r.orders, r.patterns, r.samples, r.instruments);
  std::printf("length %.3f s (rendered %.3f s), peak %.4f (%.2f dBFS), RMS %.2f dBFS, render %.3f s at %d Hz\n",
              r.durationSeconds, r.renderedSeconds, r.peak, Db(r.peak), Db(r.rms), r.cpuSeconds, o.rate);
  std::printf("mean %+.5f / %+.5f (left / right, full scale 1), true peak %.2f dBTP, integrated loudness %.2f LUFS, "
              "loudness range %.1f LU\n",
              r.meanLeft, r.meanRight, Db(r.truePeak), r.loudnessLufs, r.loudnessRange);
  // The arrangement's figures need the drops: the show's timing says where they are, when the
  // module has the show's orders.
  const COMPOSE_Timing timing = COMPOSE_GetTiming();
  std::vector<RENDER_Span> drops;
  if (int(timing.orders.size()) == r.orders)
    for (const COMPOSE_Section& s : timing.sections)
      if (s.name.rfind("drop", 0) == 0) drops.push_back({s.startMs, s.endMs});
  RENDER_Figures fig;
  if (drops.size() == 2 && o.mute.empty() && RENDER_Measure(r, o.rate, drops, 64 * timing.rowMs, &fig, &error)) {
    std::printf("drop 2 against drop 1: residual %.1f .. %.1f dB per order\n", fig.dropResidualMinDb,
                fig.dropResidualMaxDb);
    std::printf("bass E1-B2: strongest note %s, %.1f dB above the mean of the others\n",
                RENDER_NoteName(fig.bassStrongestNote).c_str(), fig.bassSpreadDb);
    std::printf("bass notes (dB under the strongest):");
    for (size_t i = 0; i < fig.bassBandsDb.size(); ++i)
      std::printf(" %s %.0f", RENDER_NoteName(RENDER_Figures::kBassLowNote + int(i)).c_str(), fig.bassBandsDb[i]);
    std::printf("\n");
    std::printf("left/right correlation %.2f / %.2f (drop 1 / drop 2), mono loss %.2f LU\n", fig.correlation[0],
                fig.correlation[1], fig.monoLossDb);
    std::printf("contrast %+.1f / %+.1f dB (each drop's RMS against the 5 s before it)\n", fig.contrastDb[0],
                fig.contrastDb[1]);
  } else if (!drops.empty() && o.mute.empty()) {
    std::fprintf(stderr, "prismar-music-render: %s\n", error.c_str());
    return 1;
  }
  if (!out.empty() && !RENDER_WriteWav(out, r.audio, o.rate)) {
    std::fprintf(stderr, "prismar-music-render: cannot write %s\n", out.c_str());
    return 1;
  }
  return r.log.empty() ? 0 : 1;
}

// prismar-music-render: a developer's tool that plays a module through libopenmpt into a
// float WAV file and prints what was measured (load messages, length, levels, render time).
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/tempfile.h"
#include "compose.h"
#include "music/render.h"
#include "render.h"

namespace {

const char kName[] = "prismar-music-render";
// Far above any module (the show's is a few megabytes): what reads past it is no module, and
// a device that never ends (/dev/zero) is not read until memory runs out.
constexpr size_t kMaxModuleBytes = size_t(256) << 20;

// The caller picks the stream: stdout for --help, stderr after a wrong command line.
void Usage(FILE* f) {
  std::fprintf(f,
               "usage: prismar-music-render IN.it [OUT.wav] [--rate HZ] [--mute CH,CH...] [--solo CH,CH...]\n"
               "Renders the module with libopenmpt and prints its load messages, length, peak and\n"
               "RMS level, its mastering figures (DC offset, true peak, loudness and its range)\n"
               "and the render time; for the show's own module also what the arrangement does\n"
               "(drop against drop, the bass notes, width, mono loss and each drop's contrast;\n"
               "not with --mute or --solo). OUT.wav (32-bit float stereo) appears whole or not\n"
               "at all: it is written under a temporary name beside it and renamed when done.\n"
               "Channels are numbered from 1 to 64; HZ is 8000..192000 (default 48000).\n"
               "Exit status: 0 done; 1 a module that cannot be read, is damaged or made\n"
               "libopenmpt report anything while loading, or an output that cannot be written;\n"
               "2 a wrong command line.\n");
}

// `format` must contain exactly one %s, which takes `what`; fixed texts are passed as `what` with
// "%s" as format. Returns the exit status, so main can return the call directly.
int UsageError(const char* format, const char* what) {
  std::fprintf(stderr, "%s: ", kName);
  std::fprintf(stderr, format, what);
  std::fprintf(stderr, "\n");
  Usage(stderr);
  return 2;
}

// "3" or "1,2,17": channel numbers 1..64, comma-separated, at least one.
bool ParseList(const char* s, std::vector<int>* out) {
  if (!*s) return false;
  for (;;) {
    // strtol by itself would skip spaces and accept a sign, so the first character is tested here.
    // This also rejects a trailing comma: after "1," the next character is the terminator.
    if (*s < '0' || *s > '9') return false;  // no sign, space or empty item
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (end == s || errno || v < 1 || v > 64) return false;
    // Users count from 1, RENDER_Options from 0: "1,2,17" becomes 0, 1, 16. Items before a bad one
    // stay in *out, so the list is of use only after a true return.
    out->push_back(int(v) - 1);
    s = end;
    if (!*s) return true;
    if (*s++ != ',') return false;
  }
}

bool ParseRate(const char* s, int* rate) {
  if (*s < '0' || *s > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  // The number must reach the end of the string, so "48k" fails. *rate is written only on success
  // and otherwise keeps its default.
  if (*end || errno || v < 8000 || v > 192000) return false;
  *rate = int(v);
  return true;
}

// For amplitudes, hence 20 and not 10: 0.5 gives -6.02 dB. Zero gives -999, which prints as a
// plain number where the logarithm would be infinite.
double Db(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -999.0; }

// Reads the whole file; false with the reason printed.
bool ReadModule(const std::string& in, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(in.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", kName, in.c_str(), std::strerror(errno));
    return false;
  }
  static unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes->insert(bytes->end(), buf, buf + n);
    // Tested after every chunk, so memory use passes the limit by at most one buffer of 64 KB
    // before the read is given up.
    if (bytes->size() > kMaxModuleBytes) {
      std::fclose(f);
      std::fprintf(stderr, "%s: %s is larger than %zu MB: not a module\n", kName, in.c_str(), kMaxModuleBytes >> 20);
      return false;
    }
  }
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  const bool failed = std::ferror(f);
  // Saved before fclose, which may change errno.
  const int why = errno;
  std::fclose(f);
  if (failed) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kName, in.c_str(), std::strerror(why));
    return false;
  }
  return true;
}

}  // namespace

// Command line faults return 2 before any file is opened; later failures return 1. The order
// matters: the module is read and checked, the temporary output is created, then comes the render,
// and the output gets its real name only after every check has passed. From the creation on, each
// failing path has to discard the temporary file.
int main(int argc, char** argv) {
  std::string in, out;
  bool haveIn = false, haveOut = false;
  RENDER_Options o;
  std::vector<int> solo;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      Usage(stdout);
      return 0;
    } else if (!std::strcmp(a, "--rate") || !std::strcmp(a, "--mute") || !std::strcmp(a, "--solo")) {
      if (i + 1 >= argc) return UsageError("%s needs a value", a);
      // The value is consumed here, so it is never taken for an option or a file name, even if it
      // starts with a dash.
      const char* v = argv[++i];
      if (!std::strcmp(a, "--rate")) {
        if (!ParseRate(v, &o.rate)) return UsageError("--rate must be a whole number of Hz from 8000 to 192000, not '%s'", v);
      } else if (!ParseList(v, a[2] == 'm' ? &o.mute : &solo)) {
        std::fprintf(stderr, "%s: %s takes channel numbers 1..64 separated by commas, not '%s'\n", kName, a, v);
        Usage(stderr);
        return 2;
      }
    } else if (a[0] == '-' && a[1]) {
      // A lone "-" does not come here: it has no second character and is taken as a file name.
      return UsageError("unknown option '%s'", a);
    } else if (!haveIn) {
      in = a;
      haveIn = true;
    } else if (!haveOut) {
      out = a;
      haveOut = true;
    } else {
      return UsageError("one module and one output at most; '%s' is one more", a);
    }
  }
  if (!haveIn) return UsageError("%s", "no module given");
  if (in.empty()) return UsageError("%s", "the module's name is empty");
  if (haveOut && out.empty()) return UsageError("%s", "the output's name is empty");
  if (!solo.empty())
    for (int ch = 0; ch < 64; ++ch) {
      // Solo is turned into muting all other channels, added to those from --mute. A channel named
      // in both stays muted: --mute 3 --solo 3,4 leaves only channel 4.
      bool keep = false;
      for (int s : solo) keep = keep || s == ch;
      if (!keep) o.mute.push_back(ch);
    }

  std::vector<uint8_t> bytes;
  if (!ReadModule(in, &bytes)) return 1;
  char why[256];
  // Runs before libopenmpt sees the bytes, so damage found here is reported with its own reason
  // and costs no render.
  if (!MUSIC_ModuleIntact(bytes.data(), bytes.size(), why, sizeof why)) {
    std::fprintf(stderr, "%s: the module %s is damaged: %s\n", kName, in.c_str(), why);
    return 1;
  }
  // The output is made before the render, so a name that cannot be written costs no render;
  // the module is never written over (it is read whole by now, but a failed render would
  // leave neither).
  TEMPFILE_File wav;
  if (haveOut) {
    struct stat si, so;
    // Comparing device and inode also catches another spelling of the path, a hard link or a
    // symbolic link. If the output does not exist yet, its stat fails and the test is false.
    if (stat(in.c_str(), &si) == 0 && stat(out.c_str(), &so) == 0 && si.st_dev == so.st_dev && si.st_ino == so.st_ino) {
      std::fprintf(stderr, "%s: the output %s is the module itself: give another name\n", kName, out.c_str());
      return 1;
    }
    if (!TEMPFILE_Create(&wav, out.c_str())) {
      // Copied at once, because the calls that print the message may change errno.
      const int e = errno;
      std::fprintf(stderr, "%s: cannot write %s: %s\n", kName, out.c_str(),
                   e == EPERM ? "it is a device, a pipe or a socket, not a file" : std::strerror(e));
      return 1;
    }
  }

  // Set even without OUT.wav, since RENDER_Measure works on the kept samples.
  o.keepAudio = true;
  RENDER_Result r;
  std::string error;
  if (!RENDER_Module(bytes, o, &r, &error)) {
    // Reached with or without an output name, so `wav` may be one that was never created.
    TEMPFILE_Discard(&wav);
    std::fprintf(stderr, "%s: %s: %s\n", kName, in.c_str(), error.c_str());
    return 1;
  }
  // Messages are printed first but do not end the run yet: the figures still appear, and the
  // failure follows further down.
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
  // Stays empty for a module whose order count differs from the show's, and then the figures are
  // skipped without an error. Otherwise every section whose name begins with "drop" is taken, in
  // the timing's order.
  std::vector<RENDER_Span> drops;
  if (int(timing.orders.size()) == r.orders)
    for (const COMPOSE_Section& s : timing.sections)
      if (s.name.rfind("drop", 0) == 0) drops.push_back({s.startMs, s.endMs});
  RENDER_Figures fig;
  // 64 rows make up one order, the step of the comparison: rows of 120 ms give 7680 ms. Muting
  // rules the figures out, because they describe the full mix.
  if (drops.size() == 2 && o.mute.empty() && RENDER_Measure(r, o.rate, drops, 64 * timing.rowMs, &fig, &error)) {
    std::printf("drop 2 against drop 1: residual %.1f .. %.1f dB per order\n", fig.dropResidualMinDb,
                fig.dropResidualMaxDb);
    std::printf("bass E1-B2: strongest note %s, %.1f dB above the mean of the others\n",
                RENDER_NoteName(fig.bassStrongestNote).c_str(), fig.bassSpreadDb);
    // The strongest note shows as 0 and the others as zero or negative values; index 0 is E1.
    std::printf("bass notes (dB under the strongest):");
    for (size_t i = 0; i < fig.bassBandsDb.size(); ++i)
      std::printf(" %s %.0f", RENDER_NoteName(RENDER_Figures::kBassLowNote + int(i)).c_str(), fig.bassBandsDb[i]);
    std::printf("\n");
    std::printf("left/right correlation %.2f / %.2f (drop 1 / drop 2), mono loss %.2f LU\n", fig.correlation[0],
                fig.correlation[1], fig.monoLossDb);
    std::printf("contrast %+.1f / %+.1f dB (each drop's RMS against the 5 s before it)\n", fig.contrastDb[0],
                fig.contrastDb[1]);
  } else if (!drops.empty() && o.mute.empty()) {
    // The module has drops and nothing is muted, yet no figures came out. That counts as a
    // failure, so the output is dropped too.
    TEMPFILE_Discard(&wav);
    std::fprintf(stderr, "%s: %s: %s\n", kName, in.c_str(), error.c_str());
    return 1;
  }
  if (!r.log.empty()) {
    // Anything libopenmpt says while loading means the file is not as it was made.
    TEMPFILE_Discard(&wav);
    std::fprintf(stderr, "%s: libopenmpt reported %zu message(s) while loading %s (above): the module is damaged%s\n",
                 kName, r.log.size(), in.c_str(), haveOut ? ", nothing written" : "");
    return 1;
  }
  if (haveOut) {
    // The header needs the final number of floats, counting both channels and not frames, so it is
    // built only after the render.
    std::vector<uint8_t> header;
    if (!RENDER_WavHeader(r.audio.size(), o.rate, &header)) {
      TEMPFILE_Discard(&wav);
      std::fprintf(stderr, "%s: cannot write %s: the render is too long for a WAV file (4 GB)\n", kName, out.c_str());
      return 1;
    }
    // The floats go as they are: the host is little-endian, as WAV is.
    if (!TEMPFILE_Write(&wav, header.data(), header.size()) ||
        !TEMPFILE_Write(&wav, r.audio.data(), r.audio.size() * sizeof(float)) || !TEMPFILE_Commit(&wav)) {
      // The reason stored in `wav` goes before errno, and it is taken before the discard can
      // change either. The chain above stops at the first failure, so a file with a failed write
      // is never committed.
      const int e = wav.error ? wav.error : errno;
      TEMPFILE_Discard(&wav);
      std::fprintf(stderr, "%s: cannot write %s: %s\n", kName, out.c_str(), std::strerror(e));
      return 1;
    }
  }
  return 0;
}

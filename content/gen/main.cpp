// prismar-content: draws the show's data and writes the show directory: the loose tree
// (data/...) and the archive orvale.tdf. Every picture is made here from nothing but our own
// code and the DejaVu glyphs; the same build gives the same bytes on every run.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "pictures.h"
#include "text.h"

namespace {
// The caller picks the stream: stdout for --help, which exits 0, and stderr for a bad command
// line, which exits 2.
void Usage(FILE* out) {
  fprintf(out,
          "usage: prismar-content --out DIR [--extra DIR] [--font FILE] [--caption-font FILE]\n"
          "                       [--loose-only]\n"
          "Writes the show's pictures, font, clips and palette below DIR/data and packs them,\n"
          "with every file below the --extra folder, into DIR/orvale.tdf.\n");
}
}  // namespace

int main(int argc, char** argv) {
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  std::string out, extra, font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  std::string captionFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
  bool looseOnly = false;
  for (int i = 1; i < argc; ++i) {
    // An option that takes a value matches only if another argument follows, so a trailing "--out"
    // falls through to the final else and exits 2. The value is taken unchecked: "--out --extra"
    // makes "--extra" the output folder.
    if (!strcmp(argv[i], "--out") && i + 1 < argc) {
      out = argv[++i];
    } else if (!strcmp(argv[i], "--extra") && i + 1 < argc) {
      extra = argv[++i];
    } else if (!strcmp(argv[i], "--font") && i + 1 < argc) {
      font = argv[++i];
    } else if (!strcmp(argv[i], "--caption-font") && i + 1 < argc) {
      captionFont = argv[++i];
    } else if (!strcmp(argv[i], "--loose-only")) {
      looseOnly = true;
    } else if (!strcmp(argv[i], "--help")) {
      Usage(stdout);
      return 0;
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (out.empty()) {
    Usage(stderr);
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  // Must come before the Make calls, since several of them draw lettering with these faces.
  if (!art::TextInit(font.c_str(), captionFont.c_str())) return 1;
  art::Show show;
  // The chain stops at the first group that fails, so later groups are not drawn.
  bool ok = art::MakeFontAndNoise(show) && art::MakeLogos(show) && art::MakeSprites(show) &&
            art::MakeTextures(show) && art::MakeScenes(show) && art::MakeCredits(show) &&
            art::MakeClips(show);
  // Runs before ok is tested, so the text state is released on failure too; nothing after this may
  // draw text.
  art::TextDone();
  if (!ok) return 1;
  auto drawn = std::chrono::steady_clock::now();
  if (!show.WriteLoose(out)) return 1;
  // The loose tree is already written here, so a failed pack leaves it in place. Without --extra,
  // the folder passed is an empty string.
  if (!looseOnly && !show.Pack(out + "/orvale.tdf", extra)) return 1;
  auto end = std::chrono::steady_clock::now();
  auto ms = [](auto a, auto b) {
    return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
  };
  printf("prismar-content: %zu files drawn in %lld ms, written and packed in %lld ms\n",
         show.members().size(), ms(start, drawn), ms(drawn, end));
  return 0;
}

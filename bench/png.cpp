// The PNG frame writer on the show's own pictures: the whole show at two frames a second, as the
// program writes them at 320 x 240 (and at one a second scaled to 640 x 480 and 1280 x 960),
// read back once.
// Each run encodes every frame and reports the bytes a frame beside its time; "writer" is the
// writers' own settings, the others change one thing against it: libdeflate at level 1 or 2
// in place of the writer's deflate (level 1 at 320 x 240 was the writer before the repeats'
// deflater), RGB alone (the writer's former form, at level 2 and at 1), the palette's row
// filter, the RGB row filter, libdeflate's level. "stored" is level 0: everything but the
// deflate (colours, filtering, checksums, chunks).
// The indexed counter is the share of frames written as palettes.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/frame_writer.h"

namespace {
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> bgrx;
};

// The sizes: the view's own, and scaled twice and four times (nearest, as --size writes them).
const char* const kSizes[3] = {"320x240", "640x480", "1280x960"};

// Frames of the show written by the program itself, read back once.
const std::vector<Picture>& Frames(int size) {
  static std::vector<Picture> frames[3];
  std::vector<Picture>& got = frames[size];
  if (!got.empty()) return got;
  char dir[] = "/tmp/prismar-png-bench-XXXXXX";
  if (!mkdtemp(dir)) return got;
  std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + PRISMAR_BENCH_PROGRAM + "' --data '" +
                    PRISMAR_BENCH_SHOW_DIR + "' --frames " + dir + (size ? std::string(" --fps 1 --size ") + kSizes[size] : " --fps 2") +
                    " > /dev/null 2>&1";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "the program did not write the frames\n");
  for (int k = 0;; k++) {
    char name[128];
    snprintf(name, sizeof name, "%s/frame_%06d.png", dir, k);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, name)) break;
    image.format = PNG_FORMAT_BGRA;
    Picture p;
    p.w = (int)image.width;
    p.h = (int)image.height;
    p.bgrx.resize((size_t)p.w * p.h);
    if (png_image_finish_read(&image, nullptr, p.bgrx.data(), 0, nullptr)) got.push_back(std::move(p));
    remove(name);
  }
  rmdir(dir);
  return got;
}

void Encode(benchmark::State& state, int size, EXPORT_PngSettings settings) {
  const std::vector<Picture>& frames = Frames(size);
  if (frames.empty()) {
    state.SkipWithError("no frames");
    return;
  }
  EXPORT_PngEncoder encoder(settings);
  size_t bytes = 0, done = 0, indexed = 0;
  for (auto _ : state) {
    for (const Picture& p : frames) {
      if (!encoder.Encode(p.bgrx.data(), p.w, p.h, p.w)) {
        state.SkipWithError("the encoder failed");
        return;
      }
      bytes += encoder.bytes().size();
      indexed += encoder.indexed();
      done++;
    }
  }
  state.counters["KB/frame"] = (double)bytes / done / 1000.0;
  state.counters["us/frame"] = benchmark::Counter((double)done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["indexed"] = (double)indexed / done;
}

void Register() {
  const int kWriters = -1;  // the writers' level for the size
  struct Run {
    const char* name;
    EXPORT_RowFilter filter, indexFilter;
    int level;
    bool indexed;
    bool big;  // also at the bigger sizes
  };
  const EXPORT_PngSettings w;
  const Run runs[] = {
      {"writer", w.filter, w.indexFilter, kWriters, w.indexed, true},
      {"libdeflate_level1", w.filter, w.indexFilter, 1, w.indexed, true},
      {"libdeflate_level2", w.filter, w.indexFilter, 2, w.indexed, true},
      {"rgb_paeth_level2(former_writer)", EXPORT_FILTER_PAETH, w.indexFilter, 2, false, true},
      {"rgb_paeth_level1", EXPORT_FILTER_PAETH, w.indexFilter, 1, false, true},
      {"stored", w.filter, w.indexFilter, 0, w.indexed, true},
      {"palette_rows_sub", w.filter, EXPORT_FILTER_SUB, kWriters, true, false},
      {"palette_rows_up", w.filter, EXPORT_FILTER_UP, kWriters, true, false},
      {"palette_rows_paeth", w.filter, EXPORT_FILTER_PAETH, kWriters, true, false},
      {"rgb_rows_sub", EXPORT_FILTER_SUB, w.indexFilter, kWriters, true, false},
      {"rgb_rows_up", EXPORT_FILTER_UP, w.indexFilter, kWriters, true, false},
      {"rgb_rows_average", EXPORT_FILTER_AVERAGE, w.indexFilter, kWriters, true, false},
      {"level3", w.filter, w.indexFilter, 3, w.indexed, false},
      {"level6", w.filter, w.indexFilter, 6, w.indexed, false},
  };
  for (int size = 0; size < 3; size++)
    for (const Run& r : runs) {
      if (size && !r.big) continue;
      EXPORT_PngSettings s = EXPORT_FrameSettings(320 << size, 240 << size);
      s.filter = r.filter;
      s.indexFilter = r.indexFilter;
      if (r.level != kWriters) s.level = r.level, s.runs = false;
      s.indexed = r.indexed;
      const std::string name = std::string(kSizes[size]) + "/" + r.name;
      benchmark::RegisterBenchmark(name.c_str(), [size, s](benchmark::State& st) { Encode(st, size, s); })
          ->Unit(benchmark::kMillisecond);
    }
}
const bool kRegistered = (Register(), true);
}  // namespace

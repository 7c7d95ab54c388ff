// The PNG frame writer on the show's own pictures (one frame every 10 s of the show, as the
// program writes them at 320 x 240 and, scaled, at 1280 x 960): the writer's encoder at its
// level and filter, libdeflate's other levels and the other row filters, and zlib at the
// writer's former setting (level 2, filtered strategy, Paeth rows). Each reports the file's
// bytes a frame beside its time; zlib's time is the deflate alone, to be added to the
// filtering that the "stored" run (level 0) measures.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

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

// Frames of the show written by the program itself, read back once.
const std::vector<Picture>& Frames(int scale) {
  static std::vector<Picture> frames[2];
  std::vector<Picture>& got = frames[scale == 4];
  if (!got.empty()) return got;
  char dir[] = "/tmp/prismar-png-bench-XXXXXX";
  if (!mkdtemp(dir)) return got;
  std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + PRISMAR_BENCH_PROGRAM + "' --data '" +
                    PRISMAR_BENCH_SHOW_DIR + "' --frames " + dir + " --fps 0.1" +
                    (scale == 4 ? " --size 1280x960" : "") + " > /dev/null 2>&1";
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

void Encode(benchmark::State& state, int scale, EXPORT_RowFilter filter, int level) {
  const std::vector<Picture>& frames = Frames(scale);
  if (frames.empty()) {
    state.SkipWithError("no frames");
    return;
  }
  EXPORT_PngEncoder encoder(filter, level);
  size_t bytes = 0, done = 0;
  for (auto _ : state) {
    for (const Picture& p : frames) {
      encoder.Encode(p.bgrx.data(), p.w, p.h, p.w);
      bytes += encoder.bytes().size();
      done++;
    }
  }
  state.counters["KB/frame"] = (double)bytes / done / 1000.0;
  state.counters["us/frame"] = benchmark::Counter((double)done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert) ;
}

// zlib over the rows the writer filtered (taken from its stored output, not timed).
void Zlib(benchmark::State& state, int scale) {
  const std::vector<Picture>& frames = Frames(scale);
  if (frames.empty()) {
    state.SkipWithError("no frames");
    return;
  }
  std::vector<std::vector<uint8_t>> rows;
  EXPORT_PngEncoder stored(EXPORT_FILTER_PAETH, 0);
  for (const Picture& p : frames) {
    stored.Encode(p.bgrx.data(), p.w, p.h, p.w);
    const std::vector<uint8_t>& b = stored.bytes();
    // The IDAT chunk starts after the signature and IHDR (8 + 25 bytes): inflate it.
    const uint32_t len = (uint32_t)b[33] << 24 | (uint32_t)b[34] << 16 | (uint32_t)b[35] << 8 | b[36];
    std::vector<uint8_t> raw((size_t)(p.w * 3 + 1) * p.h);
    uLongf n = (uLongf)raw.size();
    uncompress(raw.data(), &n, b.data() + 41, len);
    rows.push_back(std::move(raw));
  }
  std::vector<uint8_t> out;
  size_t bytes = 0, done = 0;
  for (auto _ : state) {
    for (const std::vector<uint8_t>& r : rows) {
      z_stream z{};
      deflateInit2(&z, 2, Z_DEFLATED, 15, 8, Z_FILTERED);
      out.resize(deflateBound(&z, (uLong)r.size()));
      z.next_in = const_cast<uint8_t*>(r.data());
      z.avail_in = (uInt)r.size();
      z.next_out = out.data();
      z.avail_out = (uInt)out.size();
      deflate(&z, Z_FINISH);
      bytes += out.size() - z.avail_out + 57;  // and the chunks around it
      deflateEnd(&z);
      done++;
    }
  }
  state.counters["KB/frame"] = (double)bytes / done / 1000.0;
  state.counters["us/frame"] = benchmark::Counter((double)done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Register() {
  for (int scale : {1, 4}) {
    const std::string size = scale == 4 ? "1280x960/" : "320x240/";
    benchmark::RegisterBenchmark((size + "zlib_level2_paeth_deflate_only").c_str(), [scale](benchmark::State& s) { Zlib(s, scale); })
        ->Unit(benchmark::kMillisecond);
    struct {
      const char* name;
      EXPORT_RowFilter filter;
      int level;
    } runs[] = {
        {"stored_paeth(filtering_alone)", EXPORT_FILTER_PAETH, 0},
        {"libdeflate1_paeth", EXPORT_FILTER_PAETH, 1},
        {"libdeflate2_paeth", EXPORT_FILTER_PAETH, 2},
        {"libdeflate3_paeth", EXPORT_FILTER_PAETH, 3},
        {"libdeflate4_paeth", EXPORT_FILTER_PAETH, 4},
        {"libdeflate6_paeth", EXPORT_FILTER_PAETH, 6},
        {"libdeflate1_up", EXPORT_FILTER_UP, 1},
        {"libdeflate1_none", EXPORT_FILTER_NONE, 1},
        {"libdeflate1_average", EXPORT_FILTER_AVERAGE, 1},
        {"libdeflate2_up", EXPORT_FILTER_UP, 2},
    };
    for (const auto& r : runs) {
      const EXPORT_RowFilter f = r.filter;
      const int level = r.level;
      benchmark::RegisterBenchmark((size + r.name).c_str(), [scale, f, level](benchmark::State& s) { Encode(s, scale, f, level); })
          ->Unit(benchmark::kMillisecond);
    }
  }
}
const bool kRegistered = (Register(), true);
}  // namespace

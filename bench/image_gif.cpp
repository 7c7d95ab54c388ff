// GIF decode throughput: our decoder (GIF_ReadInfo + GIF_DecodeInto, the whole of GIF_LoadMem
// but for the GetMem record) against giflib's DGifSlurp, on the same in-memory files written by
// giflib. Both sides allocate and release their picture buffers every iteration.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "image/image.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// pixels holds one palette index per byte, each below colours. giflib makes colour maps only for
// powers of two, so colours must be one. file stays empty until Get encodes the picture.
struct Picture {
  int width, height, colours;
  Bytes pixels;
  Bytes file;
};

// giflib's write callback: UserData is the Bytes given to EGifOpen. Returning the full length
// reports success; a smaller count would be taken as a write error.
int Append(GifFileType* gif, const GifByteType* data, int length) {
  Bytes* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// giflib wants this order: screen, image descriptor, exactly height lines, close. The close writes
// the file's trailer, so out is complete only after it.
Bytes Encode(const Picture& p) {
  Bytes out;
  int error;
  GifFileType* gif = EGifOpen(&out, Append, &error);
  std::vector<GifColorType> colours(p.colours);
  for (int i = 0; i < p.colours; i++)
    colours[i] = {(GifByteType)(i * 7), (GifByteType)(255 - i), (GifByteType)(i * 3)};
  ColorMapObject* map = GifMakeMapObject(p.colours, colours.data());
  EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, p.width, p.height, false, nullptr);
  for (int y = 0; y < p.height; y++)
    EGifPutLine(gif, const_cast<GifPixelType*>(p.pixels.data()) + (size_t)y * p.width, p.width);
  EGifCloseFile(gif, &error);
  // giflib works from its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

// A round 64-colour sprite: a soft disc on a transparent (index 0) ground.
Picture Sprite(int side) {
  Picture p{side, side, 64, Bytes((size_t)side * side), {}};
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      // Distances are taken from pixel centres, which makes the disc symmetric: for side 32, dx
      // runs from -15.5 to 15.5.
      double dx = x - side / 2.0 + 0.5, dy = y - side / 2.0 + 0.5;
      double d = std::sqrt(dx * dx + dy * dy) / (side / 2.0);
      // The index rises from 1 at the rim towards 62 in the middle, inside the 64 colours. For
      // side 32, pixel (16, 16) has d = 0.044 and gets 60.
      p.pixels[(size_t)y * side + x] = d >= 1 ? 0 : (uint8_t)(1 + (1 - d) * 62);
    }
  return p;
}

// A 256-colour plasma of the show's kind: smooth bands, medium-length strings.
Picture Plasma(int width, int height) {
  Picture p{width, height, 256, Bytes((size_t)width * height), {}};
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      double v = std::sin(x * 0.05) + std::sin(y * 0.07) + std::sin((x + y) * 0.03) +
                 std::sin(std::sqrt((double)x * x + (double)y * y) * 0.04);
      // Four sines sum to -4..4, so the product lies in 0..255.2 and fits a byte; v = 0 gives 127.
      p.pixels[(size_t)y * width + x] = (uint8_t)((v + 4) * 31.9);
    }
  return p;
}

// Random bytes offer LZW few repeated strings, so codes stand for short runs of pixels. The fixed
// seed gives the same picture in each run.
Picture Noise(int side) {
  Picture p{side, side, 256, Bytes((size_t)side * side), {}};
  std::mt19937 rng(1);
  for (auto& v : p.pixels) v = (uint8_t)rng();
  return p;
}

// Builds and encodes all four pictures on the first call, which the benchmarks make before their
// timed loops. The vector isn't changed afterwards, so the returned references stay valid. which
// must be 0 to 3.
const Picture& Get(int which) {
  static std::vector<Picture> pictures;
  if (pictures.empty()) {
    pictures = {Sprite(32), Sprite(64), Plasma(320, 240), Noise(1024)};
    for (Picture& p : pictures) p.file = Encode(p);
  }
  return pictures[which];
}

// Called after the loop, when iterations() is final. The total pixels in millions are divided by
// the elapsed time because of kIsRate.
void Rate(benchmark::State& state, const Picture& p) {
  state.counters["MPix/s"] = benchmark::Counter((double)p.width * p.height * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(p.file.size()) + " bytes");
}

// One decode checked against the pixels giflib was given, outside the timed loop.
bool DecodesRight(const Picture& p) {
  GIF_Info info;
  if (!GIF_ReadInfo(p.file.data(), (uint32_t)p.file.size(), "bench.gif", &info, nullptr)) return false;
  // Sized from the header just read, so the comparison below fails on wrong dimensions that change
  // the pixel count as well as on wrong pixels.
  Bytes bits((size_t)info.Width * info.Height);
  return GIF_DecodeInto(p.file.data(), (uint32_t)p.file.size(), "bench.gif", &info, bits.data()) &&
         bits == p.pixels;
}

void BM_Ours(benchmark::State& state) {
  const Picture& p = Get((int)state.range(0));
  if (!DecodesRight(p)) {
    state.SkipWithError("decode differs from the pixels giflib wrote");
    return;
  }
  for (auto _ : state) {
    GIF_Info info;
    uint8_t palette[768];
    if (!GIF_ReadInfo(p.file.data(), (uint32_t)p.file.size(), "bench.gif", &info, palette)) {
      state.SkipWithError("header");
      break;
    }
    // Allocated inside the timed loop, as giflib does in DGifSlurp. malloc also avoids the zero
    // fill a vector would add to the measurement.
    uint8_t* bits = (uint8_t*)malloc((size_t)info.Width * info.Height);
    bool ok = GIF_DecodeInto(p.file.data(), (uint32_t)p.file.size(), "bench.gif", &info, bits);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(bits[0]);
    free(bits);
  }
  Rate(state, p);
}

// A read position in a borrowed file. Each iteration starts a new one at 0, so giflib reads the
// whole file again.
struct Reader {
  const Bytes* file;
  size_t at;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  Reader* r = static_cast<Reader*>(gif->UserData);
  // Near the end the count is cut to what remains: 16 bytes asked for at 90 of 100 returns 10, and
  // at the end 0. giflib sees the short count as a failed read.
  size_t n = std::min((size_t)length, r->file->size() - r->at);
  memcpy(out, r->file->data() + r->at, n);
  r->at += n;
  return (int)n;
}

void BM_Giflib(benchmark::State& state) {
  const Picture& p = Get((int)state.range(0));
  for (auto _ : state) {
    Reader reader{&p.file, 0};
    int error;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("giflib");
      break;
    }
    // A successful slurp of these one-image files leaves the pixels in SavedImages[0]. The close
    // below frees them, so they must be touched before it.
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
    DGifCloseFile(gif, &error);
  }
  Rate(state, p);
}

// The arguments are the indices Get accepts, so this count must match its list. Sharing it gives
// both decoders the same pictures.
void Cases(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < 4; i++) b->Arg(i);
  b->ArgName("picture");
}

BENCHMARK(BM_Ours)->Apply(Cases);
BENCHMARK(BM_Giflib)->Apply(Cases);

}  // namespace

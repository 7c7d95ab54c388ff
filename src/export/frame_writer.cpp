#include "export/frame_writer.h"

#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif
#include <libdeflate.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/cpus.h"
#include "base/memory.h"
#include "base/tempfile.h"

// ---------------------------------------------------------------------------------------
// Encoder
// ---------------------------------------------------------------------------------------

struct EXPORT_PngEncoder::Stream {
  libdeflate_compressor* deflate;
};

namespace {
void Put32(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back((uint8_t)(x >> 24));
  v->push_back((uint8_t)(x >> 16));
  v->push_back((uint8_t)(x >> 8));
  v->push_back((uint8_t)x);
}

inline uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return (uint8_t)a;
  return (uint8_t)(pb <= pc ? b : c);
}

// The Paeth predictor for eight bytes at once, in 16-bit lanes: the same choice as Paeth().
inline __m128i Paeth8(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  // With p = a + b - c the distances reduce to |b - c|, |a - c| and |(b - c) + (a - c)|, so p
  // itself is not needed. For a = 10, b = 20, c = 12 they are 8, 2 and 6, which picks b.
  const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
  const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
  const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
  const __m128i sum = _mm_add_epi16(bc, ac);
  const __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
  // Ties must go to a, then to b, because a PNG decoder repeats the same choice; hence the strict
  // greater-than.
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i notB = _mm_cmpgt_epi16(pb, pc);
  const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
  return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
}

// Paeth-filters a row: r is the row, up the one above (zeros for the first), bpp the bytes
// of a pixel. The predictor reads the rows, never the output, so sixteen bytes go at a time.
void PaethRow(const uint8_t* r, const uint8_t* up, uint8_t* f, size_t stride, size_t bpp) {
  size_t i = 0;
  for (; i < stride && i < bpp; i++) f[i] = (uint8_t)(r[i] - Paeth(0, up[i], 0));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= stride; i += 16) {
    const __m128i x = _mm_loadu_si128((const __m128i*)(r + i));
    const __m128i a = _mm_loadu_si128((const __m128i*)(r + i - bpp));
    const __m128i b = _mm_loadu_si128((const __m128i*)(up + i));
    const __m128i c = _mm_loadu_si128((const __m128i*)(up + i - bpp));
    const __m128i lo = Paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i hi = Paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    _mm_storeu_si128((__m128i*)(f + i), _mm_sub_epi8(x, _mm_packus_epi16(lo, hi)));
  }
  for (; i < stride; i++) f[i] = (uint8_t)(r[i] - Paeth(r[i - bpp], up[i], up[i - bpp]));
}

void FilterRow(EXPORT_RowFilter filter, const uint8_t* r, const uint8_t* up, uint8_t* f, size_t stride, size_t bpp) {
  switch (filter) {
    case EXPORT_FILTER_NONE: memcpy(f, r, stride); break;
    case EXPORT_FILTER_SUB:
      for (size_t i = 0; i < stride; i++) f[i] = (uint8_t)(r[i] - (i >= bpp ? r[i - bpp] : 0));
      break;
    case EXPORT_FILTER_UP:
      for (size_t i = 0; i < stride; i++) f[i] = (uint8_t)(r[i] - up[i]);
      break;
    case EXPORT_FILTER_AVERAGE:
      for (size_t i = 0; i < stride; i++) f[i] = (uint8_t)(r[i] - (((i >= bpp ? r[i - bpp] : 0) + up[i]) >> 1));
      break;
    case EXPORT_FILTER_PAETH: PaethRow(r, up, f, stride, bpp); break;
  }
}

// A row of 32-bit pixels (blue, green, red, x) as RGB bytes (a loop the compiler vectorizes).
void ToRgb(const uint32_t* __restrict src, int32_t width, uint8_t* __restrict rgb) {
  for (int32_t x = 0; x < width; x++) {
    rgb[3 * x] = (uint8_t)(src[x] >> 16);
    rgb[3 * x + 1] = (uint8_t)(src[x] >> 8);
    rgb[3 * x + 2] = (uint8_t)src[x];
  }
}

// The processor's SSSE3 (byte shuffles), asked once.
bool HasSsse3() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
#else
  return false;
#endif
}

// Paeth-filters a row of 32-bit pixels straight into RGB residuals: the predictor works on
// the blue, green, red, x bytes as they are (each byte is predicted from its own neighbours,
// so the order does not matter), four pixels at a time, and one shuffle puts the residuals
// in red, green, blue order. up is the row above (zeros for the first). The same bytes as
// ToRgb and PaethRow; stores whole vectors, so f has 16 bytes of room past the row.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) void PaethBgrxRowSsse3(const uint32_t* row, const uint32_t* up, int32_t width, uint8_t* f) {
  auto one = [&](int32_t x) {
    const uint32_t p = row[x], b = up[x], a = x ? row[x - 1] : 0, c = x ? up[x - 1] : 0;
    for (int k = 0; k < 3; k++) {
      const int s = 16 - 8 * k;  // red, green, blue
      f[3 * x + k] = (uint8_t)((p >> s) - Paeth((int)(a >> s & 255), (int)(b >> s & 255), (int)(c >> s & 255)));
    }
  };
  int32_t x = 0;
  if (width > 0) one(x++);
  const __m128i zero = _mm_setzero_si128();
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  for (; x + 4 <= width; x += 4) {
    const __m128i p = _mm_loadu_si128((const __m128i*)(row + x));
    const __m128i a = _mm_loadu_si128((const __m128i*)(row + x - 1));
    const __m128i b = _mm_loadu_si128((const __m128i*)(up + x));
    const __m128i c = _mm_loadu_si128((const __m128i*)(up + x - 1));
    const __m128i lo = Paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i hi = Paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    const __m128i residual = _mm_sub_epi8(p, _mm_packus_epi16(lo, hi));
    _mm_storeu_si128((__m128i*)(f + 3 * x), _mm_shuffle_epi8(residual, order));
  }
  for (; x < width; x++) one(x);
}
#endif

void PaethBgrxRow(const uint32_t* row, const uint32_t* up, int32_t width, uint8_t* f) {
#if defined(__x86_64__) || defined(__i386__)
  PaethBgrxRowSsse3(row, up, width, f);
#else
  (void)row, (void)up, (void)width, (void)f;
#endif
}

}  // namespace

EXPORT_PngSettings EXPORT_FrameSettings(int32_t width, int32_t height) {
  EXPORT_PngSettings s;
  const int64_t area = (int64_t)width * height;
  s.runs = area <= 320 * 240;
  s.level = area > 640 * 480 ? 2 : 1;
  return s;
}

EXPORT_PngEncoder::EXPORT_PngEncoder(const EXPORT_PngSettings& settings) : z_(new Stream), settings_(settings) {
  const int level = settings.level < 0 ? 0 : settings.level > 12 ? 12 : settings.level;
  z_->deflate = settings.runs ? nullptr : libdeflate_alloc_compressor(level);
}

EXPORT_PngEncoder::~EXPORT_PngEncoder() {
  if (z_->deflate) libdeflate_free_compressor(z_->deflate);
  delete z_;
}

void EXPORT_PngEncoder::Chunk(const char type[4], const uint8_t* data, size_t size) {
  Put32(&out_, (uint32_t)size);
  size_t at = out_.size();
  out_.insert(out_.end(), type, type + 4);
  if (size) out_.insert(out_.end(), data, data + size);
  uint32_t crc = libdeflate_crc32(0, out_.data() + at, size + 4);
  Put32(&out_, crc);
}

// The picture as palette indices, when it has at most 256 colours: a small open hash from
// colour to index, and a picture with more colours is given up at the first one too many.
bool EXPORT_PngEncoder::Index(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  const int kSlots = 1024;  // four times the colours kept: short probes
  uint32_t keys[kSlots];    // colour | 1 << 24; 0 for a free slot
  uint8_t index[kSlots];
  memset(keys, 0, sizeof keys);
  palette_.clear();
  indices_.resize((size_t)width * height);
  uint8_t* o = indices_.data();
  uint32_t last = 0xFFFFFFFFu;  // no colour: the pixels' colours have 24 bits
  uint8_t lastIndex = 0;
  for (int32_t y = 0; y < height; y++) {
    const uint32_t* src = pixels + (size_t)y * pitch;
    for (int32_t x = 0; x < width; x++) {
      const uint32_t c = src[x] & 0xFFFFFFu;
      if (c != last) {
        const uint32_t key = c | 1u << 24;
        uint32_t h = (c * 0x9E3779B1u) >> 22;
        while (keys[h] != key) {
          if (!keys[h]) {
            if (palette_.size() == 256) return false;
            keys[h] = key;
            index[h] = (uint8_t)palette_.size();
            palette_.push_back(c);
            break;
          }
          h = (h + 1) & (kSlots - 1);
        }
        last = c;
        lastIndex = index[h];
      }
      *o++ = lastIndex;
    }
  }
  return true;
}

bool EXPORT_PngEncoder::Encode(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  if ((!settings_.runs && !z_->deflate) || !pixels || width <= 0 || height <= 0 || pitch < width) return false;
  indexed_ = settings_.indexed && Index(pixels, width, height, pitch);
  const size_t bpp = indexed_ ? 1 : 3;
  const size_t stride = (size_t)width * bpp;
  const EXPORT_RowFilter filter = indexed_ ? settings_.indexFilter : settings_.filter;
  // The whole picture is filtered first and deflated in one call: libdeflate works on whole
  // buffers, and is several times faster than zlib for the same size.
  prior_.assign(stride, 0);
  row_.resize(stride);
  // Sixteen bytes of room past the rows: the fused rows store whole vectors.
  filtered_.resize((stride + 1) * (size_t)height + 16);
  const bool fused = !indexed_ && filter == EXPORT_FILTER_PAETH && settings_.fused && HasSsse3();
  if (fused) zeros_.assign((size_t)width, 0);
  for (int32_t y = 0; fused && y < height; y++) {
    uint8_t* f = filtered_.data() + (stride + 1) * (size_t)y + 1;
    f[-1] = (uint8_t)filter;
    const uint32_t* row = pixels + (size_t)y * pitch;
    PaethBgrxRow(row, y ? row - pitch : zeros_.data(), width, f);
  }
  for (int32_t y = 0; !fused && y < height; y++) {
    const uint8_t* r;
    const uint8_t* up;
    if (indexed_) {
      r = indices_.data() + stride * (size_t)y;
      up = y ? r - stride : prior_.data();
    } else {
      ToRgb(pixels + (size_t)y * pitch, width, row_.data());
      r = row_.data();
      up = prior_.data();
    }
    uint8_t* f = filtered_.data() + (stride + 1) * (size_t)y + 1;
    f[-1] = (uint8_t)filter;
    FilterRow(filter, r, up, f, stride, bpp);
    if (!indexed_) prior_.swap(row_);
  }

  out_.clear();
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out_.insert(out_.end(), kSignature, kSignature + 8);
  const uint32_t w = (uint32_t)width, h = (uint32_t)height;
  // 8 bits, palette or RGB, deflate, adaptive filtering, no interlace
  const uint8_t ihdr[13] = {(uint8_t)(w >> 24), (uint8_t)(w >> 16), (uint8_t)(w >> 8), (uint8_t)w,
                            (uint8_t)(h >> 24), (uint8_t)(h >> 16), (uint8_t)(h >> 8), (uint8_t)h,
                            8, (uint8_t)(indexed_ ? 3 : 2), 0, 0, 0};
  Chunk("IHDR", ihdr, sizeof ihdr);
  if (indexed_) {
    uint8_t plte[3 * 256];
    for (size_t k = 0; k < palette_.size(); k++) {
      plte[3 * k] = (uint8_t)(palette_[k] >> 16);
      plte[3 * k + 1] = (uint8_t)(palette_[k] >> 8);
      plte[3 * k + 2] = (uint8_t)palette_[k];
    }
    Chunk("PLTE", plte, 3 * palette_.size());
  }
  // The stream is deflated into a buffer of its own that only grows (resizing the file for
  // the bound would clear that much every frame), then goes into the file's IDAT chunk.
  const size_t size = (stride + 1) * (size_t)height;  // the rows without the room past them
  const size_t bound = settings_.runs ? EXPORT_RunDeflateBound(size) : libdeflate_zlib_compress_bound(z_->deflate, size);
  if (packed_.size() < bound) packed_.resize(bound);
  size_t packed;
  if (settings_.runs) {
    // Repeats of the byte before and, in RGB rows, of the pixel before.
    const uint32_t pixel = 3;
    packed = runs_.Compress(filtered_.data(), size, &pixel, indexed_ ? 0 : 1, packed_.data());
  } else {
    packed = libdeflate_zlib_compress(z_->deflate, filtered_.data(), size, packed_.data(), bound);
  }
  if (packed == 0 || packed > 0x7FFFFFFFu) return false;
  const size_t at = out_.size();
  Put32(&out_, (uint32_t)packed);
  out_.insert(out_.end(), {'I', 'D', 'A', 'T'});
  out_.insert(out_.end(), packed_.data(), packed_.data() + packed);
  Put32(&out_, libdeflate_crc32(0, out_.data() + at + 4, packed + 4));
  Chunk("IEND", nullptr, 0);
  return true;
}

// ---------------------------------------------------------------------------------------
// Pool
// ---------------------------------------------------------------------------------------

namespace {
// A frame's file in memory, for the frames after it that are the same picture: its writer
// keeps a copy while the pool may still hand one out, and says when it is there.
struct Encoded {
  std::mutex lock;
  std::condition_variable ready;
  bool done = false;  // encoded (or given up)
  bool ok = false;    // bytes hold the file
  std::vector<uint8_t> bytes;
};

struct Job {
  std::string path;
  std::vector<uint32_t> pixels;
  std::shared_ptr<Encoded> encoded;  // a new picture's file, as its writer makes it
  std::shared_ptr<Encoded> same;     // or the file of the equal picture before it (no pixels)
  bool pinned = false;    // its pixels are the last picture's, kept for the next comparison
  bool finished = false;  // written while pinned: back to the spare ones when unpinned
};

// The pool's state, in one place.
struct Pool {
  std::mutex lock;
  std::condition_variable work, room;
  std::deque<Job*> queue;   // frames waiting for a writer
  std::vector<Job*> spare;  // buffers free for the next frame
  std::vector<Job> jobs;
  std::vector<std::thread> writers;
  std::unique_ptr<EXPORT_PngEncoder> inPlace;  // the encoder of a pool without threads
  Job* last = nullptr;                         // the last new picture handed in (pinned)
  std::shared_ptr<Encoded> lastEncoded;        // and its file
  int32_t width = 0, height = 0;
  bool stopping = false;
  bool failed = false;
  bool reported = false;
  std::string failure;
  bool running = false;
  uint64_t written = 0;  // frames whole under their names since the pool began
  uint64_t repeated = 0;  // of them, written from the file of the equal picture before
};
Pool g_pool;

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
  TEMPFILE_File f;
  bool ok = TEMPFILE_Create(&f, path.c_str()) && TEMPFILE_Write(&f, bytes.data(), bytes.size()) &&
            TEMPFILE_Commit(&f);
  if (!ok) {
    *why = "Can't write picture " + path + ": " + strerror(errno);
    // Comes after the message is built, since removing the file could change errno.
    TEMPFILE_Discard(&f);
  }
  return ok;
}

// Encodes and writes one frame, or writes the file of the equal picture before it (unless ok
// is false: after a failure the rest is dropped), and gives its buffer back.
void WriteJob(EXPORT_PngEncoder* encoder, Job* job, bool ok) {
  std::string why;
  const bool repeat = job->same != nullptr;
  if (repeat) {
    // The picture before is with a writer already (the queue is first in, first out).
    Encoded& e = *job->same;
    std::unique_lock<std::mutex> g(e.lock);
    if (ok) e.ready.wait(g, [&e] { return e.done; });
    ok = ok && e.ok;
    if (ok) {
      g.unlock();
      ok = WriteFile(job->path, e.bytes, &why);
    }
  } else {
    if (ok && !encoder->Encode(job->pixels.data(), g_pool.width, g_pool.height, g_pool.width)) {
      why = "Can't encode picture " + job->path;
      ok = false;
    }
    Encoded& e = *job->encoded;
    bool wanted;
    {
      // Wanted while it is the pool's last picture (the next may equal it) or a later frame
      // already does.
      std::lock_guard<std::mutex> g(g_pool.lock);
      wanted = job->encoded.use_count() > 1;
    }
    {
      std::lock_guard<std::mutex> g(e.lock);
      if (ok && wanted) e.bytes = encoder->bytes();
      e.ok = ok && wanted;
      e.done = true;
    }
    e.ready.notify_all();
    if (ok) ok = WriteFile(job->path, encoder->bytes(), &why);
  }
  {
    std::lock_guard<std::mutex> g(g_pool.lock);
    if (!ok && !why.empty() && !g_pool.failed) {
      g_pool.failed = true;
      g_pool.failure = why;
    }
    if (ok) g_pool.written++;
    if (ok && repeat) g_pool.repeated++;
    job->encoded.reset();
    job->same.reset();
    if (job->pinned)
      job->finished = true;
    else
      g_pool.spare.push_back(job);
  }
  g_pool.room.notify_one();
}

void Writer() {
  EXPORT_PngEncoder encoder(EXPORT_FrameSettings(g_pool.width, g_pool.height));
  for (;;) {
    Job* job;
    bool ok;
    {
      std::unique_lock<std::mutex> g(g_pool.lock);
      g_pool.work.wait(g, [] { return g_pool.stopping || !g_pool.queue.empty(); });
      if (g_pool.queue.empty()) return;
      job = g_pool.queue.front();
      g_pool.queue.pop_front();
      ok = !g_pool.failed;  // after a failure the rest is dropped
    }
    WriteJob(&encoder, job, ok);
  }
}

// Reports the first failure once, on the caller's thread.
bool ReportFailure() {
  // Call with the lock held or after the writers have been joined.
  if (!g_pool.failed) return true;
  if (!g_pool.reported) {
    g_pool.reported = true;
    SYSWIN_Error("%s", g_pool.failure.c_str());
  }
  return false;
}
}  // namespace

EXPORT_FramesPlan EXPORT_PlanFrames(int32_t width, int32_t height, int threads) {
  // Every queued frame is a whole copy, and every writer holds up to one more (its file in
  // memory): a big picture takes fewer of both, down to one writer and two buffers.
  const uint64_t frame = (uint64_t)(width > 0 ? width : 1) * (uint64_t)(height > 0 ? height : 1) * 4;
  const uint64_t fit = kFramesMemory / frame;  // frames the budget holds
  EXPORT_FramesPlan p;
  p.writers = threads > 0 ? threads : 1;
  p.buffers = p.writers * 2;
  if ((uint64_t)(p.writers + p.buffers) > fit) {
    p.writers = fit >= 9 ? (int)(fit / 3) : 1;
    p.buffers = fit > (uint64_t)p.writers + 2 ? (int)(fit - (uint64_t)p.writers) : 2;
    if (p.buffers > p.writers * 2) p.buffers = p.writers * 2;
    if (p.buffers < 2) p.buffers = 2;
  }
  return p;
}

uint64_t EXPORT_FramesWritten() {
  std::lock_guard<std::mutex> g(g_pool.lock);
  return g_pool.written;
}

uint64_t EXPORT_FramesRepeated() {
  std::lock_guard<std::mutex> g(g_pool.lock);
  return g_pool.repeated;
}

bool EXPORT_FramesBegin(int32_t width, int32_t height, int threads) {
  if (g_pool.running || width <= 0 || height <= 0) return false;
  if (threads <= 0) {
    // The drawing thread is busy too: one writer fewer than the processors there are.
    const int n = BASE_UsableCpus();
    threads = n > 2 ? n - 1 : 1;
    if (threads > 8) threads = 8;
  }
  const EXPORT_FramesPlan plan = EXPORT_PlanFrames(width, height, threads);
  threads = plan.writers;
  g_pool.width = width;
  g_pool.height = height;
  g_pool.stopping = g_pool.failed = g_pool.reported = false;
  g_pool.written = g_pool.repeated = 0;
  g_pool.last = nullptr;
  g_pool.lastEncoded.reset();
  g_pool.failure.clear();
  g_pool.jobs = std::vector<Job>((size_t)plan.buffers);
  g_pool.spare.clear();
  for (Job& j : g_pool.jobs) {
    j.pixels.resize((size_t)width * height);
    g_pool.spare.push_back(&j);
  }
  if (!BASE_HasThreads) {
    // No threads: each frame is written as it is handed in.
    g_pool.inPlace.reset(new EXPORT_PngEncoder(EXPORT_FrameSettings(width, height)));
    g_pool.running = true;
    return true;
  }
  try {
    for (int i = 0; i < threads; i++) g_pool.writers.emplace_back(Writer);
  } catch (...) {
    // Without threads of its own the pool cannot run: stop the ones that started.
    EXPORT_FramesEnd();
    return false;
  }
  g_pool.running = true;
  return true;
}

bool EXPORT_FramesSubmit(const char* path, const uint32_t* pixels, int32_t pitch) {
  if (!g_pool.running || !path || !pixels) return false;
  Job* job;
  {
    std::unique_lock<std::mutex> g(g_pool.lock);
    g_pool.room.wait(g, [] { return !g_pool.spare.empty(); });
    if (!ReportFailure()) return false;
    job = g_pool.spare.back();
    g_pool.spare.pop_back();
  }
  job->path = path;
  // A picture equal to the last one (the kept pixels, pinned) is written from its file.
  const size_t row = (size_t)g_pool.width * 4;
  bool same = g_pool.last != nullptr;
  for (int32_t y = 0; same && y < g_pool.height; y++)
    same = memcmp(g_pool.last->pixels.data() + (size_t)y * g_pool.width, pixels + (size_t)y * pitch, row) == 0;
  if (!same)
    for (int32_t y = 0; y < g_pool.height; y++)
      memcpy(job->pixels.data() + (size_t)y * g_pool.width, pixels + (size_t)y * pitch, row);
  bool freed = false;
  {
    std::lock_guard<std::mutex> g(g_pool.lock);
    if (same) {
      job->same = g_pool.lastEncoded;
    } else {
      job->encoded = std::make_shared<Encoded>();
      if (Job* was = g_pool.last) {
        was->pinned = false;
        if (was->finished) {
          was->finished = false;
          g_pool.spare.push_back(was);
          freed = true;
        }
      }
      job->pinned = true;
      g_pool.last = job;
      g_pool.lastEncoded = job->encoded;
    }
    if (BASE_HasThreads) g_pool.queue.push_back(job);
  }
  if (freed) g_pool.room.notify_one();
  if (!BASE_HasThreads) {
    WriteJob(g_pool.inPlace.get(), job, !g_pool.failed);
    return true;
  }
  g_pool.work.notify_one();
  return true;
}

bool EXPORT_FramesEnd() {
  {
    std::lock_guard<std::mutex> g(g_pool.lock);
    g_pool.stopping = true;
  }
  g_pool.work.notify_all();
  for (std::thread& t : g_pool.writers) t.join();
  g_pool.writers.clear();
  g_pool.running = false;
  bool ok = ReportFailure();
  g_pool.last = nullptr;
  g_pool.lastEncoded.reset();
  g_pool.jobs.clear();
  g_pool.spare.clear();
  g_pool.queue.clear();
  g_pool.inPlace.reset();
  return ok;
}

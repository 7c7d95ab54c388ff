// The music renderer: libopenmpt for modules, libsndfile for streams, and a linear resampler
// that brings a stream to the output rate.
#include "music/render.h"

#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"

namespace {
// Music files are read whole; anything larger than this is not the show's music.
const size_t kMaxFileBytes = size_t(512) << 20;
// Stream frames decoded per libsndfile call.
const size_t kStreamBlock = 1024;
}  // namespace

struct MUSIC_Render {
  openmpt_module* module = nullptr;

  // Stream: the file's bytes, read lazily by libsndfile through the virtual I/O below.
  SNDFILE* stream = nullptr;
  SF_INFO info{};
  std::vector<uint8_t> bytes;
  sf_count_t cursor = 0;

  // Decoded stream frames, already reduced to a stereo pair per frame.
  std::vector<float> block;       // kStreamBlock * info.channels floats from libsndfile
  std::vector<float> pairs;       // kStreamBlock * 2
  size_t pairPos = 0, pairCount = 0;

  // Resampler: output lies between source frames a and b at phase / 2^32.
  bool primed = false;
  bool drained = false;  // b holds the last source frame again
  uint64_t phase = 0;
  float a[2] = {0, 0}, b[2] = {0, 0};

  bool ended = false;
};

namespace {
// --- libsndfile virtual I/O over the byte buffer ---
sf_count_t VioLength(void* user) { return sf_count_t(static_cast<MUSIC_Render*>(user)->bytes.size()); }

sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  MUSIC_Render* r = static_cast<MUSIC_Render*>(user);
  sf_count_t size = sf_count_t(r->bytes.size());
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->cursor : size;
  // Offsets come from the decoder reading a file that may be damaged: keep the cursor inside
  // [0, size] without overflowing.
  sf_count_t to;
  if (offset < 0)
    to = offset < -base ? 0 : base + offset;
  else
    to = offset > size - base ? size : base + offset;
  r->cursor = to;
  return to;
}

sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
  MUSIC_Render* r = static_cast<MUSIC_Render*>(user);
  if (count <= 0) return 0;
  sf_count_t left = sf_count_t(r->bytes.size()) - r->cursor;
  sf_count_t n = std::min(count, left);
  if (n <= 0) return 0;
  memcpy(ptr, r->bytes.data() + r->cursor, size_t(n));
  r->cursor += n;
  return n;
}

sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<MUSIC_Render*>(user)->cursor; }

bool OpenStream(MUSIC_Render* r, const void* data, size_t size) {
  r->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  r->cursor = 0;
  SF_VIRTUAL_IO vio = {VioLength, VioSeek, VioRead, VioWrite, VioTell};
  r->info = SF_INFO{};
  r->stream = sf_open_virtual(&vio, SFM_READ, &r->info, r);
  if (!r->stream) {
    r->bytes.clear();
    r->bytes.shrink_to_fit();
    return false;
  }
  if (r->info.channels < 1 || r->info.samplerate < 1 || r->info.samplerate > 1000000) {
    sf_close(r->stream);
    r->stream = nullptr;
    r->bytes.clear();
    return false;
  }
  r->block.resize(kStreamBlock * size_t(r->info.channels));
  r->pairs.resize(kStreamBlock * 2);
  return true;
}

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

}  // namespace

// Each parapointer of the header must lead to a whole instrument, sample header or pattern,
// and each sample's data (unless compressed, whose length is not known before decoding) must
// end inside the file.
bool MUSIC_ModuleIntact(const void* data, size_t n, char* why, size_t whySize) {
  const uint8_t* d = static_cast<const uint8_t*>(data);
  if (n < 4 || memcmp(d, "IMPM", 4) != 0) return true;
  if (n < 0xC0) {
    snprintf(why, whySize, "its header is cut (%zu of 192 bytes)", n);
    return false;
  }
  const size_t orders = Le16(d + 0x20), instruments = Le16(d + 0x22), samples = Le16(d + 0x24),
               patterns = Le16(d + 0x26);
  const size_t table = 0xC0 + orders;
  const size_t tableEnd = table + 4 * (instruments + samples + patterns);
  if (tableEnd > n) {
    snprintf(why, whySize, "its header's tables end at byte %zu, past the file's %zu bytes", tableEnd, n);
    return false;
  }
  auto inside = [&](const char* what, size_t k, size_t at, size_t size) {
    if (at <= n && size <= n - at) return true;
    snprintf(why, whySize, "%s %zu lies at bytes %zu..%zu, past the file's %zu bytes", what, k + 1, at, at + size, n);
    return false;
  };
  for (size_t k = 0; k < instruments; k++) {
    const size_t at = Le32(d + table + 4 * k);
    if (at && !inside("instrument", k, at, 554)) return false;
  }
  for (size_t k = 0; k < samples; k++) {
    const size_t at = Le32(d + table + 4 * (instruments + k));
    if (!at) continue;
    if (!inside("sample header", k, at, 80)) return false;
    const uint8_t* h = d + at;
    const uint8_t flags = h[0x12];
    if (!(flags & 1) || (flags & 8)) continue;  // no data, or compressed
    const size_t bytes = size_t(Le32(h + 0x30)) * ((flags & 2) ? 2 : 1) * ((flags & 4) ? 2 : 1);
    if (!inside("sample", k, Le32(h + 0x48), bytes)) return false;
  }
  for (size_t k = 0; k < patterns; k++) {
    const size_t at = Le32(d + table + 4 * (instruments + samples + k));
    if (!at) continue;  // an empty pattern of 64 rows
    if (!inside("pattern header", k, at, 8)) return false;
    if (!inside("pattern", k, at + 8, Le16(d + at))) return false;
  }
  return true;
}

namespace {

// libopenmpt's messages go to the trace, never to stderr; while a module loads they are kept,
// since anything it says about the file then means the file is not as it was made.
void ModuleLog(const char* message, void* user) {
  if (!message) return;
  SYSWIN_Trace("libopenmpt: %s", message);
  if (user) {
    std::string* said = static_cast<std::string*>(user);
    if (said->empty()) *said = message;
  }
}
int ModuleError(int, void*) { return OPENMPT_ERROR_FUNC_RESULT_STORE; }
std::atomic<double> g_lastModuleSeconds{0};
std::atomic<uint64_t> g_lastDigest{0};

bool OpenModule(MUSIC_Render* r, const void* data, size_t size, const char* name) {
  char why[200];
  if (!MUSIC_ModuleIntact(data, size, why, sizeof why)) {
    SYSWIN_Error("The module %s is damaged: %s", name, why);
    return false;
  }
  // The music stops at the song's end (reads return 0), as a tracker does; a fade-out would
  // play on past the last row and report the beginning as its position.
  const openmpt_module_initial_ctl ctls[] = {{"play.at_end", "stop"}, {nullptr, nullptr}};
  int error = 0;
  const char* message = nullptr;
  std::string said;
  r->module = openmpt_module_create_from_memory2(data, size, ModuleLog, &said, ModuleError,
                                                 nullptr, &error, &message, ctls);
  if (message) {
    if (!r->module) SYSWIN_Trace("libopenmpt refused the module: %s", message);
    openmpt_free_string(message);
  }
  if (!r->module) return false;
  openmpt_module_set_log_func(r->module, ModuleLog, nullptr);
  // The loader's warnings (a truncated pattern, a sample cut short) come as metadata.
  if (const char* warnings = openmpt_module_get_metadata(r->module, "warnings")) {
    if (said.empty() && *warnings) said = warnings;
    openmpt_free_string(warnings);
  }
  if (error != OPENMPT_ERROR_OK && said.empty()) said = "error " + std::to_string(error) + " while loading";
  if (!said.empty()) {
    SYSWIN_Error("The module %s is damaged: libopenmpt: %.150s", name, said.c_str());
    openmpt_module_destroy(r->module);
    r->module = nullptr;
    return false;
  }
  g_lastModuleSeconds = openmpt_module_get_duration_seconds(r->module);
  openmpt_module_set_repeat_count(r->module, 0);
  return true;
}

// Refills the stereo pairs from the stream; false at its end (or on a decoding error).
bool RefillPairs(MUSIC_Render* r) {
  sf_count_t got = sf_readf_float(r->stream, r->block.data(), sf_count_t(kStreamBlock));
  if (got <= 0) return false;
  int ch = r->info.channels;
  for (sf_count_t i = 0; i < got; ++i) {
    const float* f = &r->block[size_t(i) * size_t(ch)];
    r->pairs[size_t(i) * 2] = f[0];
    r->pairs[size_t(i) * 2 + 1] = ch > 1 ? f[1] : f[0];
  }
  r->pairPos = 0;
  r->pairCount = size_t(got);
  return true;
}

bool PullPair(MUSIC_Render* r, float out[2]) {
  if (r->pairPos == r->pairCount && !RefillPairs(r)) return false;
  out[0] = r->pairs[r->pairPos * 2];
  out[1] = r->pairs[r->pairPos * 2 + 1];
  ++r->pairPos;
  return true;
}

void Emit(float* out, int32_t channels, float left, float right) {
  if (channels == 1) {
    out[0] = 0.5f * (left + right);
  } else {
    out[0] = left;
    out[1] = right;
  }
}

size_t ReadStream(MUSIC_Render* r, int32_t rate, int32_t channels, float* out, size_t frames) {
  size_t n = 0;
  if (rate == r->info.samplerate) {
    float f[2];
    for (; n < frames; ++n) {
      if (!PullPair(r, f)) {
        r->ended = true;
        break;
      }
      Emit(out + n * size_t(channels), channels, f[0], f[1]);
    }
    return n;
  }
  // Linear interpolation; step is source frames per output frame in 32.32 fixed point.
  uint64_t step = (uint64_t(uint32_t(r->info.samplerate)) << 32) / uint64_t(uint32_t(rate));
  if (!r->primed) {
    if (!PullPair(r, r->a)) {
      r->ended = true;
      return 0;
    }
    if (!PullPair(r, r->b)) {
      memcpy(r->b, r->a, sizeof r->b);
      r->drained = true;
    }
    r->primed = true;
    r->phase = 0;
  }
  for (; n < frames; ++n) {
    // t = phase / 2^32 with 24 bits kept: out = a + (b - a) * t
    float t = float(r->phase >> 8) * (1.0f / 16777216.0f);
    Emit(out + n * size_t(channels), channels, r->a[0] + (r->b[0] - r->a[0]) * t,
         r->a[1] + (r->b[1] - r->a[1]) * t);
    r->phase += step;
    while (r->phase >> 32) {
      r->phase -= uint64_t(1) << 32;
      if (r->drained) {  // the last source frame has had its time
        r->ended = true;
        return n + 1;
      }
      memcpy(r->a, r->b, sizeof r->a);
      // Past the last frame it is held for one source period, so every frame lasts as long.
      if (!PullPair(r, r->b)) r->drained = true;
    }
  }
  return n;
}

void RewindStream(MUSIC_Render* r, sf_count_t frame) {
  if (sf_seek(r->stream, frame, SEEK_SET) < 0) sf_seek(r->stream, 0, SEEK_SET);
  r->pairPos = r->pairCount = 0;
  r->primed = false;
  r->drained = false;
  r->phase = 0;
}

bool ReadWholeFile(const char* fileName, std::vector<uint8_t>* bytes) {
  FILE* f = fopen(fileName, "rb");
  if (!f) return false;
  bool ok = false;
  if (fseek(f, 0, SEEK_END) == 0) {
    long size = ftell(f);
    if (size >= 0 && uint64_t(size) <= kMaxFileBytes && fseek(f, 0, SEEK_SET) == 0) {
      bytes->resize(size_t(size));
      ok = size == 0 || fread(bytes->data(), 1, size_t(size), f) == size_t(size);
    } else if (size >= 0 && uint64_t(size) > kMaxFileBytes) {
      SYSWIN_Trace("%s is %ld bytes, more than a music file may hold", fileName, size);
    }
  }
  fclose(f);
  return ok;
}
}  // namespace

MUSIC_Render* MUSIC_RenderOpenMemory(const void* data, size_t size, const char* name) {
  if (!name) name = "(memory)";
  MUSIC_Render* r = new MUSIC_Render;
  if (data && size > 0 && (OpenStream(r, data, size) || OpenModule(r, data, size, name))) {
    g_lastDigest = MUSIC_Digest(data, size);
    return r;
  }
  delete r;
  SYSWIN_Error("Could not load module %s", name);
  return nullptr;
}

MUSIC_Render* MUSIC_RenderOpen(const char* fileName) {
  std::vector<uint8_t> bytes;
  if (!fileName || !ReadWholeFile(fileName, &bytes)) {
    SYSWIN_Error("Could not load module %s", fileName ? fileName : "(null)");
    return nullptr;
  }
  return MUSIC_RenderOpenMemory(bytes.data(), bytes.size(), fileName);
}

double MUSIC_LastModuleSeconds() { return g_lastModuleSeconds; }

uint64_t MUSIC_Digest(const void* data, size_t size) {
  uint64_t h = 14695981039346656037ull;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; i++) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

uint64_t MUSIC_LastDigest() { return g_lastDigest; }

void MUSIC_RenderClose(MUSIC_Render* r) {
  if (!r) return;
  if (r->module) openmpt_module_destroy(r->module);
  if (r->stream) sf_close(r->stream);
  delete r;
}

bool MUSIC_RenderIsStream(const MUSIC_Render* r) { return r && r->stream; }

double MUSIC_RenderDuration(const MUSIC_Render* r) {
  if (!r) return 0;
  if (r->module) return openmpt_module_get_duration_seconds(r->module);
  return double(r->info.frames) / double(r->info.samplerate);
}

void MUSIC_RenderSetPosition(MUSIC_Render* r, uint32_t position) {
  if (!r) return;
  r->ended = false;
  if (r->module)
    openmpt_module_set_position_order_row(r->module, int32_t(position & 0xFFFF),
                                          int32_t(position >> 16));
  else
    RewindStream(r, 0);
}

void MUSIC_RenderSetSeconds(MUSIC_Render* r, double seconds) {
  if (!r) return;
  r->ended = false;
  if (!(seconds > 0)) seconds = 0;  // also catches NaN
  if (r->module) {
    openmpt_module_set_position_seconds(r->module, seconds);
  } else {
    double frame = seconds * r->info.samplerate;
    RewindStream(r, frame < double(r->info.frames) ? sf_count_t(frame) : r->info.frames);
  }
}

void MUSIC_RenderQuiet(MUSIC_Render* r, bool quiet) {
  // 0: libopenmpt's own default filter; 1: the nearest sample, about a third of its cost.
  if (r && r->module) openmpt_module_set_render_param(r->module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, quiet ? 1 : 0);
}

uint32_t MUSIC_RenderGetPosition(MUSIC_Render* r) {
  if (!r || !r->module) return 0;
  int32_t order = openmpt_module_get_current_order(r->module);
  int32_t row = openmpt_module_get_current_row(r->module);
  if (order < 0 || row < 0) return 0;
  return (uint32_t(order) & 0xFFFF) | ((uint32_t(row) & 0xFFFF) << 16);
}

size_t MUSIC_RenderRead(MUSIC_Render* r, int32_t rate, int32_t channels, float* out,
                        size_t frames) {
  if (!r || !out || frames == 0 || rate < 1 || (channels != 1 && channels != 2)) return 0;
  if (r->ended) return 0;
  size_t n;
  if (r->module) {
    n = channels == 2 ? openmpt_module_read_interleaved_float_stereo(r->module, rate, frames, out)
                      : openmpt_module_read_float_mono(r->module, rate, frames, out);
    if (n < frames) r->ended = true;
  } else {
    n = ReadStream(r, rate, channels, out, frames);
  }
  return n;
}

size_t MUSIC_RenderRead16(MUSIC_Render* r, int32_t rate, int32_t channels, int16_t* out,
                          size_t frames) {
  if (channels != 1 && channels != 2) return 0;
  float buffer[1024 * 2];
  size_t done = 0;
  while (done < frames) {
    size_t chunk = std::min<size_t>(frames - done, 1024);
    size_t n = MUSIC_RenderRead(r, rate, channels, buffer, chunk);
    // s = clamp(round(v * 32768), -32768, 32767): 16-bit sources come back unchanged
    for (size_t i = 0; i < n * size_t(channels); ++i) {
      float v = std::max(-32768.0f, std::min(32767.0f, buffer[i] * 32768.0f));
      out[done * size_t(channels) + i] = int16_t(lrintf(v));
    }
    done += n;
    if (n < chunk) break;
  }
  return done;
}

bool MUSIC_RenderEnded(const MUSIC_Render* r) { return !r || r->ended; }

int32_t MUSIC_RenderPositions(MUSIC_Render* r, int32_t rate, uint32_t* table, int32_t capacity) {
  if (!r || !table || capacity <= 0 || rate < 1000) return 0;
  // Mono is enough to move the song; the samples themselves are thrown away.
  std::vector<float> scratch(size_t(rate) / 1000 + 2);
  int64_t framesDone = 0;
  int32_t n = 0;
  for (int32_t ms = 0; ms < capacity; ++ms) {
    int64_t until = (int64_t(ms) + 1) * rate / 1000;  // floor((ms + 1) * rate / 1000)
    size_t want = size_t(until - framesDone);
    uint32_t before = MUSIC_RenderGetPosition(r);
    size_t got = want ? MUSIC_RenderRead(r, rate, 1, scratch.data(), want) : 0;
    if (want && got == 0) break;
    // After this millisecond's frames, so a row that starts within it is already counted;
    // but where the song ends within it, libopenmpt is back at the beginning: keep the last row.
    table[ms] = got < want ? before : MUSIC_RenderGetPosition(r);
    n = ms + 1;
    framesDone += int64_t(got);
    if (got < want) break;
  }
  return n;
}

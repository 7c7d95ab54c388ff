// libopenmpt rendering through its C API (and the "interactive" extension for muting).
#include "render.h"

#include <ebur128.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Plays a module from memory through libopenmpt to measure it, and stores float stereo as a WAV
// file. RENDER_Module loads the bytes with LogToList collecting load messages, reads the module's
// facts, applies mutes, then pulls blocks until the song ends. Each block feeds the running sums,
// the order tallies, the libebur128 meter and, on request, the kept audio. Results land in *r,
// which is reset at the start; the module handle and the meter must be released on each way out
// once created. RENDER_WriteWav is separate and takes such interleaved audio.
void LogToList(const char* message, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(message ? message : "");
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

}  // namespace

bool RENDER_Module(const std::vector<uint8_t>& bytes, const RENDER_Options& o, RENDER_Result* r, std::string* error) {
  *r = RENDER_Result{};
  int err = 0;
  const char* message = nullptr;
  openmpt_module_ext* ext = openmpt_module_ext_create_from_memory(
      bytes.data(), bytes.size(), LogToList, &r->log, openmpt_error_func_default, nullptr, &err, &message, nullptr);
  if (!ext) {
    *error = std::string("libopenmpt cannot load the module: ") + (message ? message : "unknown error");
    openmpt_free_string(message);
    return false;
  }
  openmpt_free_string(message);
  // mod belongs to ext, so only ext is destroyed at the end.
  openmpt_module* mod = openmpt_module_ext_get_module(ext);
  // Loading is over; later messages (there should be none) would not be load warnings.
  openmpt_module_set_log_func(mod, openmpt_log_func_silent, nullptr);

  const char* type = openmpt_module_get_metadata(mod, "type");
  r->type = type ? type : "";
  openmpt_free_string(type);
  r->channels = openmpt_module_get_num_channels(mod);
  r->orders = openmpt_module_get_num_orders(mod);
  r->patterns = openmpt_module_get_num_patterns(mod);
  r->samples = openmpt_module_get_num_samples(mod);
  r->instruments = openmpt_module_get_num_instruments(mod);
  r->durationSeconds = openmpt_module_get_duration_seconds(mod);
  // -1 marks an order that playback hasn't reached; the loop writes a start time only over a
  // negative value, so a repeat visit keeps the first one.
  r->orderStartMs.assign(size_t(r->orders > 0 ? r->orders : 0), -1.0);
  r->orderSumSquares.assign(r->orderStartMs.size(), 0.0);
  r->orderFrames.assign(r->orderStartMs.size(), 0.0);

  if (!o.mute.empty()) {
    openmpt_module_ext_interface_interactive interactive{};
    if (!openmpt_module_ext_get_interface(ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive, sizeof interactive)) {
      openmpt_module_ext_destroy(ext);
      *error = "libopenmpt has no interactive interface for muting";
      return false;
    }
    // Muting goes before the first read so it covers the song from frame 0.
    for (int ch : o.mute) interactive.set_channel_mute_status(ext, ch, 1);
  }

  ebur128_state* meter = ebur128_init(2, unsigned(o.rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (!meter) {
    openmpt_module_ext_destroy(ext);
    *error = "libebur128 cannot start a loudness meter";
    return false;
  }
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<float> block(size_t(o.blockFrames) * 2);
  size_t frames = 0;
  double sumSq = 0.0, peak = 0.0, sum[2] = {0.0, 0.0};
  for (;;) {
    // Asked before the read, so a block is credited to the order it began in and start times are
    // exact only to one block; with 480 frames at 48000 Hz that is 10 ms.
    const int32_t order = openmpt_module_get_current_order(mod);
    if (order >= 0 && order < r->orders && r->orderStartMs[size_t(order)] < 0.0)
      r->orderStartMs[size_t(order)] = double(frames) * 1000.0 / o.rate;
    const size_t got = openmpt_module_read_interleaved_float_stereo(mod, o.rate, size_t(o.blockFrames), block.data());
    if (got == 0) break;
    double blockSq = 0.0;
    for (size_t i = 0; i < got * 2; ++i) {
      const double v = block[i];
      blockSq += v * v;
      peak = std::fmax(peak, std::fabs(v));
      sum[i & 1] += v;
    }
    sumSq += blockSq;
    // The squares cover both channels while the count is in frames, so an order's RMS needs twice
    // this count as divisor, as the whole-song figure below does.
    if (order >= 0 && order < r->orders) {
      r->orderSumSquares[size_t(order)] += blockSq;
      r->orderFrames[size_t(order)] += double(got);
    }
    ebur128_add_frames_float(meter, block.data(), got);
    // Only the first got frames are valid, as the last block may be short.
    if (o.keepAudio) r->audio.insert(r->audio.end(), block.begin(), block.begin() + long(got * 2));
    frames += got;
  }
  r->cpuSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r->renderedSeconds = double(frames) / o.rate;
  r->peak = peak;
  r->rms = frames ? std::sqrt(sumSq / double(frames * 2)) : 0.0;
  r->meanLeft = frames ? sum[0] / double(frames) : 0.0;
  r->meanRight = frames ? sum[1] / double(frames) : 0.0;
  for (unsigned ch = 0; ch < 2; ++ch) {
    double tp = 0.0;
    if (ebur128_true_peak(meter, ch, &tp) == EBUR128_SUCCESS) r->truePeak = std::fmax(r->truePeak, tp);
  }
  double lufs = 0.0;
  // An unavailable loudness reads as minus infinity, not as a loud 0 LUFS.
  r->loudnessLufs = ebur128_loudness_global(meter, &lufs) == EBUR128_SUCCESS ? lufs : -HUGE_VAL;
  ebur128_destroy(&meter);
  openmpt_module_ext_destroy(ext);
  return true;
}

bool RENDER_WriteWav(const std::string& path, const std::vector<float>& stereo, int rate) {
  const uint32_t dataBytes = uint32_t(stereo.size() * 4);
  std::vector<uint8_t> h;
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  // 36 is the rest of the header after this field: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // head of the data chunk. One second at 48000 Hz has 384000 data bytes, so this holds 384036.
  Put32(h, 36 + dataBytes);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(h, 16);
  Put16(h, 3);  // IEEE float
  Put16(h, 2);
  Put32(h, uint32_t(rate));
  Put32(h, uint32_t(rate) * 8);
  Put16(h, 8);
  Put16(h, 32);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  Put32(h, dataBytes);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
  ok = ok && std::fwrite(stereo.data(), 4, stereo.size(), f) == stereo.size();  // little-endian host
  return std::fclose(f) == 0 && ok;
}

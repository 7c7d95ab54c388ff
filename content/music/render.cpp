// libopenmpt rendering through its C API (and the "interactive" extension for muting).
#include "render.h"

#include <ebur128.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>

namespace {

// `user` is the string list handed over at creation, here &r->log. A null message still becomes an
// entry, an empty one, so the list's size counts every call.
void LogToList(const char* message, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(message ? message : "");
}

// Low byte first, and bits above 16 are dropped: 0x1234 is appended as 34 12.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
// The low half goes first, so all four bytes come out little-endian whatever the host is.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

}  // namespace

// Loads the module, then pulls it block by block until libopenmpt has no more frames, feeding
// totals, per-order sums and two loudness meters in the same pass. Each early return first
// releases what was created up to there. On failure *r may already hold log lines and counts, so
// only a true return makes it usable.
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
  openmpt_module* mod = openmpt_module_ext_get_module(ext);
  // What the loader noticed but did not log (a pattern or sample cut short) comes as metadata.
  if (const char* warnings = openmpt_module_get_metadata(mod, "warnings")) {
    // The text is added only if it differs from the last logged line, so one message is not listed
    // twice. An empty string must stay out, because the tool treats any entry in the log as
    // damage.
    if (*warnings && (r->log.empty() || r->log.back() != warnings)) r->log.push_back(warnings);
    openmpt_free_string(warnings);
  }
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
  // -1 marks an order that has not been current yet. A negative count gives empty lists, and the
  // two per-order sums below take their size from this one.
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
    // The indices are 0-based. The result of the call is ignored, so a channel that cannot be
    // muted does not stop the render.
    for (int ch : o.mute) interactive.set_channel_mute_status(ext, ch, 1);
  }

  ebur128_state* meter =
      ebur128_init(2, unsigned(o.rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_LRA);
  // The mono sum is metered as two equal channels, like the stereo mix. Material with left equal
  // to right therefore reads the same on both meters, and any difference comes from the downmix
  // alone.
  ebur128_state* monoMeter = ebur128_init(2, unsigned(o.rate), EBUR128_MODE_I);
  if (!meter || !monoMeter) {
    if (meter) ebur128_destroy(&meter);
    if (monoMeter) ebur128_destroy(&monoMeter);
    openmpt_module_ext_destroy(ext);
    *error = "libebur128 cannot start a loudness meter";
    return false;
  }
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<float> block(size_t(o.blockFrames) * 2), mono(block.size());
  size_t frames = 0;
  double sumSq = 0.0, peak = 0.0, sum[2] = {0.0, 0.0};
  for (;;) {
    // The order is asked for before the read, so a whole block counts for the order current at its
    // start. With 48 frames at 48000 Hz, an order first seen after 96 frames gets 2.0 ms, exact to
    // one block.
    const int32_t order = openmpt_module_get_current_order(mod);
    // Only a negative entry is filled, so an order that is played again keeps its first start
    // time.
    if (order >= 0 && order < r->orders && r->orderStartMs[size_t(order)] < 0.0)
      r->orderStartMs[size_t(order)] = double(frames) * 1000.0 / o.rate;
    const size_t got = openmpt_module_read_interleaved_float_stereo(mod, o.rate, size_t(o.blockFrames), block.data());
    if (got == 0) break;
    double blockSq = 0.0;
    for (size_t i = 0; i < got * 2; ++i) {
      const double v = block[i];
      blockSq += v * v;
      peak = std::fmax(peak, std::fabs(v));
      // Samples are interleaved: even indices are left, odd ones right.
      sum[i & 1] += v;
    }
    sumSq += blockSq;
    if (order >= 0 && order < r->orders) {
      r->orderSumSquares[size_t(order)] += blockSq;
      r->orderFrames[size_t(order)] += double(got);
    }
    ebur128_add_frames_float(meter, block.data(), got);
    // Half the sum of both sides: 1.0 and -1.0 cancel to 0, while equal sides keep their level.
    for (size_t i = 0; i < got; ++i) mono[2 * i] = mono[2 * i + 1] = 0.5f * (block[2 * i] + block[2 * i + 1]);
    ebur128_add_frames_float(monoMeter, mono.data(), got);
    // Only got * 2 floats are valid; the last block may be short and would otherwise add stale
    // samples from the read before.
    if (o.keepAudio) r->audio.insert(r->audio.end(), block.begin(), block.begin() + long(got * 2));
    frames += got;
  }
  r->cpuSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r->renderedSeconds = double(frames) / o.rate;
  r->peak = peak;
  // sumSq covers both channels, hence twice the frames; the means below are per channel and divide
  // by the frames alone.
  r->rms = frames ? std::sqrt(sumSq / double(frames * 2)) : 0.0;
  r->meanLeft = frames ? sum[0] / double(frames) : 0.0;
  r->meanRight = frames ? sum[1] / double(frames) : 0.0;
  for (unsigned ch = 0; ch < 2; ++ch) {
    double tp = 0.0;
    if (ebur128_true_peak(meter, ch, &tp) == EBUR128_SUCCESS) r->truePeak = std::fmax(r->truePeak, tp);
  }
  double lufs = 0.0;
  // Minus infinity stands for a loudness that could not be had; RENDER_Measure refuses such a
  // result by its finite check.
  r->loudnessLufs = ebur128_loudness_global(meter, &lufs) == EBUR128_SUCCESS ? lufs : -HUGE_VAL;
  double lra = 0.0;
  r->loudnessRange = ebur128_loudness_range(meter, &lra) == EBUR128_SUCCESS ? lra : 0.0;
  r->monoLufs = ebur128_loudness_global(monoMeter, &lufs) == EBUR128_SUCCESS ? lufs : -HUGE_VAL;
  ebur128_destroy(&meter);
  ebur128_destroy(&monoMeter);
  // `mod` belongs to `ext` and goes with it, so it is not destroyed separately.
  openmpt_module_ext_destroy(ext);
  return true;
}

namespace {

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Bit-reversal reordering: j counts up with its bits mirrored, the carry running downwards from
  // the top bit. For n = 8, i = 1, 2, 3 gives j = 4, 2, 6. The test i < j swaps each pair once;
  // without it the second visit would undo the first.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Butterflies join transforms of len / 2 into ones of len, with u stepping through the roots of
  // unity. The result is not scaled by n, which does no harm here since the spectrum is used only
  // in ratios.
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2.0 * M_PI / double(len);
    const std::complex<double> w(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> u(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> x = a[i + k], y = a[i + k + len / 2] * u;
        a[i + k] = x + y;
        a[i + k + len / 2] = x - y;
        u *= w;
      }
    }
  }
}

// The tiny term keeps the logarithm finite: zero energy gives -300 dB.
double Db10(double energy) { return 10.0 * std::log10(energy + 1e-30); }

}  // namespace

std::string RENDER_NoteName(int midi) {
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int m = midi < 0 ? 0 : midi;
  // MIDI 60 gives "C4" and 31 gives "G1". Negative numbers are clamped to 0, which reads "C-1".
  return std::string(kNames[m % 12]) + std::to_string(m / 12 - 1);
}

// Checks the audio, loudness and spans first, so the loops below can index without bounds tests.
// `rate` must be the one the audio was rendered at, since every time is turned into a frame index
// with it.
bool RENDER_Measure(const RENDER_Result& r, int rate, const std::vector<RENDER_Span>& drops, double orderMs,
                    RENDER_Figures* f, std::string* error) {
  *f = RENDER_Figures{};
  const size_t frames = r.audio.size() / 2;
  if (frames == 0) {
    *error = "the render kept no audio";
    return false;
  }
  // Silence has no loudness, stereo or mono: the figures would be infinities and their
  // differences not numbers.
  if (!std::isfinite(r.loudnessLufs) || !std::isfinite(r.monoLufs)) {
    *error = "the render is silent: it has no loudness to measure";
    return false;
  }
  auto frameAt = [&](double ms) { return size_t(std::llround(ms * rate / 1000.0)); };
  for (const RENDER_Span& s : drops)
    if (s.fromMs < 5000.0 || s.toMs <= s.fromMs || frameAt(s.toMs) > frames) {
      *error = "a drop lies outside the render or has no five seconds before it";
      return false;
    }
  const float* a = r.audio.data();
  // Mean square per sample over frames from..to, the end excluded. The small addend makes an empty
  // range 0 instead of a division by zero.
  auto energy = [&](size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = 2 * from; i < 2 * to; ++i) e += double(a[i]) * a[i];
    return e / double(2 * (to - from) + 1e-30);
  };

  // Drop against drop, order by order.
  if (drops.size() >= 2 && orderMs > 0.0) {
    const size_t orderFrames = frameAt(orderMs);
    // Counts the whole orders that fit the shorter drop; a remainder is not compared.
    const size_t n = orderFrames ? std::min(frameAt(drops[0].toMs) - frameAt(drops[0].fromMs),
                                            frameAt(drops[1].toMs) - frameAt(drops[1].fromMs)) / orderFrames
                                 : 0;
    f->dropResidualMinDb = HUGE_VAL;
    f->dropResidualMaxDb = -HUGE_VAL;
    for (size_t k = 0; k < n; ++k) {
      const size_t p = frameAt(drops[0].fromMs) + k * orderFrames, q = frameAt(drops[1].fromMs) + k * orderFrames;
      double diff = 0.0, ref = 0.0;
      for (size_t i = 0; i < 2 * orderFrames; ++i) {
        const double x = a[2 * p + i], y = a[2 * q + i];
        diff += (y - x) * (y - x);
        ref += x * x;
      }
      // Subtracting decibels gives the ratio diff / ref. A second drop that is the first one times
      // 1.1 leaves a hundredth of the energy, or -20 dB; an inverted copy gives about +6 dB.
      const double db = Db10(diff) - Db10(ref);
      f->dropResidualMinDb = std::fmin(f->dropResidualMinDb, db);
      f->dropResidualMaxDb = std::fmax(f->dropResidualMaxDb, db);
    }
    if (n == 0) f->dropResidualMinDb = f->dropResidualMaxDb = 0.0;
  }

  // Long-term spectrum of the mono sum: Hann windows of 2^16 frames, half overlapped.
  {
    // At 48000 Hz a bin is about 0.73 Hz wide. E1 and F1 lie some 2.4 Hz apart, so even the lowest
    // semitones get separate bins.
    const size_t size = 65536, hop = size / 2;
    std::vector<double> power(size / 2, 0.0), window(size);
    for (size_t i = 0; i < size; ++i) window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(size));
    std::vector<std::complex<double>> buf(size);
    // Only full windows count. A render shorter than 65536 frames adds none, leaving all bands
    // equal and the spread at 0.
    for (size_t start = 0; start + size <= frames; start += hop) {
      for (size_t i = 0; i < size; ++i)
        buf[i] = 0.5 * (double(a[2 * (start + i)]) + a[2 * (start + i) + 1]) * window[i];
      Fft(buf);
      for (size_t i = 0; i < size / 2; ++i) power[i] += std::norm(buf[i]);
    }
    const int lo = RENDER_Figures::kBassLowNote, hi = RENDER_Figures::kBassHighNote;
    std::vector<double> band(size_t(hi - lo + 1), 0.0);
    // Bin 0 is skipped: it is the constant part, and log2 of 0 Hz is infinite.
    for (size_t i = 1; i < size / 2; ++i) {
      const double hz = double(i) * rate / double(size);
      // Nearest semitone with 440 Hz as note 69: 49 Hz lies 38 semitones lower and lands on 31,
      // G1.
      const int note = int(std::lround(69.0 + 12.0 * std::log2(hz / 440.0)));
      if (note >= lo && note <= hi) band[size_t(note - lo)] += power[i];
    }
    size_t best = 0;
    for (size_t i = 1; i < band.size(); ++i)
      if (band[i] > band[best]) best = i;
    double rest = 0.0;
    for (size_t i = 0; i < band.size(); ++i)
      if (i != best) rest += band[i];
    rest /= double(band.size() - 1);
    f->bassSpreadDb = Db10(band[best]) - Db10(rest);
    f->bassStrongestNote = lo + int(best);
    for (double e : band) f->bassBandsDb.push_back(Db10(e) - Db10(band[best]));
  }

  for (const RENDER_Span& s : drops) {
    const size_t from = frameAt(s.fromMs), to = frameAt(s.toMs);
    double ll = 0.0, rr = 0.0, lr = 0.0;
    for (size_t i = from; i < to; ++i) {
      const double x = a[2 * i], y = a[2 * i + 1];
      ll += x * x;
      rr += y * y;
      lr += x * y;
    }
    // Both sides equal gives 1. If either side is silent the quotient would be undefined, so it
    // counts as mono.
    f->correlation.push_back(ll > 0.0 && rr > 0.0 ? lr / std::sqrt(ll * rr) : 1.0);
    // Cannot go below zero: spans starting before 5000 ms were refused above.
    const size_t before = frameAt(s.fromMs - 5000.0);
    f->contrastDb.push_back(Db10(energy(from, to)) - Db10(energy(before, from)));
  }
  f->monoLossDb = r.loudnessLufs - r.monoLufs;
  return true;
}

bool RENDER_WavHeader(size_t samples, int rate, std::vector<uint8_t>* h) {
  // The RIFF length field counts the data and the 36 bytes of header after it.
  if (samples > (0xFFFFFFFFu - 36u) / 4u) return false;
  const uint32_t dataBytes = uint32_t(samples * 4);
  h->clear();
  h->insert(h->end(), {'R', 'I', 'F', 'F'});
  // 36 is 4 bytes of "WAVE", 24 of the format chunk and 8 of the data chunk's header.
  Put32(*h, 36 + dataBytes);
  h->insert(h->end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(*h, 16);
  Put16(*h, 3);  // IEEE float
  Put16(*h, 2);
  Put32(*h, uint32_t(rate));
  // Bytes per second: two channels of 4 bytes make 8 per frame, so 48000 Hz gives 384000.
  Put32(*h, uint32_t(rate) * 8);
  Put16(*h, 8);
  Put16(*h, 32);
  h->insert(h->end(), {'d', 'a', 't', 'a'});
  Put32(*h, dataBytes);
  return true;
}

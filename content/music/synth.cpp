// The synthesiser. Building blocks: a seeded noise source, a state-variable filter (the
// trapezoidal form, stable under fast cutoff sweeps), band-limited saw and pulse oscillators
// (polyBLEP) for the one-shot sounds, and additive wavetables read at integer phase steps for
// the looped sounds, so that every voice completes a whole number of cycles per loop and the
// loop point is seamless.
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// xorshift32; Uniform() is in [-1, 1).
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed ? seed : 1u) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  double Uniform() { return double(Next()) / 2147483648.0 - 1.0; }
};

// Trapezoidal state-variable filter; Run() returns low, band and high outputs of one step.
struct Svf {
  double ic1 = 0.0, ic2 = 0.0;
  double low = 0.0, band = 0.0, high = 0.0;
  void Run(double x, double cutoffHz, double q) {
    const double fc = std::clamp(cutoffHz, 10.0, SYNTH_Rate * 0.45);
    const double g = std::tan(kPi * fc / SYNTH_Rate);
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
  }
};

// The polyBLEP correction for a discontinuity at phase 0 of a unit step.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

struct Osc {
  double phase = 0.0;  // 0..1
  double Saw(double hz) {
    const double dt = hz / SYNTH_Rate;
    const double v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
    phase += dt;
    phase -= std::floor(phase);
    return v;
  }
  double Pulse(double hz) {
    const double dt = hz / SYNTH_Rate;
    double t2 = phase + 0.5;
    t2 -= std::floor(t2);
    double v = phase < 0.5 ? 1.0 : -1.0;
    v += PolyBlep(phase, dt);
    v -= PolyBlep(t2, dt);
    phase += dt;
    phase -= std::floor(phase);
    return v;
  }
  double Sine(double hz) {
    const double v = std::sin(kTwoPi * phase);
    phase += hz / SYNTH_Rate;
    phase -= std::floor(phase);
    return v;
  }
};

size_t Samples(double seconds) { return size_t(seconds * SYNTH_Rate + 0.5); }

// Linear fade to zero over the last `seconds`, so one-shot sounds never end on a step.
void FadeTail(std::vector<float>& d, double seconds) {
  const size_t n = std::min(d.size(), Samples(seconds));
  for (size_t i = 0; i < n; ++i) d[d.size() - 1 - i] *= float(double(i) / double(n));
}

// 808-style metal: six detuned square waves whose products of edges sound like a cymbal.
double Metal(const double* phases, double t) {
  static const double kFreqs[6] = {317.0, 465.0, 571.0, 752.0, 884.0, 1081.0};
  double v = 0.0;
  for (int i = 0; i < 6; ++i) {
    const double p = kFreqs[i] * t + phases[i];
    v += (p - std::floor(p)) < 0.5 ? 1.0 : -1.0;
  }
  return v / 6.0;
}

// An additive table of one cycle: amp[h-1] is the amplitude of harmonic h; sine phases.
constexpr size_t kTable = 4096;
std::vector<double> HarmonicTable(const std::vector<double>& amp) {
  std::vector<double> t(kTable + 1, 0.0);
  for (size_t h = 1; h <= amp.size(); ++h) {
    if (amp[h - 1] == 0.0) continue;
    for (size_t i = 0; i < kTable; ++i)
      t[i] += amp[h - 1] * std::sin(kTwoPi * double(h) * double(i) / double(kTable));
  }
  t[kTable] = t[0];
  return t;
}

struct Voice {
  uint64_t cycles;  // whole cycles per loop
  double amp;
  uint64_t offset;  // start phase, in loop-length units
  const std::vector<double>* table;
};

// Sums voices over one loop of `length` samples. A voice of `cycles` cycles per loop sits at
// cycles * SYNTH_Rate / length Hz; its phase at sample n is (n * cycles + offset) mod length.
std::vector<float> LoopedVoices(const std::vector<Voice>& voices, uint64_t length) {
  std::vector<float> out(length, 0.0f);
  const double scale = double(kTable) / double(length);
  for (const Voice& v : voices) {
    uint64_t idx = v.offset % length;
    for (uint64_t n = 0; n < length; ++n) {
      const double pos = double(idx) * scale;
      const size_t i = size_t(pos);
      const double f = pos - double(i);
      out[n] += float(v.amp * ((*v.table)[i] * (1.0 - f) + (*v.table)[i + 1] * f));
      idx += v.cycles;
      if (idx >= length) idx %= length;
    }
  }
  return out;
}

// Saw harmonics 1/h up to maxHz, rolled off by a second-order low-pass at cutoffHz.
std::vector<double> SawAmps(double rootHz, double maxHz, double cutoffHz) {
  std::vector<double> a;
  for (int h = 1; h * rootHz <= maxHz; ++h) {
    const double r = h * rootHz / cutoffHz;
    a.push_back((1.0 / h) / std::sqrt(1.0 + r * r * r * r));
  }
  return a;
}

SYNTH_Sound Loop(std::vector<float> data, double rootHz) {
  SYNTH_Sound s;
  s.rootHz = rootHz;
  s.loop = true;
  s.loopBegin = 0;
  s.loopEnd = uint32_t(data.size());
  s.data = std::move(data);
  return s;
}

// A first-order high-pass at 20 Hz: what an envelope does to a waveform (a decaying sine's
// first half-cycle outweighs the rest, saws start at -1, tanh bends them further) leaves a
// slope of offset under a one-shot sound that would otherwise add up to a DC offset in the mix.
void BlockDc(std::vector<float>& d) {
  const double r = 1.0 - kTwoPi * 20.0 / SYNTH_Rate;
  double x1 = 0.0, y1 = 0.0;
  for (float& v : d) {
    const double y = double(v) - x1 + r * y1;
    x1 = double(v);
    y1 = y;
    v = float(y);
  }
}

SYNTH_Sound OneShot(std::vector<float> data, double rootHz, double fadeSeconds) {
  BlockDc(data);
  FadeTail(data, fadeSeconds);
  SYNTH_Sound s;
  s.rootHz = rootHz;
  s.data = std::move(data);
  return s;
}

}  // namespace

double SYNTH_NoteHz(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

std::vector<int16_t> SYNTH_ToPcm16(const std::vector<float>& data, double peak) {
  double maxAbs = 0.0;
  for (float x : data) maxAbs = std::max(maxAbs, double(std::fabs(x)));
  const double gain = maxAbs > 0.0 ? peak * 32767.0 / maxAbs : 0.0;
  std::vector<int16_t> out(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    const double v = std::clamp(std::round(double(data[i]) * gain), -32768.0, 32767.0);
    out[i] = int16_t(v);
  }
  return out;
}

SYNTH_Sound SYNTH_Kick() {
  std::vector<float> d(Samples(0.5));
  Noise noise(0x4B1C);
  Svf click;
  Osc body;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    // The pitch falls fast from a click to the 50 Hz body, which dies away quickly enough to
    // leave the low end to the bass line.
    const double hz = 50.0 + 120.0 * std::exp(-t / 0.025) + 500.0 * std::exp(-t / 0.004);
    const double amp = t < 0.006 ? 1.0 : std::exp(-(t - 0.006) / 0.09);
    double v = std::tanh(1.8 * body.Sine(hz) * amp) / std::tanh(1.8);
    click.Run(noise.Uniform(), 3500.0, 0.7);
    v += 0.25 * click.low * std::exp(-t / 0.002);
    d[n] = float(v);
  }
  return OneShot(std::move(d), 0.0, 0.02);
}

SYNTH_Sound SYNTH_Snare() {
  std::vector<float> d(Samples(0.4));
  Noise noise(0x5A4E);
  Svf band, hp;
  Osc a, b;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    const double bend = 1.0 + 0.4 * std::exp(-t / 0.01);
    double tone = 0.55 * a.Sine(185.0 * bend) * std::exp(-t / 0.05) +
                  0.3 * b.Sine(330.0 * bend) * std::exp(-t / 0.035);
    const double x = noise.Uniform();
    band.Run(x, 4200.0, 0.6);
    hp.Run(x, 1500.0, 0.7);
    const double rattle = 0.7 * band.band + 0.35 * hp.high;
    const double env = 0.9 * std::exp(-t / 0.08) + 0.12 * std::exp(-t / 0.22);
    d[n] = float(std::tanh(1.4 * (tone + rattle * env)));
  }
  return OneShot(std::move(d), 0.0, 0.03);
}

SYNTH_Sound SYNTH_Clap() {
  std::vector<float> d(Samples(0.45));
  Noise noise(0xC1A9);
  Svf band, air;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    // Three quick hand hits, then the body of the clap and a short room.
    double env = 0.0;
    for (double start : {0.0, 0.011, 0.022})
      if (t >= start) env += std::exp(-(t - start) / 0.0045);
    if (t >= 0.031) env += 1.2 * std::exp(-(t - 0.031) / 0.10);
    const double x = noise.Uniform();
    band.Run(x, 1250.0, 1.6);
    air.Run(x, 2600.0, 0.9);
    const double room = 0.25 * std::exp(-t / 0.28) * air.band;
    d[n] = float(env * band.band * 1.4 + room);
  }
  return OneShot(std::move(d), 0.0, 0.03);
}

namespace {
SYNTH_Sound Hat(double seconds, double decay, uint32_t seed) {
  std::vector<float> d(Samples(seconds));
  Noise noise(seed);
  Svf hpMetal, hpNoise, tone;
  double phases[6];
  for (double& p : phases) p = (noise.Uniform() + 1.0) * 0.5;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    hpMetal.Run(Metal(phases, t), 7000.0, 0.8);
    hpNoise.Run(noise.Uniform(), 8500.0, 0.7);
    tone.Run(0.6 * hpMetal.high + 0.5 * hpNoise.high, 11000.0, 0.6);
    const double env = std::exp(-t / decay) * std::min(1.0, t / 0.0008);
    d[n] = float(tone.low * env);
  }
  return OneShot(std::move(d), 0.0, std::min(0.02, seconds * 0.2));
}
}  // namespace

SYNTH_Sound SYNTH_HatClosed() { return Hat(0.12, 0.022, 0x4A7C); }
SYNTH_Sound SYNTH_HatOpen() { return Hat(0.6, 0.16, 0x09E4); }

SYNTH_Sound SYNTH_Shaker() {
  std::vector<float> d(Samples(0.12));
  Noise noise(0x5AA3);
  Svf f;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    f.Run(noise.Uniform(), 7500.0, 1.2);
    const double env = std::min(1.0, t / 0.006) * std::exp(-t / 0.028);
    d[n] = float(f.band * env);
  }
  return OneShot(std::move(d), 0.0, 0.02);
}

SYNTH_Sound SYNTH_Crash() {
  std::vector<float> d(Samples(2.5));
  Noise noise(0xC4A5);
  Svf hpA, hpB, shimmer;
  double phases[6];
  for (double& p : phases) p = (noise.Uniform() + 1.0) * 0.5;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    // A crash is the hat's metal at a lower, slowly wandering pitch with more noise.
    hpA.Run(Metal(phases, t * (1.37 + 0.02 * std::sin(t * 3.1))), 4200.0, 0.7);
    const double x = noise.Uniform();
    hpB.Run(x, 5200.0, 0.7);
    shimmer.Run(x, 9000.0, 2.0);
    const double env = std::min(1.0, t / 0.002) * (0.75 * std::exp(-t / 0.55) + 0.25 * std::exp(-t / 1.3));
    d[n] = float((0.5 * hpA.high + 0.6 * hpB.high + 0.3 * shimmer.band) * env);
  }
  return OneShot(std::move(d), 0.0, 0.2);
}

SYNTH_Sound SYNTH_BassPluck(int midiNote) {
  const double hz = SYNTH_NoteHz(midiNote);
  std::vector<float> d(Samples(0.55));
  Osc a, b, sub;
  b.phase = 0.37;
  Svf lp;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    const double saws = 0.5 * a.Saw(hz) + 0.5 * b.Saw(hz * 1.0045);
    lp.Run(saws, 160.0 + 2400.0 * std::exp(-t / 0.055), 1.5);
    const double amp = std::min(1.0, t / 0.002) * (0.7 * std::exp(-t / 0.22) + 0.3 * std::exp(-t / 0.6));
    const double v = lp.low + 0.55 * sub.Sine(hz);
    d[n] = float(std::tanh(1.3 * v * amp));
  }
  return OneShot(std::move(d), hz, 0.03);
}

SYNTH_Sound SYNTH_SubBass() {
  // A whole number of samples per cycle (802, about 54.99 Hz) makes the loop exact.
  const uint64_t period = 802, cycles = 8;
  const std::vector<double> table = HarmonicTable({1.0, 0.18, 0.05});
  std::vector<Voice> v = {{cycles, 1.0, 0, &table}};
  return Loop(LoopedVoices(v, period * cycles), SYNTH_Rate / double(period));
}

namespace {
// Loops are two seconds long, so every voice sits on a 0.5 Hz grid.
constexpr uint64_t kLoop = 88200;
constexpr double kGridHz = SYNTH_Rate / double(kLoop);

uint64_t Offset(Noise& noise) { return noise.Next() % kLoop; }
}  // namespace

SYNTH_Sound SYNTH_SuperSawPad() {
  const uint64_t root = 524;  // 262 Hz, a shade above C4; the sample rate of C-5 corrects it
  const double rootHz = double(root) * kGridHz;
  const std::vector<double> saw = HarmonicTable(SawAmps(rootHz, 9000.0, 2600.0));
  const std::vector<double> soft = HarmonicTable(SawAmps(rootHz / 2.0, 4000.0, 900.0));
  Noise noise(0x9AD);
  std::vector<Voice> v;
  const int detune[7] = {-5, -3, -1, 0, 1, 3, 5};
  for (int d : detune) v.push_back({uint64_t(int64_t(root) + d), d == 0 ? 1.0 : 0.8, Offset(noise), &saw});
  v.push_back({root / 2, 0.9, Offset(noise), &soft});  // an octave below, dark
  return Loop(LoopedVoices(v, kLoop), rootHz);
}

SYNTH_Sound SYNTH_SuperSawLead() {
  const uint64_t root = 1318;  // 659 Hz, E5
  const double rootHz = double(root) * kGridHz;
  const std::vector<double> saw = HarmonicTable(SawAmps(rootHz, 12000.0, 5500.0));
  std::vector<double> oddAmps;
  for (int h = 1; h * rootHz * 0.5 <= 8000.0; ++h) oddAmps.push_back(h % 2 ? 1.0 / h : 0.0);
  const std::vector<double> square = HarmonicTable(oddAmps);
  Noise noise(0x1EAD);
  std::vector<Voice> v;
  const int detune[5] = {-8, -3, 0, 3, 8};
  for (int d : detune) v.push_back({uint64_t(int64_t(root) + d), d == 0 ? 1.0 : 0.75, Offset(noise), &saw});
  v.push_back({root / 2, 0.55, Offset(noise), &square});
  return Loop(LoopedVoices(v, kLoop), rootHz);
}

SYNTH_Sound SYNTH_GlassPad() {
  const uint64_t root = 524;
  const double rootHz = double(root) * kGridHz;
  const std::vector<double> tri = HarmonicTable({1.0, 0.1, 1.0 / 9, 0.06, 1.0 / 25, 0.04, 1.0 / 49, 0.02});
  Noise noise(0x61A5);
  std::vector<Voice> v;
  for (int d : {-3, 0, 3}) v.push_back({uint64_t(int64_t(root) + d), 1.0, Offset(noise), &tri});
  v.push_back({root * 2 + 1, 0.25, Offset(noise), &tri});  // a faint octave shimmer
  return Loop(LoopedVoices(v, kLoop), rootHz);
}

SYNTH_Sound SYNTH_Pluck(int midiNote) {
  const double hz = SYNTH_NoteHz(midiNote);
  std::vector<float> d(Samples(0.7));
  Osc a, b;
  b.phase = 0.21;
  Svf lp;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    const double x = 0.6 * a.Saw(hz) + 0.4 * b.Pulse(hz * 1.006);
    lp.Run(x, 350.0 + 6500.0 * std::exp(-t / 0.08), 2.2);
    const double amp = std::min(1.0, t / 0.0015) * std::exp(-t / 0.2);
    d[n] = float(lp.low * amp);
  }
  return OneShot(std::move(d), hz, 0.05);
}

SYNTH_Sound SYNTH_Bell(int midiNote) {
  const double hz = SYNTH_NoteHz(midiNote);
  std::vector<float> d(Samples(2.6));
  // Partials of a struck glass bar, each with its own decay, plus an FM shimmer on the attack.
  struct Partial { double ratio, amp, decay; };
  const Partial partials[] = {{1.0, 1.0, 1.1}, {2.0, 0.25, 0.7}, {2.76, 0.45, 0.45},
                              {5.40, 0.22, 0.22}, {8.93, 0.1, 0.1}};
  Osc osc[5], carrier, mod;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    double v = 0.0;
    for (int i = 0; i < 5; ++i) v += partials[i].amp * std::exp(-t / partials[i].decay) * osc[i].Sine(hz * partials[i].ratio);
    const double index = 2.5 * std::exp(-t / 0.08);
    const double m = mod.Sine(hz * 3.5) * index;
    const double fm = std::sin(kTwoPi * carrier.phase + m) * 0.3 * std::exp(-t / 0.4);
    carrier.Sine(hz);
    d[n] = float((v + fm) * std::min(1.0, t / 0.001));
  }
  return OneShot(std::move(d), hz, 0.1);
}

SYNTH_Sound SYNTH_Riser(double seconds) {
  std::vector<float> d(Samples(seconds));
  Noise noise(0x415E);
  Svf band, lp;
  Osc saw;
  const double len = double(d.size());
  for (size_t n = 0; n < d.size(); ++n) {
    const double u = double(n) / len;  // 0..1 over the riser
    band.Run(noise.Uniform(), 250.0 * std::pow(40.0, u), 2.5);
    lp.Run(saw.Saw(110.0 * std::pow(8.0, u)), 600.0 + 6000.0 * u * u, 1.0);
    const double amp = 0.06 + 0.94 * u * u;
    d[n] = float(amp * (band.band * 1.5 + 0.35 * u * lp.low));
  }
  FadeTail(d, 0.02);
  SYNTH_Sound s;
  s.data = std::move(d);
  return s;
}

SYNTH_Sound SYNTH_DownSweep(double seconds) {
  std::vector<float> d(Samples(seconds));
  Noise noise(0xD05E);
  Svf band;
  Osc drop;
  const double len = double(d.size());
  for (size_t n = 0; n < d.size(); ++n) {
    const double u = double(n) / len;
    const double t = double(n) / SYNTH_Rate;
    band.Run(noise.Uniform(), 9000.0 * std::pow(0.02, u), 2.0);
    const double amp = std::min(1.0, t / 0.04) * std::exp(-t / (0.4 * seconds));
    d[n] = float(amp * (band.band * 1.6 + 0.25 * drop.Sine(500.0 * std::pow(0.08, u))));
  }
  return OneShot(std::move(d), 0.0, 0.1);
}

SYNTH_Sound SYNTH_Impact(double seconds) {
  std::vector<float> d(Samples(seconds));
  Noise noise(0x1A9C);
  Svf lp;
  Osc boom;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    const double hz = 32.0 + 40.0 * std::exp(-t / 0.25);
    lp.Run(noise.Uniform(), 2500.0 * std::exp(-t / 0.3) + 150.0, 0.8);
    const double v = boom.Sine(hz) * std::exp(-t / 0.7) + 0.6 * lp.low * std::exp(-t / 0.12);
    d[n] = float(std::tanh(1.5 * v));
  }
  return OneShot(std::move(d), 0.0, 0.1);
}

SYNTH_Sound SYNTH_Droplet() {
  std::vector<float> d(Samples(0.16));
  Osc drop, ring;
  for (size_t n = 0; n < d.size(); ++n) {
    const double t = double(n) / SYNTH_Rate;
    // The cavity a drop leaves closes quickly, so its pitch rises: 700 Hz to about 2.8 kHz.
    const double hz = 700.0 * std::exp(std::min(t, 0.03) / 0.0216);
    const double v = drop.Sine(hz) * std::exp(-t / 0.022) + 0.15 * ring.Sine(hz * 2.01) * std::exp(-t / 0.01);
    d[n] = float(v * std::min(1.0, t / 0.001));
  }
  return OneShot(std::move(d), 0.0, 0.02);
}

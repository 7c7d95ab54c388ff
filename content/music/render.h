// Renders a module with libopenmpt and measures it: the messages libopenmpt logged while
// loading, what it read (type, channels, orders, patterns), the levels of the mix and the
// moment each order began. Used by the dev tool prismar-music-render and by the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RENDER_Options {
  int rate = 48000;
  std::vector<int> mute;         // 0-based channels left out of the mix
  bool keepAudio = false;        // keep the interleaved stereo floats
  int blockFrames = 48;          // frames per read; order starts are seen at this resolution
};

struct RENDER_Result {
  std::vector<std::string> log;  // libopenmpt's messages while loading
  std::string type;              // "it" for an Impulse Tracker module
  int channels = 0, orders = 0, patterns = 0, samples = 0, instruments = 0;
  double durationSeconds = 0.0;  // libopenmpt's estimate of the song length
  double renderedSeconds = 0.0;  // what the render actually produced
  double peak = 0.0;             // largest absolute sample value of the mix (1.0 = 0 dBFS)
  double rms = 0.0;
  // Mastering measures (EBU R 128 through libebur128): the mean of each channel (the DC
  // offset, 1.0 = full scale), the true peak (4x oversampled, linear) and the integrated
  // loudness in LUFS.
  double meanLeft = 0.0, meanRight = 0.0;
  double truePeak = 0.0;
  double loudnessLufs = 0.0;
  double loudnessRange = 0.0;    // LRA in LU
  double monoLufs = 0.0;         // integrated loudness of the mono sum played on both channels
  double cpuSeconds = 0.0;       // wall time of the render
  std::vector<double> orderStartMs;  // first time each order was current, -1 if never
  std::vector<double> orderSumSquares;  // per order: the sum of squares of its samples (both channels)
  std::vector<double> orderFrames;      // per order: the stereo frames rendered while it was current
  std::vector<float> audio;      // interleaved stereo when keepAudio
};

// A span of the render, in milliseconds from its start.
struct RENDER_Span {
  double fromMs, toMs;
};

// What a listener hears in the arrangement, measured on a render kept with keepAudio.
struct RENDER_Figures {
  // Drop against drop: for each order of the second drop, the energy of its waveform minus
  // the same order of the first drop, relative to the first drop's energy (dB). The largest
  // value is the least similar pair, the smallest the most similar.
  double dropResidualMinDb = 0.0, dropResidualMaxDb = 0.0;
  // The long-term spectrum of the mono sum, in semitone bands from E1 to B2: how far the
  // strongest band stands above the mean of the others (dB), and which note it is (MIDI).
  double bassSpreadDb = 0.0;
  int bassStrongestNote = 0;
  std::vector<double> bassBandsDb;  // E1 .. B2, relative to the strongest
  static constexpr int kBassLowNote = 28, kBassHighNote = 47;
  // Left/right correlation over each drop (1 = mono, 0 = unrelated, -1 = opposed).
  std::vector<double> correlation;
  // Stereo loudness minus the loudness of the mono sum (LU; positive = lost in mono).
  double monoLossDb = 0.0;
  // Each drop's RMS minus the RMS of the five seconds before it (dB).
  std::vector<double> contrastDb;
};

// Measures the figures. `drops` are the drops in order; the residual compares the first two
// in steps of `orderMs` (they must be equally long). False with a message when the render was
// not kept, is silent or a span lies outside it.
bool RENDER_Measure(const RENDER_Result& result, int rate, const std::vector<RENDER_Span>& drops, double orderMs,
                    RENDER_Figures* figures, std::string* error);

// The name of a MIDI note ("G1").
std::string RENDER_NoteName(int midi);

bool RENDER_Module(const std::vector<uint8_t>& bytes, const RENDER_Options& options, RENDER_Result* result,
                   std::string* error);

// The 44-byte header of a 32-bit float stereo WAV file holding `samples` floats (interleaved,
// little-endian). False when they would not fit the format's 4 GB.
bool RENDER_WavHeader(size_t samples, int rate, std::vector<uint8_t>* header);

// Small Impulse Tracker modules and WAV files written by the tests themselves: a header, the
// order list, one synthesised 16-bit sample and packed patterns, in sample mode (no
// instruments).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ittest {

struct Note {
  int row;
  int channel;      // 0-based
  int note;         // 0..119 (C-5 = 60), -1 for none
  int sample = 1;   // 1-based
  int volume = 64;  // volume column, -1 for none
  int command = 0;  // effect letter number (1 = A), 0 for none
  int param = 0;
};

struct Pattern {
  int rows = 32;
  std::vector<Note> notes;
};

struct Song {
  int speed = 3;    // ticks per row
  int tempo = 150;  // BPM: a tick lasts 2.5 / tempo seconds
  int channels = 1;
  std::vector<uint8_t> orders;  // pattern numbers; the final 255 is added
  std::vector<Pattern> patterns;
  int sampleLength = 1024;  // 16-bit frames of a looped sine, 64 frames a cycle
};

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline std::vector<uint8_t> PackPattern(const Pattern& p) {
  std::vector<uint8_t> packed;
  for (int row = 0; row < p.rows; ++row) {
    for (const Note& n : p.notes) {
      if (n.row != row) continue;
      uint8_t mask = 0;
      if (n.note >= 0) mask |= 1 | 2;
      if (n.volume >= 0) mask |= 4;
      if (n.command > 0) mask |= 8;
      packed.push_back(uint8_t((n.channel + 1) | 0x80));
      packed.push_back(mask);
      if (mask & 1) packed.push_back(uint8_t(n.note));
      if (mask & 2) packed.push_back(uint8_t(n.sample));
      if (mask & 4) packed.push_back(uint8_t(n.volume));
      if (mask & 8) {
        packed.push_back(uint8_t(n.command));
        packed.push_back(uint8_t(n.param));
      }
    }
    packed.push_back(0);  // end of row
  }
  return packed;
}

inline std::vector<uint8_t> BuildIt(const Song& s) {
  const size_t ordNum = s.orders.size() + 1;
  const size_t patNum = s.patterns.size();
  const size_t smpPtr = 0xC0 + ordNum;
  const size_t patPtr = smpPtr + 4;
  const size_t smpHeader = patPtr + 4 * patNum;
  const size_t smpData = smpHeader + 0x50;
  std::vector<uint8_t> b(smpData + size_t(s.sampleLength) * 2, 0);

  memcpy(&b[0], "IMPM", 4);
  memcpy(&b[4], "prismar test", 12);
  b[0x1E] = 4;
  b[0x1F] = 16;
  Put16(b, 0x20, uint32_t(ordNum));
  Put16(b, 0x22, 0);
  Put16(b, 0x24, 1);
  Put16(b, 0x26, uint32_t(patNum));
  Put16(b, 0x28, 0x0214);
  Put16(b, 0x2A, 0x0214);
  Put16(b, 0x2C, 1 | 8);  // stereo, linear slides
  b[0x30] = 128;
  b[0x31] = 48;
  b[0x32] = uint8_t(s.speed);
  b[0x33] = uint8_t(s.tempo);
  b[0x34] = 128;
  for (int c = 0; c < 64; ++c) {
    b[0x40 + size_t(c)] = uint8_t(c < s.channels ? 32 : 32 + 128);
    b[0x80 + size_t(c)] = 64;
  }
  for (size_t i = 0; i < s.orders.size(); ++i) b[0xC0 + i] = s.orders[i];
  b[0xC0 + s.orders.size()] = 255;
  Put32(b, smpPtr, uint32_t(smpHeader));

  // The sample: a looped sine at three quarters of full scale.
  uint8_t* h = &b[smpHeader];
  memcpy(h, "IMPS", 4);
  memcpy(h + 4, "sine.raw", 8);
  h[0x11] = 64;
  h[0x12] = 1 | 2 | 16;  // data present, 16-bit, looped
  h[0x13] = 64;
  memcpy(h + 0x14, "sine", 4);
  h[0x2E] = 1;  // signed
  h[0x2F] = 32;
  Put32(b, smpHeader + 0x30, uint32_t(s.sampleLength));
  Put32(b, smpHeader + 0x34, 0);
  Put32(b, smpHeader + 0x38, uint32_t(s.sampleLength));
  Put32(b, smpHeader + 0x3C, 28160);  // C-5 plays 440 cycles a second
  Put32(b, smpHeader + 0x48, uint32_t(smpData));
  for (int i = 0; i < s.sampleLength; ++i) {
    int16_t v = int16_t(lrint(24000.0 * sin(2.0 * 3.14159265358979 * i / 64.0)));
    Put16(b, smpData + size_t(i) * 2, uint16_t(v));
  }

  for (size_t p = 0; p < patNum; ++p) {
    std::vector<uint8_t> packed = PackPattern(s.patterns[p]);
    size_t at = b.size();
    Put32(b, patPtr + 4 * p, uint32_t(at));
    b.resize(at + 8 + packed.size(), 0);
    Put16(b, at, uint32_t(packed.size()));
    Put16(b, at + 2, uint32_t(s.patterns[p].rows));
    memcpy(&b[at + 8], packed.data(), packed.size());
  }
  return b;
}

// Two orders of 32-row patterns at 50 ms a row (speed 3, tempo 150): 3.2 s of music, a
// note every 8 rows.
inline Song TwoOrderSong() {
  Song s;
  s.orders = {0, 1};
  s.patterns.resize(2);
  for (int p = 0; p < 2; ++p)
    for (int row = 0; row < 32; row += 8) s.patterns[size_t(p)].notes.push_back({row, 0, 60 + p * 7 + row / 8});
  return s;
}

// A longer song for the benchmarks: channels voices playing a note every other row, 64-row
// patterns at 120 ms a row (speed 6, tempo 125), orders patterns long.
inline Song LongSong(int orders, int channels) {
  Song s;
  s.speed = 6;
  s.tempo = 125;
  s.channels = channels;
  s.patterns.resize(4);
  for (int p = 0; p < 4; ++p) {
    s.patterns[size_t(p)].rows = 64;
    for (int row = 0; row < 64; row += 2)
      for (int c = 0; c < channels; ++c)
        s.patterns[size_t(p)].notes.push_back({row, c, 48 + (row * 5 + c * 7 + p * 3) % 24, 1, 40});
  }
  for (int o = 0; o < orders; ++o) s.orders.push_back(uint8_t(o % 4));
  return s;
}

// A PCM WAV file: 16-bit, channels interleaved, the given samples.
inline std::vector<uint8_t> BuildWav(int rate, int channels, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> b(44 + samples.size() * 2, 0);
  uint32_t data = uint32_t(samples.size() * 2);
  memcpy(&b[0], "RIFF", 4);
  Put32(b, 4, 36 + data);
  memcpy(&b[8], "WAVEfmt ", 8);
  Put32(b, 16, 16);
  Put16(b, 20, 1);
  Put16(b, 22, uint32_t(channels));
  Put32(b, 24, uint32_t(rate));
  Put32(b, 28, uint32_t(rate * channels * 2));
  Put16(b, 32, uint32_t(channels * 2));
  Put16(b, 34, 16);
  memcpy(&b[36], "data", 4);
  Put32(b, 40, data);
  for (size_t i = 0; i < samples.size(); ++i) Put16(b, 44 + i * 2, uint16_t(samples[i]));
  return b;
}

}  // namespace ittest

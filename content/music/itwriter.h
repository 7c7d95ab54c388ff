// Impulse Tracker module writer: header, order list, optional instruments, 16-bit samples and
// packed patterns, written into a memory buffer. Nothing here knows about the show's music; the
// composer fills an ITW_Module and hands it over.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Note values of a cell: 0..119 are C-0 .. B-9 (C-5 = 60), plus these specials.
enum : int16_t {
  ITW_NoNote = -1,
  ITW_NoteFade = 246,
  ITW_NoteCut = 254,
  ITW_NoteOff = 255,
};

// Effect commands, numbered as the format does (A = 1).
enum : uint8_t {
  ITW_FxSpeed = 1, ITW_FxJump, ITW_FxBreak, ITW_FxVolSlide, ITW_FxPitchDown, ITW_FxPitchUp,
  ITW_FxTonePorta, ITW_FxVibrato, ITW_FxTremor, ITW_FxArpeggio, ITW_FxVibVol, ITW_FxPortaVol,
  ITW_FxChanVol, ITW_FxChanVolSlide, ITW_FxOffset, ITW_FxPanSlide, ITW_FxRetrig, ITW_FxTremolo,
  ITW_FxSpecial, ITW_FxTempo, ITW_FxFineVibrato, ITW_FxGlobalVol, ITW_FxGlobalVolSlide,
  ITW_FxPan, ITW_FxPanbrello, ITW_FxMidi,
};

struct ITW_Cell {
  int16_t note = ITW_NoNote;  // 0..119, ITW_NoteFade/Cut/Off, or ITW_NoNote
  uint8_t instrument = 0;     // 1-based instrument (or sample, in sample mode); 0 = none
  int16_t volume = -1;        // volume column 0..212; -1 = none
  uint8_t command = 0;        // ITW_Fx*, 0 = none
  uint8_t param = 0;

  bool Empty() const { return note == ITW_NoNote && instrument == 0 && volume < 0 && command == 0; }
};

struct ITW_Pattern {
  int rows = 64;                 // 32..200
  std::vector<ITW_Cell> cells;   // rows x module channel count, row-major
};

struct ITW_Sample {
  std::string name;              // up to 25 characters
  std::string fileName;          // DOS name, up to 12 characters
  std::vector<int16_t> data;     // mono 16-bit PCM
  uint32_t c5Speed = 44100;      // playback rate of note C-5
  uint8_t globalVolume = 64;     // 0..64
  uint8_t defaultVolume = 64;    // 0..64
  int defaultPan = -1;           // 0..64, or -1 for none
  bool loop = false;
  bool pingPong = false;
  uint32_t loopBegin = 0;
  uint32_t loopEnd = 0;          // one past the last looped sample
  uint8_t vibratoSpeed = 0, vibratoDepth = 0, vibratoRate = 0, vibratoType = 0;
};

struct ITW_EnvelopeNode {
  uint16_t tick;                 // 0..9999, increasing
  int8_t value;                  // volume 0..64, pan and pitch -32..32
};

struct ITW_Envelope {
  bool enabled = false;
  bool filter = false;           // pitch envelope only: drive the filter cutoff instead
  std::vector<ITW_EnvelopeNode> nodes;  // up to 25
  int loopBegin = -1, loopEnd = -1;     // node indices, -1 = no loop
  int sustainBegin = -1, sustainEnd = -1;
};

struct ITW_Instrument {
  std::string name;              // up to 25 characters
  std::string fileName;          // up to 12 characters
  uint8_t newNoteAction = 0;     // 0 cut, 1 continue, 2 note off, 3 note fade
  uint8_t duplicateCheckType = 0;
  uint8_t duplicateCheckAction = 0;
  uint16_t fadeOut = 0;          // 0..256
  uint8_t globalVolume = 128;    // 0..128
  int defaultPan = -1;           // 0..64 or -1
  int filterCutoff = -1;         // 0..127 or -1 (not set)
  int filterResonance = -1;      // 0..127 or -1
  uint8_t sampleForNote[120] = {};  // 1-based sample per note; 0 = none
  ITW_Envelope volume, panning, pitch;

  void MapAllNotes(uint8_t sample) {
    for (uint8_t& s : sampleForNote) s = sample;
  }
};

struct ITW_Module {
  std::string name;              // up to 25 characters
  int channels = 4;              // 1..64; later channels are written disabled
  uint8_t initialSpeed = 6;      // ticks per row, 1..255
  uint8_t initialTempo = 125;    // BPM, 32..255
  uint8_t globalVolume = 128;    // 0..128
  uint8_t mixVolume = 48;        // 0..128
  uint8_t separation = 128;      // 0..128
  bool linearSlides = true;
  uint8_t channelPan[64];        // 0..64 (32 = centre)
  uint8_t channelVolume[64];     // 0..64
  std::vector<uint8_t> orders;   // pattern numbers or 254 (skip); the final 255 is added
  std::vector<ITW_Instrument> instruments;  // empty = sample mode
  std::vector<ITW_Sample> samples;
  std::vector<ITW_Pattern> patterns;
  std::string message;           // song message, optional; lines end with '\r'

  ITW_Module() {
    for (int i = 0; i < 64; ++i) {
      channelPan[i] = 32;
      channelVolume[i] = 64;
    }
  }
  ITW_Cell& At(int pattern, int row, int channel) {
    return patterns[pattern].cells[size_t(row) * size_t(channels) + size_t(channel)];
  }
};

// Creates a pattern of the given length with every cell empty for a module of `channels`.
ITW_Pattern ITW_NewPattern(int rows, int channels);

// Packs one pattern's rows the way the format stores them. Returns false (with a message in
// *error) on a value the format cannot hold.
bool ITW_PackPattern(const ITW_Pattern& pattern, int channels, std::vector<uint8_t>* out,
                     std::string* error);

// Writes the whole module. Every field is checked first; on failure *out is left empty and
// *error says which value is wrong.
bool ITW_Write(const ITW_Module& module, std::vector<uint8_t>* out, std::string* error);

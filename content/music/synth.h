// Sample synthesis for the show's module: drums, basses, pads, lead, plucks, bells and effects,
// all made from oscillators, noise and filters in this file. Every generator is deterministic:
// the noise comes from a seeded xorshift generator and no state outlives a call.
#pragma once
#include <cstdint>
#include <vector>

constexpr double SYNTH_Rate = 44100.0;

// One synthesised sound at SYNTH_Rate. rootHz is the pitch the sound was made at (0 for
// unpitched sounds); a looped sound repeats data[loopBegin, loopEnd) seamlessly.
struct SYNTH_Sound {
  std::vector<float> data;
  double rootHz = 0.0;
  bool loop = false;
  uint32_t loopBegin = 0, loopEnd = 0;
};

// Drums.
SYNTH_Sound SYNTH_Kick();
SYNTH_Sound SYNTH_Snare();
SYNTH_Sound SYNTH_Clap();
SYNTH_Sound SYNTH_HatClosed();
SYNTH_Sound SYNTH_HatOpen();
SYNTH_Sound SYNTH_Shaker();
SYNTH_Sound SYNTH_Crash();

// Pitched sounds; the note each is made at is given in MIDI numbers (60 = middle C).
SYNTH_Sound SYNTH_BassPluck(int midiNote);   // filtered detuned saws with a decay
SYNTH_Sound SYNTH_SubBass();                 // looped sine with a touch of octave, near A1
SYNTH_Sound SYNTH_SuperSawPad();             // looped 7-voice saw chorus, near C4
SYNTH_Sound SYNTH_SuperSawLead();            // looped 5-voice saw chorus with a sub square, near E5
SYNTH_Sound SYNTH_GlassPad();                // looped soft triangle chorus, near C4
SYNTH_Sound SYNTH_Pluck(int midiNote);       // decaying saw/pulse through a closing filter
SYNTH_Sound SYNTH_Bell(int midiNote);        // inharmonic glass bell

// Effects.
SYNTH_Sound SYNTH_Riser(double seconds);     // noise and saw sweeping up, growing louder
SYNTH_Sound SYNTH_DownSweep(double seconds); // noise sweeping down, fading
SYNTH_Sound SYNTH_Impact(double seconds);    // low boom with a noise burst
SYNTH_Sound SYNTH_Droplet();                 // a water drop: a sine that rises fast and dies

// Frequency of a MIDI note (A4 = 69 = 440 Hz).
double SYNTH_NoteHz(double midiNote);

// Converts to 16-bit with the peak scaled to `peak` (0..1 of full scale), rounding to nearest.
std::vector<int16_t> SYNTH_ToPcm16(const std::vector<float>& data, double peak);

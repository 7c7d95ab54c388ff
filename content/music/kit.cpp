// The instrument kit. Each sample is normalised to the same peak; the balance of the mix lives
// in the instruments' global volumes here and in the note volumes of the score.
#include "kit.h"

#include <cmath>

#include "synth.h"

namespace {

constexpr double kMiddleC = 261.6255653005986;  // MIDI 60, which the format calls C-5

struct Spec {
  const char* name;
  const char* fileName;
  SYNTH_Sound (*make)();
  uint8_t newNoteAction;  // 0 cut, 1 continue, 2 note off, 3 note fade
  uint8_t globalVolume;   // 0..128
  uint16_t fadeOut;
  int resonance;          // -1 = none
  // Volume envelope as (tick, value) pairs; sustain node index or -1.
  std::vector<ITW_EnvelopeNode> envelope;
  int sustain;
};

SYNTH_Sound Bass() { return SYNTH_BassPluck(33); }
SYNTH_Sound Pluck() { return SYNTH_Pluck(72); }
SYNTH_Sound Bell() { return SYNTH_Bell(81); }
// One pattern (64 rows of 120 ms) long, so a riser started on a pattern's first row ends
// on the next pattern's first row; an octave up it lasts half a pattern.
SYNTH_Sound Riser() { return SYNTH_Riser(7.68); }
SYNTH_Sound DownSweep() { return SYNTH_DownSweep(2.5); }
SYNTH_Sound Impact() { return SYNTH_Impact(2.5); }

// Index = KIT_Instrument - 1.
const Spec kSpecs[] = {
    {"Kick", "KICK.WAV", SYNTH_Kick, 0, 104, 0, -1, {}, -1},
    {"Snare", "SNARE.WAV", SYNTH_Snare, 0, 100, 0, -1, {}, -1},
    {"Clap", "CLAP.WAV", SYNTH_Clap, 0, 128, 0, -1, {}, -1},
    {"Closed hat", "HATC.WAV", SYNTH_HatClosed, 0, 110, 0, -1, {}, -1},
    {"Open hat", "HATO.WAV", SYNTH_HatOpen, 0, 110, 0, -1, {}, -1},
    {"Shaker", "SHAKER.WAV", SYNTH_Shaker, 0, 80, 0, -1, {}, -1},
    {"Crash", "CRASH.WAV", SYNTH_Crash, 1, 80, 0, -1, {}, -1},
    {"Bass", "BASS.WAV", Bass, 0, 110, 0, -1, {}, -1},
    {"Sub bass", "SUB.WAV", SYNTH_SubBass, 2, 40, 64, -1, {{0, 0}, {3, 64}, {20, 0}}, 1},
    {"Supersaw pad", "PAD.WAV", SYNTH_SuperSawPad, 2, 64, 32, -1,
     {{0, 0}, {12, 64}, {40, 54}, {90, 0}}, 2},
    {"Supersaw lead", "LEAD.WAV", SYNTH_SuperSawLead, 2, 128, 128, -1,
     {{0, 0}, {1, 64}, {12, 50}, {22, 0}}, 2},
    {"Glass pad", "GLASS.WAV", SYNTH_GlassPad, 2, 64, 32, -1, {{0, 0}, {25, 64}, {100, 0}}, 1},
    {"Crystal pluck", "PLUCK.WAV", Pluck, 1, 72, 0, 40, {}, -1},
    {"Glass bell", "BELL.WAV", Bell, 1, 64, 0, -1, {}, -1},
    {"Riser", "RISER.WAV", Riser, 1, 64, 0, -1, {}, -1},
    {"Down sweep", "SWEEP.WAV", DownSweep, 1, 64, 0, -1, {}, -1},
    {"Impact", "IMPACT.WAV", Impact, 1, 80, 0, -1, {}, -1},
    {"Water drop", "DROP.WAV", SYNTH_Droplet, 1, 64, 0, -1, {}, -1},
};
static_assert(sizeof kSpecs / sizeof kSpecs[0] == KIT_Count, "one spec per instrument");

}  // namespace

void KIT_Add(ITW_Module* module) {
  for (const Spec& spec : kSpecs) {
    const SYNTH_Sound sound = spec.make();
    ITW_Sample s;
    s.name = spec.name;
    s.fileName = spec.fileName;
    s.data = SYNTH_ToPcm16(sound.data, 0.98);
    // Pitched sounds: the rate at which the sound's own pitch becomes middle C.
    s.c5Speed = sound.rootHz > 0.0 ? uint32_t(std::lround(SYNTH_Rate * kMiddleC / sound.rootHz))
                                   : uint32_t(SYNTH_Rate);
    s.loop = sound.loop;
    s.loopBegin = sound.loopBegin;
    s.loopEnd = sound.loopEnd;
    module->samples.push_back(std::move(s));

    ITW_Instrument ins;
    ins.name = spec.name;
    ins.fileName = spec.fileName;
    ins.newNoteAction = spec.newNoteAction;
    ins.globalVolume = spec.globalVolume;
    ins.fadeOut = spec.fadeOut;
    ins.filterResonance = spec.resonance;
    ins.MapAllNotes(uint8_t(module->samples.size()));
    if (!spec.envelope.empty()) {
      ins.volume.enabled = true;
      ins.volume.nodes = spec.envelope;
      ins.volume.sustainBegin = ins.volume.sustainEnd = spec.sustain;
    }
    module->instruments.push_back(std::move(ins));
  }
}

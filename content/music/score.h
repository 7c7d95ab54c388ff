// The score's vocabulary: chords, progressions, melodies and the layers (drums, bass, pads,
// arpeggios, lead, bells, effects) that the arrangement stacks into 64-row patterns of 4 bars.
#pragma once
#include <string>
#include <vector>

#include "itwriter.h"

constexpr int SCORE_Rows = 64;      // rows per pattern
constexpr int SCORE_BarRows = 16;   // rows per bar (4 beats of 4 rows)
constexpr int SCORE_Bars = SCORE_Rows / SCORE_BarRows;

// Channels of the module.
enum SCORE_Channel {
  SCORE_ChKick, SCORE_ChClap, SCORE_ChHat, SCORE_ChShaker, SCORE_ChBass,
  SCORE_ChPad0, SCORE_ChPad1, SCORE_ChPad2, SCORE_ChArp, SCORE_ChLead, SCORE_ChEcho,
  SCORE_ChBell, SCORE_ChFx, SCORE_ChCrash, SCORE_ChArpEcho, SCORE_ChSnare, SCORE_ChCounter,
  SCORE_Channels
};

// The crash channel's place in the field (0..64); the water drops on the same channel play
// in surround and a crash takes the channel back to this place.
constexpr int SCORE_CrashPan = 42;

// A chord: the bass root and a three-note pad voicing, in MIDI numbers.
struct SCORE_Chord {
  int root;
  int voice[3];
};

// One chord per bar.
struct SCORE_Progression {
  SCORE_Chord bar[SCORE_Bars];
};

// A melody of four bars, each written as "NOTE:ROWS ..." with notes such as "G#5" (MIDI
// octaves, A4 = 440 Hz) and "-" for a rest; each bar's lengths add up to 16 rows.
struct SCORE_Melody {
  const char* bar[SCORE_Bars];
};

extern const SCORE_Progression SCORE_Main;      // Am F C G
extern const SCORE_Progression SCORE_Answer;    // Am F G E
extern const SCORE_Progression SCORE_Drift;     // F G Em Am
extern const SCORE_Progression SCORE_Longing;   // Dm F E E
extern const SCORE_Progression SCORE_Home;      // Am held
extern const SCORE_Progression SCORE_Lift;      // Am F G F#: the second build turns towards B minor
extern const SCORE_Progression SCORE_Return;    // Bm G A E: the second drop's last order turns home
extern const SCORE_Melody SCORE_HookA, SCORE_HookB, SCORE_HookC, SCORE_HookD;
extern const SCORE_Melody SCORE_BellDrift, SCORE_BellLonging;
// The answer ending on F# (the second build) and the last run ending on E (back to A minor).
extern const SCORE_Melody SCORE_HookLift, SCORE_HookHome;
// The second drop's counter-melodies under the hook, over Main and Answer a tone up.
extern const SCORE_Melody SCORE_CounterA, SCORE_CounterB, SCORE_CounterC, SCORE_CounterD, SCORE_CounterHome;

// The progression moved by `semitones` (roots and voices).
SCORE_Progression SCORE_Transpose(const SCORE_Progression& prog, int semitones);

// A pattern under construction. Layers write into cells and leave cells they do not touch.
class SCORE_Pattern {
 public:
  SCORE_Pattern() : p_(ITW_NewPattern(SCORE_Rows, SCORE_Channels)) {}
  ITW_Cell& At(int row, int ch) { return p_.cells[size_t(row) * SCORE_Channels + size_t(ch)]; }
  void Note(int row, int ch, int note, int instrument, int volume);
  void Volume(int row, int ch, int volume);
  void Effect(int row, int ch, int command, int param);
  const ITW_Pattern& Data() const { return p_; }

 private:
  ITW_Pattern p_;
};

// Drums. Rows are pattern rows; [from, to) limits a layer to part of the pattern.
// The kick plays at `note` (60 = as sampled; higher is tighter and shorter).
void SCORE_Kick(SCORE_Pattern& p, int volume, int from = 0, int to = SCORE_Rows, int note = 60);
void SCORE_Clap(SCORE_Pattern& p, int volume, int from = 0, int to = SCORE_Rows);
void SCORE_SnareBackbeat(SCORE_Pattern& p, int volume);
void SCORE_HatsOffbeat(SCORE_Pattern& p, int volume, int from = 0, int to = SCORE_Rows);
void SCORE_HatsDrive(SCORE_Pattern& p, int volume, int from = 0, int to = SCORE_Rows);
void SCORE_Shaker(SCORE_Pattern& p, int volume, int from = 0, int to = SCORE_Rows);
// A snare roll from `from` to `to` with `step` rows between hits (0 = 32nds through the
// retrigger effect), its volume rising from v0 to v1.
void SCORE_SnareRoll(SCORE_Pattern& p, int from, int to, int step, int v0, int v1);
void SCORE_Crash(SCORE_Pattern& p, int row, int volume);
// The second drop's hats: 16ths with the open hat on the off-beat and a pair of open hats
// closing every second bar, swinging across the field with the panbrello.
void SCORE_HatsGallop(SCORE_Pattern& p, int volume);
// Claps on the back beat with a pick-up clap before every second bar's first beat.
void SCORE_ClapFlam(SCORE_Pattern& p, int volume);

// Bass: "offbeat" plays the root on every off-beat 8th, "rolling" on the three 16ths after
// each beat, jumping an octave on the second and fourth beats and leading into the next
// chord's root on the bar's last 16th; "gallop" (the second drop) climbs root, octave,
// fifth. The kick's rows cut the bass so the two never overlap.
void SCORE_BassOffbeat(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, int to = SCORE_Rows);
void SCORE_BassRolling(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, int to = SCORE_Rows);
void SCORE_BassGallop(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, int to = SCORE_Rows);
void SCORE_SubBass(const SCORE_Progression& prog, SCORE_Pattern& p, int volume);

// Pads: one voice per channel; common tones are held. `pump` ducks the pads on every beat
// and lets them swell back, the side-chained sound of the drops. `fadeIn` starts them quiet
// and raises the volume one step per row.
void SCORE_Pads(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, bool pump, bool fadeIn = false);
// A filter sweep on the pads, cutoff from z0 to z1 (0..127) across the pattern.
void SCORE_PadSweep(SCORE_Pattern& p, int z0, int z1);
void SCORE_GlassTop(const SCORE_Progression& prog, SCORE_Pattern& p, int volume);

// Arpeggio of 16ths over the chords (shape 0 or 1), echoed three rows later on its own
// channel; the filter cutoff moves from z0 to z1 across the pattern (z0 < 0: no filter).
void SCORE_Arp(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, int shape, int z0, int z1);

// Lead and its echo (three rows later, softer, panned away).
void SCORE_Lead(const SCORE_Melody& m, SCORE_Pattern& p, int volume, int transpose = 0);
// A counter-melody on the crystal pluck, on a channel of its own.
void SCORE_Counter(const SCORE_Melody& m, SCORE_Pattern& p, int volume);
// The same melody struck on the glass bell.
void SCORE_Bell(const SCORE_Melody& m, SCORE_Pattern& p, int volume, int transpose = 0, int bars = SCORE_Bars);
// Sparse high bell notes on chord tones.
void SCORE_Sparkle(const SCORE_Progression& prog, SCORE_Pattern& p, int volume);

// Effects on the effects channel. A riser started with octave 0 lasts 64 rows, octave 1 32.
void SCORE_Riser(SCORE_Pattern& p, int row, int octave, int volume);
void SCORE_DownSweep(SCORE_Pattern& p, int row, int volume);
// The effects channel circles the stereo field from `from` to the pattern's end (panbrello:
// the channel's own panning is back when the effect stops).
void SCORE_Swirl(SCORE_Pattern& p, int from, int param);
void SCORE_Impact(SCORE_Pattern& p, int row, int volume);
// Water drops scattered over the pattern, in surround on the crash channel (a crash rings on
// under them).
void SCORE_Droplets(SCORE_Pattern& p, int volume, int seed);
// Releases every held voice of the melodic channels at `row`.
void SCORE_ReleaseAll(SCORE_Pattern& p, int row);

// Parses one bar of a melody into (row, note, length) events; note -1 is a rest. False when
// the text is not well formed or does not fill exactly one bar.
struct SCORE_Event {
  int row, note, length;
};
bool SCORE_ParseBar(const char* text, std::vector<SCORE_Event>* out);
// Checks that every melody of the score parses; false with a message naming the bad bar.
bool SCORE_Check(std::string* error);

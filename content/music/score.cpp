// The score: A minor, four bars to a pattern, one chord to a bar. Layers place notes with the
// volume column as velocity; effects used: D (volume slide, the pump), H (lead vibrato),
// Q (32nd-note snare rolls), Z (filter cutoff through the default macros).
#include "score.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "kit.h"

// Voicings stay between G3 and F4 so that the voices move by steps from chord to chord.
namespace {
// Builds 64-row tracker patterns out of chord progressions and text melodies, one layer at a time.
// Each layer works out rows, pitches and volumes and writes them through the Note, Volume and
// Effect methods of a pattern the caller owns; melodies first pass through SCORE_ParseBar, which
// turns a bar of text into events. Layers share cells, and a later write replaces an earlier one,
// so call order matters. SCORE_PadSweep, SCORE_Swirl and SCORE_ReleaseAll fill only what is still
// empty and belong after the layers they complete.
constexpr SCORE_Chord kAm = {33, {57, 60, 64}};
constexpr SCORE_Chord kF = {29, {57, 60, 65}};
constexpr SCORE_Chord kC = {36, {55, 60, 64}};
constexpr SCORE_Chord kG = {31, {55, 59, 62}};
constexpr SCORE_Chord kE = {28, {56, 59, 64}};
constexpr SCORE_Chord kEm = {28, {55, 59, 64}};
constexpr SCORE_Chord kDm = {38, {57, 62, 65}};
constexpr SCORE_Chord kFsharp = {30, {58, 61, 66}};
constexpr SCORE_Chord kBm = {35, {59, 62, 66}};
constexpr SCORE_Chord kG2 = {31, {59, 62, 67}};  // G with B on the bottom, a tone above F
constexpr SCORE_Chord kA = {33, {57, 61, 64}};

constexpr int kMiddleC = 60;  // the note every unpitched sample is played at

// Rounds to the nearest whole volume instead of truncating: 48 at 0.7 is 33.6 and becomes 34.
int Scale(int volume, double f) { return int(std::lround(volume * f)); }
}  // namespace

const SCORE_Progression SCORE_Main = {{kAm, kF, kC, kG}};
const SCORE_Progression SCORE_Answer = {{kAm, kF, kG, kE}};
const SCORE_Progression SCORE_Drift = {{kF, kG, kEm, kAm}};
const SCORE_Progression SCORE_Longing = {{kDm, kF, kE, kE}};
// Four equal chords make the pads and the sub bass strike once and hold, since both start a note
// only where the pitch changes.
const SCORE_Progression SCORE_Home = {{kAm, kAm, kAm, kAm}};
const SCORE_Progression SCORE_Lift = {{kAm, kF, kG, kFsharp}};
const SCORE_Progression SCORE_Return = {{kBm, kG2, kA, kE}};

// Works on a copy, so the shared progressions stay as they are. Root and voices move together:
// SCORE_Main up 2 turns Am (33; 57, 60, 64) into 35; 59, 62, 66, which is kBm.
SCORE_Progression SCORE_Transpose(const SCORE_Progression& prog, int semitones) {
  SCORE_Progression out = prog;
  for (SCORE_Chord& c : out.bar) {
    c.root += semitones;
    for (int& v : c.voice) v += semitones;
  }
  return out;
}

// The hook: a question over Am F C G, its answer over Am F G E; C and D are the 8th-note
// variations of the second half of each drop.
const SCORE_Melody SCORE_HookA = {{"E5:3 A5:3 B5:4 C6:3 B5:3", "A5:6 C6:4 A5:3 F5:3",
                                   "G5:3 E5:3 G5:4 C6:3 D6:3", "D6:6 B5:6 G5:4"}};
const SCORE_Melody SCORE_HookB = {{"E5:3 A5:3 B5:4 C6:3 E6:3", "C6:3 A5:3 F5:4 A5:3 C6:3",
                                   "B5:6 D6:4 B5:3 G5:3", "G#5:3 B5:3 E6:4 D6:3 B5:3"}};
const SCORE_Melody SCORE_HookC = {{"E5:2 A5:2 C6:2 E5:2 A5:2 C6:2 B5:2 A5:2",
                                   "F5:2 A5:2 C6:2 F5:2 A5:2 C6:2 D6:2 C6:2",
                                   "E5:2 G5:2 C6:2 E5:2 G5:2 C6:2 D6:2 E6:2",
                                   "D6:4 B5:4 G5:4 D6:2 B5:2"}};
const SCORE_Melody SCORE_HookD = {{"E5:2 A5:2 C6:2 E5:2 A5:2 C6:2 E6:2 C6:2",
                                   "F5:2 A5:2 C6:2 F5:2 A5:2 C6:2 A5:2 F5:2",
                                   "G5:2 B5:2 D6:2 G5:2 B5:2 D6:2 E6:2 D6:2",
                                   "E6:4 D6:2 B5:2 G#5:4 B5:2 E6:2"}};
// The second build's answer turns to F#, the dominant of B minor, where the second drop plays;
// its last run turns to E and so back to A minor for the outro.
const SCORE_Melody SCORE_HookLift = {{"E5:3 A5:3 B5:4 C6:3 E6:3", "C6:3 A5:3 F5:4 A5:3 C6:3",
                                      "B5:6 D6:4 B5:3 G5:3", "A#5:3 C#6:3 F#6:4 E6:3 C#6:3"}};
const SCORE_Melody SCORE_HookHome = {{"F#5:2 B5:2 D6:2 F#5:2 B5:2 D6:2 F#6:2 D6:2",
                                      "G5:2 B5:2 D6:2 G5:2 B5:2 D6:2 B5:2 G5:2",
                                      "A5:2 C#6:2 E6:2 A5:2 C#6:2 E6:2 F#6:2 E6:2",
                                      "E6:4 D6:2 B5:2 G#5:4 B5:2 E6:2"}};
// Counter-melodies of the second drop, an octave under the hook: A and B move against the
// hook's long notes (Bm G D A, Bm G A F#), C, D and the last one answer the runs off the beat.
const SCORE_Melody SCORE_CounterA = {{"-:2 D5:2 C#5:2 B4:4 C#5:2 D5:4", "B4:4 D5:2 G5:6 F#5:4",
                                      "F#5:4 A5:2 F#5:4 E5:2 D5:4", "A4:4 C#5:4 E5:4 G5:4"}};
const SCORE_Melody SCORE_CounterB = {{"-:2 D5:2 C#5:2 B4:4 D5:2 F#5:4", "G5:4 F#5:2 D5:4 B4:2 D5:4",
                                      "E5:6 C#5:4 E5:2 A5:4", "C#5:6 E5:6 A#4:4"}};
const SCORE_Melody SCORE_CounterC = {{"-:2 F#5:2 -:2 D5:2 -:2 F#5:2 B5:4", "-:2 G5:2 -:2 D5:2 -:2 G5:2 B5:4",
                                      "-:2 A5:2 -:2 F#5:2 -:2 A5:2 D6:4", "-:2 E5:2 -:2 C#5:2 -:2 E5:2 A5:4"}};
const SCORE_Melody SCORE_CounterD = {{"-:2 F#5:2 -:2 D5:2 -:2 F#5:2 B5:4", "-:2 G5:2 -:2 D5:2 -:2 G5:2 B5:4",
                                      "-:2 A5:2 -:2 E5:2 -:2 A5:2 C#6:4", "-:2 A#5:2 -:2 F#5:2 -:2 A#5:2 C#6:4"}};
const SCORE_Melody SCORE_CounterHome = {{"-:2 F#5:2 -:2 D5:2 -:2 F#5:2 B5:4", "-:2 G5:2 -:2 D5:2 -:2 G5:2 B5:4",
                                         "-:2 A5:2 -:2 E5:2 -:2 A5:2 C#6:4", "G#5:4 B5:4 E5:8"}};
// The breakdown's bell lines over F G Em Am and Dm F E E.
const SCORE_Melody SCORE_BellDrift = {{"C6:6 A5:4 C6:6", "D6:6 B5:4 G5:6", "E6:6 B5:4 G5:6",
                                       "A5:6 C6:4 E6:6"}};
const SCORE_Melody SCORE_BellLonging = {{"F6:6 D6:4 A5:6", "A5:6 C6:4 F6:6", "E6:6 B5:4 G#5:6",
                                         "B5:8 E6:8"}};

// Parses every listed melody and stops at the first bad bar; `error` is written only on failure.
// Run it before relying on a pattern, because Melody skips a malformed bar silently.
bool SCORE_Check(std::string* error) {
  // A new melody has to be added here by hand, or its mistakes show up only as missing bars.
  static const SCORE_Melody* const kMelodies[] = {&SCORE_HookA, &SCORE_HookB, &SCORE_HookC,
                                                  &SCORE_HookD, &SCORE_BellDrift, &SCORE_BellLonging,
                                                  &SCORE_HookLift, &SCORE_HookHome, &SCORE_CounterA,
                                                  &SCORE_CounterB, &SCORE_CounterC, &SCORE_CounterD,
                                                  &SCORE_CounterHome};
  std::vector<SCORE_Event> events;
  for (const SCORE_Melody* m : kMelodies)
    for (const char* bar : m->bar)
      if (!SCORE_ParseBar(bar, &events)) {
        *error = std::string("melody bar \"") + bar + "\" is not a bar of 16 rows";
        return false;
      }
  return true;
}

// Sets note and instrument, and leaves the effect column alone. A negative volume keeps whatever
// the volume column already holds, which is how cuts and note-offs are written; values above 64
// are held to 64 because higher ones are commands in that column.
void SCORE_Pattern::Note(int row, int ch, int note, int instrument, int volume) {
  // Rows outside the pattern are dropped, so a layer may run past the end. The channel is not
  // checked and must be a valid SCORE_Channel.
  if (row < 0 || row >= SCORE_Rows) return;
  ITW_Cell& c = At(row, ch);
  c.note = int16_t(note);
  c.instrument = uint8_t(instrument);
  if (volume >= 0) c.volume = int16_t(volume > 64 ? 64 : volume);
}

// Does not clamp as Note does: SCORE_Pads passes 66 here, a volume column command and not a level.
void SCORE_Pattern::Volume(int row, int ch, int volume) {
  if (row >= 0 && row < SCORE_Rows) At(row, ch).volume = int16_t(volume);
}

// A cell has room for one effect, so this replaces any command already there.
void SCORE_Pattern::Effect(int row, int ch, int command, int param) {
  if (row < 0 || row >= SCORE_Rows) return;
  ITW_Cell& c = At(row, ch);
  c.command = uint8_t(command);
  c.param = uint8_t(param);
}

// Walks the text once, adding up lengths to find each event's start row within the bar. "D6:6 B5:6
// G5:4" gives (0, 86, 6), (6, 83, 6) and (12, 79, 4). After a failure `out` still holds the events
// read before the fault, so use it only when the result is true.
bool SCORE_ParseBar(const char* text, std::vector<SCORE_Event>* out) {
  out->clear();
  int row = 0;
  const char* s = text;
  while (*s) {
    while (*s == ' ') ++s;
    if (!*s) break;
    int note = -1;
    if (*s == '-') {
      ++s;
    } else {
      // Semitones above C, not above A, because octave numbers change at C.
      static const int kPitch[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
      const char letter = char(std::toupper(static_cast<unsigned char>(*s)));
      if (letter < 'A' || letter > 'G') return false;
      int pc = kPitch[letter - 'A'];
      ++s;
      // An accidental may push the pitch class to -1 or 12; the sum below then carries it into the
      // neighbouring octave, so Cb5 comes out as 71, the same as B4.
      if (*s == '#') { ++pc; ++s; }
      else if (*s == 'b') { --pc; ++s; }
      if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
      // The octave is a single digit, 0 to 9. A4 gives (4 + 1) * 12 + 9 = 69.
      note = (*s - '0' + 1) * 12 + pc;
      ++s;
    }
    if (*s != ':') return false;
    ++s;
    char* end = nullptr;
    const long len = std::strtol(s, &end, 10);
    // `end == s` means there was no number at all. The upper limit also keeps the narrowing to int
    // below harmless for huge values.
    if (end == s || len < 1 || len > SCORE_BarRows) return false;
    s = end;
    out->push_back({row, note, int(len)});
    row += int(len);
    if (row > SCORE_BarRows) return false;
  }
  // A bar that falls short fails here, and so does an empty text, which ends at row 0.
  return row == SCORE_BarRows;
}

// Hits follow the pattern's own beat grid and not `from`: starting at row 2, the first kick still
// falls on row 4.
void SCORE_Kick(SCORE_Pattern& p, int volume, int from, int to, int note) {
  for (int r = from; r < to; ++r)
    if (r % 4 == 0) p.Note(r, SCORE_ChKick, note, KIT_Kick, volume);
}

// Rows 4, 12, 20 and so on are the second and fourth beats of each bar.
void SCORE_Clap(SCORE_Pattern& p, int volume, int from, int to) {
  for (int r = from; r < to; ++r)
    if (r % 8 == 4) p.Note(r, SCORE_ChClap, kMiddleC, KIT_Clap, volume);
}

void SCORE_SnareBackbeat(SCORE_Pattern& p, int volume) {
  for (int r = 4; r < SCORE_Rows; r += 8) p.Note(r, SCORE_ChSnare, kMiddleC, KIT_Snare, volume);
}

void SCORE_HatsOffbeat(SCORE_Pattern& p, int volume, int from, int to) {
  for (int r = from; r < to; ++r)
    if (r % 4 == 2) p.Note(r, SCORE_ChHat, kMiddleC, KIT_HatOpen, volume);
}

// All 16ths share one channel. At volume 50 a beat runs closed 20, closed 30, open 50, closed 30,
// so the weight falls on the off-beat.
void SCORE_HatsDrive(SCORE_Pattern& p, int volume, int from, int to) {
  for (int r = from; r < to; ++r) {
    switch (r % 4) {
      case 0: p.Note(r, SCORE_ChHat, kMiddleC, KIT_HatClosed, Scale(volume, 0.4)); break;
      case 2: p.Note(r, SCORE_ChHat, kMiddleC, KIT_HatOpen, volume); break;
      default: p.Note(r, SCORE_ChHat, kMiddleC, KIT_HatClosed, Scale(volume, 0.6)); break;
    }
  }
}

void SCORE_Shaker(SCORE_Pattern& p, int volume, int from, int to) {
  static const double kAccent[4] = {0.55, 0.35, 1.0, 0.4};
  for (int r = from; r < to; ++r) p.Note(r, SCORE_ChShaker, kMiddleC, KIT_Shaker, Scale(volume, kAccent[r % 4]));
}

void SCORE_SnareRoll(SCORE_Pattern& p, int from, int to, int step, int v0, int v1) {
  // Counting to the last row and not to `to` lets a roll with hits on every row end exactly on v1:
  // rows 48 to 63 from 16 to 64 have span 15, and row 63 gets 64. With step 4 the last hit is row
  // 60, at 54. The minimum of 1 avoids dividing by zero in a one-row roll.
  const int span = to - from > 1 ? to - from - 1 : 1;
  // Step 0 still has to advance, one row at a time; the retrigger effect supplies the hits in
  // between.
  for (int r = from; r < to; r += step > 0 ? step : 1) {
    const int v = v0 + (v1 - v0) * (r - from) / span;
    p.Note(r, SCORE_ChSnare, kMiddleC, KIT_Snare, v);
    if (step == 0) p.Effect(r, SCORE_ChSnare, ITW_FxRetrig, 0x03);  // again every 3 ticks
  }
}

void SCORE_Crash(SCORE_Pattern& p, int row, int volume) {
  p.Note(row, SCORE_ChCrash, kMiddleC, KIT_Crash, volume);
  // The 0..64 place is scaled to the effect's byte, 42 becoming 168. The cap matters at 64, where
  // 256 would wrap to 0, the far left.
  p.Effect(row, SCORE_ChCrash, ITW_FxPan, SCORE_CrashPan * 4 > 255 ? 255 : SCORE_CrashPan * 4);  // out of surround
}

void SCORE_HatsGallop(SCORE_Pattern& p, int volume) {
  for (int r = 0; r < SCORE_Rows; ++r) {
    // True on rows 30, 31, 62 and 63, the last two 16ths of the second and fourth bars.
    const bool pair = (r / SCORE_BarRows) % 2 == 1 && r % SCORE_BarRows >= 14;
    if (r % 4 == 2 || pair) p.Note(r, SCORE_ChHat, kMiddleC, KIT_HatOpen, pair ? Scale(volume, 0.8) : volume);
    else p.Note(r, SCORE_ChHat, kMiddleC, KIT_HatClosed, Scale(volume, r % 4 == 0 ? 0.45 : 0.65));
    p.Effect(r, SCORE_ChHat, ITW_FxPanbrello, 0x46);
  }
}

void SCORE_ClapFlam(SCORE_Pattern& p, int volume) {
  SCORE_Clap(p, volume);
  // Rows 31 and 63. The second one leads into the next pattern's first beat, and neither meets a
  // row that SCORE_Clap uses.
  for (int r = SCORE_BarRows * 2 - 1; r < SCORE_Rows; r += SCORE_BarRows * 2)
    p.Note(r, SCORE_ChClap, kMiddleC, KIT_Clap, Scale(volume, 0.55));
}

void SCORE_BassOffbeat(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, int to) {
  for (int r = 0; r < to; r += 4) {
    p.Note(r, SCORE_ChBass, ITW_NoteCut, 0, -1);
    // A note that would start at or after `to` is left out, so the break begins on time.
    if (r + 2 < to) p.Note(r + 2, SCORE_ChBass, prog.bar[r / SCORE_BarRows].root, KIT_Bass, volume);
  }
  // Stops the last bass note where the layer ends early. A full-length layer needs no cut here and
  // leaves its last note to ring into the next pattern.
  if (to < SCORE_Rows) p.Note(to, SCORE_ChBass, ITW_NoteCut, 0, -1);
}

namespace {
// The note a bass line leads into the next chord with: a semitone under (or over) its root,
// the fifth when the chord stays.
int Approach(int root, int next) { return next == root ? root + 7 : next > root ? next - 1 : next + 1; }

// Three 16ths after each beat; `line[j]` holds the intervals of beat j's three notes over the
// root, and the bar's very last 16th leads into the next chord.
void BassLine(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, int to, const int (*line)[3]) {
  static const double kAccent[3] = {0.7, 1.0, 0.8};
  for (int r = 0; r < to; r += 4) {
    const int b = r / SCORE_BarRows, j = (r % SCORE_BarRows) / 4;
    // The last bar looks ahead to bar 0, so the line leads smoothly into a repeat of the same
    // progression.
    const int root = prog.bar[b].root, next = prog.bar[(b + 1) % SCORE_Bars].root;
    p.Note(r, SCORE_ChBass, ITW_NoteCut, 0, -1);
    for (int k = 0; k < 3 && r + 1 + k < to; ++k) {
      // On the bar's last 16th the leading note replaces the entry in `line`. From Am to F (33 to
      // 29) it is 30, from F to C (29 to 36) it is 35, and with an unchanged root it is the fifth.
      const int note = j == 3 && k == 2 ? Approach(root, next) : root + line[j][k];
      p.Note(r + 1 + k, SCORE_ChBass, note, KIT_Bass, Scale(volume, kAccent[k]));
    }
  }
  if (to < SCORE_Rows) p.Note(to, SCORE_ChBass, ITW_NoteCut, 0, -1);
}
}  // namespace

void SCORE_BassRolling(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, int to) {
  static const int kLine[4][3] = {{0, 0, 0}, {0, 12, 0}, {0, 0, 0}, {0, 12, 0}};
  BassLine(prog, p, volume, to, kLine);
}

void SCORE_BassGallop(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, int to) {
  // Over A (33) the first beat plays 33, 45, 40.
  static const int kLine[4][3] = {{0, 12, 7}, {0, 12, 0}, {0, 12, 7}, {12, 7, 0}};
  BassLine(prog, p, volume, to, kLine);
}

// Strikes only where the root changes: Dm F E E gives notes on rows 0, 16 and 32. Bar 0 is struck
// regardless, as the previous pattern is not known here. No cut is written, so ending the note is
// left to a later layer or SCORE_ReleaseAll.
void SCORE_SubBass(const SCORE_Progression& prog, SCORE_Pattern& p, int volume) {
  for (int b = 0; b < SCORE_Bars; ++b)
    if (b == 0 || prog.bar[b].root != prog.bar[b - 1].root)
      p.Note(b * SCORE_BarRows, SCORE_ChBass, prog.bar[b].root, KIT_Sub, volume);
}

void SCORE_Pads(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, bool pump, bool fadeIn) {
  // Ducking: down to 40% on the beat, back up within two rows (10 ticks of Dx0).
  const int duck = Scale(volume, 0.4);
  // Rounds up so that ten ticks are enough to regain the full volume: at 40 the duck is 16, the
  // gap 24 and the slide 3 per tick.
  const int slide = (volume - duck + 9) / 10;
  for (int i = 0; i < 3; ++i) {
    const int ch = SCORE_ChPad0 + i;
    // `level` mirrors the volume the channel has reached. It is needed when a chord change strikes
    // a new note in mid-fade, which must enter at that level and not jump. With `pump` set the
    // fade has no effect.
    int level = fadeIn ? 8 : volume;
    for (int r = 0; r < SCORE_Rows; ++r) {
      const int b = r / SCORE_BarRows;
      const int n = prog.bar[b].voice[i];
      // A voice that keeps its pitch is not struck again: from Am to F only 64 moves to 65, while
      // 57 and 60 sound on.
      const bool newNote = r % SCORE_BarRows == 0 && (b == 0 || n != prog.bar[b - 1].voice[i]);
      const bool fadeStep = !pump && fadeIn && r > 0 && level < volume;
      if (fadeStep) ++level;
      if (newNote) p.Note(r, ch, n, KIT_Pad, pump ? duck : level);
      if (pump) {
        if (r % 4 == 0) p.Volume(r, ch, duck);
        // The upper four bits of the parameter are the upward slide, hence the shift.
        if (r % 4 <= 1) p.Effect(r, ch, ITW_FxVolSlide, slide << 4);
      } else if (fadeStep && !newNote) {
        p.Volume(r, ch, 65 + 1);  // fine volume up by one
      }
    }
  }
}

void SCORE_PadSweep(SCORE_Pattern& p, int z0, int z1) {
  for (int r = 0; r < SCORE_Rows; r += 2) {
    // The loop's last row is 62, so dividing by SCORE_Rows - 2 makes the sweep land exactly on z1.
    const int z = z0 + (z1 - z0) * r / (SCORE_Rows - 2);
    for (int ch = SCORE_ChPad0; ch <= SCORE_ChPad2; ++ch)
      if (p.At(r, ch).command == 0) p.Effect(r, ch, ITW_FxMidi, z);
  }
}

// Plays the top pad voice an octave up on the lead's channel, so it and SCORE_Lead would overwrite
// each other in one pattern.
void SCORE_GlassTop(const SCORE_Progression& prog, SCORE_Pattern& p, int volume) {
  for (int b = 0; b < SCORE_Bars; ++b)
    p.Note(b * SCORE_BarRows, SCORE_ChLead, prog.bar[b].voice[2] + 12, KIT_Glass, volume);
}

void SCORE_Arp(const SCORE_Progression& prog, SCORE_Pattern& p, int volume, int shape, int z0, int z1) {
  static const int kShapes[2][16] = {{0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 3, 4, 3},
                                     {0, 2, 3, 2, 4, 2, 3, 1, 0, 2, 3, 2, 4, 5, 4, 3}};
  const int* s = kShapes[shape & 1];
  for (int r = 0; r < SCORE_Rows; ++r) {
    const SCORE_Chord& c = prog.bar[r / SCORE_BarRows];
    const int k = s[r % 16];
    // Steps 0 to 2 are the chord's voices an octave up, 3 to 5 the same voices two octaves up:
    // over Am 69, 72, 76, 81, 84, 88.
    const int note = c.voice[k % 3] + 12 * (1 + k / 3);
    const int v = r % 4 == 0 ? volume : Scale(volume, 0.75);
    // Echoes of the last three rows wrap to rows 0 to 2, so the pattern's start already carries
    // the tail of its end.
    const int e = (r + 3) % SCORE_Rows;
    p.Note(r, SCORE_ChArp, note, KIT_Pluck, v);
    p.Note(e, SCORE_ChArpEcho, note, KIT_Pluck, Scale(v, 0.45));
    if (z0 >= 0) {
      p.Effect(r, SCORE_ChArp, ITW_FxMidi, z0 + (z1 - z0) * r / (SCORE_Rows - 1));
      // The cutoff is worked out from the echo's own row, so both channels follow one sweep and
      // wrapped echoes get the opening values.
      p.Effect(e, SCORE_ChArpEcho, ITW_FxMidi, z0 + (z1 - z0) * e / (SCORE_Rows - 1));
    }
  }
}

namespace {
// Places a melody on one channel; held notes of four rows or more get a vibrato after two.
void Melody(const SCORE_Melody& m, SCORE_Pattern& p, int ch, int instrument, int volume, int transpose,
            int delay, bool holds, int bars) {
  std::vector<SCORE_Event> events;
  for (int b = 0; b < bars; ++b) {
    if (!SCORE_ParseBar(m.bar[b], &events)) continue;  // SCORE_Check reports it
    for (const SCORE_Event& e : events) {
      const int row = (b * SCORE_BarRows + e.row + delay) % SCORE_Rows;
      if (e.note < 0) {
        // Held sounds need a note-off to fall silent in a rest; the plucked and struck ones are
        // left to ring.
        if (holds) p.Note(row, ch, ITW_NoteOff, 0, -1);
        continue;
      }
      p.Note(row, ch, e.note + transpose, instrument, volume);
      // A six-row note on row 48 gets vibrato on rows 50 to 53. Shorter notes than four rows stay
      // plain.
      if (holds && e.length >= 4)
        for (int k = 2; k < e.length; ++k) p.Effect((row + k) % SCORE_Rows, ch, ITW_FxVibrato, 0x63);
    }
  }
}
}  // namespace

void SCORE_Lead(const SCORE_Melody& m, SCORE_Pattern& p, int volume, int transpose) {
  Melody(m, p, SCORE_ChLead, KIT_Lead, volume, transpose, 0, true, SCORE_Bars);
  Melody(m, p, SCORE_ChEcho, KIT_Lead, Scale(volume, 0.5), transpose, 3, true, SCORE_Bars);
}

// Takes no transposition: the counter-melodies are written at the pitch they sound.
void SCORE_Counter(const SCORE_Melody& m, SCORE_Pattern& p, int volume) {
  Melody(m, p, SCORE_ChCounter, KIT_Pluck, volume, 0, 0, false, SCORE_Bars);
}

// `bars` keeps only the first bars of the melody and must not exceed SCORE_Bars.
void SCORE_Bell(const SCORE_Melody& m, SCORE_Pattern& p, int volume, int transpose, int bars) {
  Melody(m, p, SCORE_ChBell, KIT_Bell, volume, transpose, 0, false, bars);
}

void SCORE_Sparkle(const SCORE_Progression& prog, SCORE_Pattern& p, int volume) {
  // Over Am this gives 88 on row 0, 81 on row 6 and 84 on row 10 of the bar. SCORE_Bell writes to
  // the same channel.
  static const int kRows[3] = {0, 6, 10}, kVoice[3] = {2, 0, 1};
  for (int b = 0; b < SCORE_Bars; ++b)
    for (int i = 0; i < 3; ++i)
      p.Note(b * SCORE_BarRows + kRows[i], SCORE_ChBell, prog.bar[b].voice[kVoice[i]] + 24, KIT_Bell,
             i == 0 ? volume : Scale(volume, 0.7));
}

void SCORE_Riser(SCORE_Pattern& p, int row, int octave, int volume) {
  // Each octave up doubles the playback speed and so halves the riser's length.
  p.Note(row, SCORE_ChFx, kMiddleC + 12 * octave, KIT_Riser, volume);
}

void SCORE_DownSweep(SCORE_Pattern& p, int row, int volume) {
  p.Note(row, SCORE_ChFx, kMiddleC, KIT_DownSweep, volume);
}

void SCORE_Swirl(SCORE_Pattern& p, int from, int param) {
  for (int r = from; r < SCORE_Rows; ++r)
    if (p.At(r, SCORE_ChFx).command == 0) p.Effect(r, SCORE_ChFx, ITW_FxPanbrello, param);
}

void SCORE_Impact(SCORE_Pattern& p, int row, int volume) {
  p.Note(row, SCORE_ChFx, kMiddleC, KIT_Impact, volume);
}

void SCORE_Droplets(SCORE_Pattern& p, int volume, int seed) {
  // A fixed scatter of rows and pitches, rotated by the seed so that patterns differ.
  static const int kRows[8] = {5, 13, 22, 27, 38, 45, 53, 59};
  static const int kPitch[8] = {0, 5, -3, 7, 2, -5, 9, 4};
  for (int i = 0; i < 8; ++i) {
    // Only the pitches rotate, the rows stay: with seed 1 the drop on row 5 plays 65 and not 60.
    // The seed must not be negative, as it would give a negative index.
    const int k = (i + seed) % 8;
    p.Note(kRows[i], SCORE_ChCrash, kMiddleC + kPitch[k], KIT_Droplet, i % 3 == 0 ? volume : Scale(volume, 0.6));
    p.Effect(kRows[i], SCORE_ChCrash, ITW_FxSpecial, 0x91);  // surround
  }
}

void SCORE_ReleaseAll(SCORE_Pattern& p, int row) {
  static const int kHeld[] = {SCORE_ChBass, SCORE_ChPad0, SCORE_ChPad1, SCORE_ChPad2, SCORE_ChLead, SCORE_ChEcho};
  // Fills only cells without a note, so a note or cut placed on this row survives; call it after
  // the layers. It reads the cell directly, so unlike in Note the row must lie inside the pattern.
  for (int ch : kHeld)
    if (p.At(row, ch).note == ITW_NoNote) p.Note(row, ch, ITW_NoteOff, 0, -1);
}

// The arrangement of "orvale.it": 34 orders of four bars at 125 BPM (tempo 125, speed 6,
// 120 ms a row, 7.68 s an order), 4:21 in all. Intro, first build, first drop, breakdown,
// second build, second drop and outro; each order's pattern is built from the score's layers
// and identical patterns are stored once.
#include <cstdio>
#include <map>

#include "compose.h"
#include "kit.h"
#include "score.h"

namespace {

constexpr int kTempo = 125;
constexpr int kSpeed = 6;

using Build = void (*)(SCORE_Pattern&);

struct Entry {
  const char* section;
  const char* label;
  Build build;
};

// --- intro ----------------------------------------------------------------------------------
void IntroDawn(SCORE_Pattern& p) {
  SCORE_Droplets(p, 30, 0);
  SCORE_Pads(SCORE_Main, p, 36, false, true);
  SCORE_GlassTop(SCORE_Main, p, 18);
  SCORE_Sparkle(SCORE_Main, p, 22);
}
// The arpeggio's last two numbers run on from order to order: 12 to 44 here, then 44 to 70 and 70
// to 96 in the next two. Change one end and its neighbour has to follow, or the line jumps at the
// pattern boundary.
void IntroArp(SCORE_Pattern& p) {
  SCORE_Droplets(p, 26, 3);
  SCORE_Pads(SCORE_Answer, p, 36, false);
  SCORE_Arp(SCORE_Answer, p, 30, 0, 12, 44);
  SCORE_Sparkle(SCORE_Answer, p, 18);
  SCORE_Shaker(p, 12, 32);
}
void IntroPulse(SCORE_Pattern& p) {
  SCORE_Pads(SCORE_Main, p, 34, false);
  SCORE_Arp(SCORE_Main, p, 32, 0, 44, 70);
  SCORE_Kick(p, 40);
  SCORE_HatsOffbeat(p, 20);
  SCORE_Shaker(p, 14);
}
void IntroLift(SCORE_Pattern& p) {
  SCORE_Pads(SCORE_Answer, p, 34, false);
  SCORE_Arp(SCORE_Answer, p, 34, 0, 70, 96);
  // The kick stops before row 60, so the last beat (rows 60 to 63) is left to the snare roll that
  // began on row 48.
  SCORE_Kick(p, 44, 0, 60);
  SCORE_HatsOffbeat(p, 24);
  SCORE_Shaker(p, 16);
  SCORE_Riser(p, 32, 1, 36);
  SCORE_Swirl(p, 32, 0x2C);
  SCORE_SnareRoll(p, 48, 64, 1, 16, 44);
}

// --- builds ---------------------------------------------------------------------------------
void BuildGroove(SCORE_Pattern& p) {
  SCORE_Crash(p, 0, 36);
  SCORE_Kick(p, 60);
  SCORE_Clap(p, 38);
  SCORE_HatsOffbeat(p, 28);
  SCORE_Shaker(p, 16);
  SCORE_BassOffbeat(SCORE_Main, p, 50);
  SCORE_Pads(SCORE_Main, p, 30, true);
  SCORE_Arp(SCORE_Main, p, 32, 0, 100, 110);
}
void BuildRoll(SCORE_Pattern& p) {
  SCORE_Kick(p, 60);
  SCORE_Clap(p, 40);
  SCORE_HatsDrive(p, 28);
  SCORE_Shaker(p, 16);
  SCORE_BassRolling(SCORE_Answer, p, 50);
  SCORE_Pads(SCORE_Answer, p, 30, true);
  SCORE_Arp(SCORE_Answer, p, 32, 0, 110, 120);
}
void BuildTease(SCORE_Pattern& p) {
  SCORE_Kick(p, 60);
  SCORE_Clap(p, 40);
  SCORE_HatsDrive(p, 28);
  SCORE_Shaker(p, 16);
  SCORE_BassRolling(SCORE_Main, p, 50);
  SCORE_Pads(SCORE_Main, p, 30, true);
  SCORE_Arp(SCORE_Main, p, 30, 1, 120, 127);
  SCORE_Lead(SCORE_HookA, p, 30);
  SCORE_Sparkle(SCORE_Main, p, 16);
}
// The beat thins out towards the drop: kick and clap end after row 31 and the hats after row 47.
// Three snare rolls join end to end (rows 0 to 31, 32 to 47, 48 to 59), their levels meeting at 30
// and 44. Rows 60 to 63 carry no roll, just ahead of DropHook's impact.
void BuildRise(SCORE_Pattern& p) {
  SCORE_Riser(p, 0, 0, 44);
  SCORE_Swirl(p, 0, 0x1C);
  SCORE_Kick(p, 60, 0, 32);
  SCORE_Clap(p, 40, 0, 32);
  SCORE_HatsDrive(p, 26, 0, 48);
  SCORE_Shaker(p, 16);
  SCORE_BassRolling(SCORE_Answer, p, 50, 32);
  SCORE_Pads(SCORE_Answer, p, 30, false);
  SCORE_PadSweep(p, 40, 127);
  SCORE_Arp(SCORE_Answer, p, 32, 1, 60, 127);
  SCORE_SnareRoll(p, 0, 32, 2, 14, 30);
  SCORE_SnareRoll(p, 32, 48, 1, 30, 44);
  SCORE_SnareRoll(p, 48, 60, 0, 44, 60);
}

// --- drops ----------------------------------------------------------------------------------
// The drop's rhythm section under every order of both drops.
void DropBed(SCORE_Pattern& p, const SCORE_Progression& prog, int arpShape) {
  SCORE_Kick(p, 64);
  SCORE_Clap(p, 60);
  SCORE_SnareBackbeat(p, 24);
  SCORE_HatsDrive(p, 36);
  SCORE_Shaker(p, 16);
  SCORE_BassRolling(prog, p, 54);
  SCORE_Pads(prog, p, 50, true);
  SCORE_Arp(prog, p, 28, arpShape, 110, 110);
}
// Covers the last beat only, rows 60 to 63, on top of a pattern whose other layers are already in
// place.
void Fill(SCORE_Pattern& p) { SCORE_SnareRoll(p, 60, 64, 1, 30, 48); }

void DropHook(SCORE_Pattern& p) {
  SCORE_Impact(p, 0, 50);
  SCORE_Crash(p, 0, 44);
  DropBed(p, SCORE_Main, 0);
  SCORE_Lead(SCORE_HookA, p, 46);
}
void DropAnswer(SCORE_Pattern& p) {
  DropBed(p, SCORE_Answer, 0);
  SCORE_Lead(SCORE_HookB, p, 46);
}
void DropAnswerFill(SCORE_Pattern& p) {
  DropAnswer(p);
  Fill(p);
}
void DropRun(SCORE_Pattern& p) {
  SCORE_Crash(p, 0, 40);
  DropBed(p, SCORE_Main, 1);
  SCORE_Lead(SCORE_HookC, p, 44);
  SCORE_Bell(SCORE_HookC, p, 18);
}
void DropRunAnswer(SCORE_Pattern& p) {
  DropBed(p, SCORE_Answer, 1);
  SCORE_Lead(SCORE_HookD, p, 44);
  SCORE_Bell(SCORE_HookD, p, 18);
}
// Adds a down sweep from row 48 to the run answer. Its own roll covers rows 56 to 63, twice the
// length of Fill, so Fill is not added as well.
void DropOut(SCORE_Pattern& p) {
  DropRunAnswer(p);
  SCORE_DownSweep(p, 48, 40);
  SCORE_SnareRoll(p, 56, 64, 1, 30, 50);
}

// --- breakdown ------------------------------------------------------------------------------
void BreakDrift(SCORE_Pattern& p) {
  SCORE_Droplets(p, 30, 1);
  SCORE_Impact(p, 0, 40);
  SCORE_Crash(p, 0, 30);
  SCORE_Pads(SCORE_Drift, p, 34, false);
  SCORE_GlassTop(SCORE_Drift, p, 22);
  SCORE_Bell(SCORE_BellDrift, p, 30);
  SCORE_SubBass(SCORE_Drift, p, 40);
}
void BreakLonging(SCORE_Pattern& p) {
  SCORE_Droplets(p, 30, 5);
  SCORE_Pads(SCORE_Longing, p, 34, false);
  SCORE_GlassTop(SCORE_Longing, p, 22);
  SCORE_Bell(SCORE_BellLonging, p, 30);
  SCORE_SubBass(SCORE_Longing, p, 40);
}
// The hook returns on the bell here, before the lead takes over in BreakVoice. The arpeggio's
// range climbs without a gap through four orders: 16 to 40, 40 to 56, then 56 to 84 and 84 to 127
// in the two climbs.
void BreakMemory(SCORE_Pattern& p) {
  SCORE_Pads(SCORE_Main, p, 33, false);
  SCORE_Bell(SCORE_HookA, p, 28);
  SCORE_SubBass(SCORE_Main, p, 40);
  SCORE_Arp(SCORE_Main, p, 22, 0, 16, 40);
  SCORE_Shaker(p, 10, 32);
}
void BreakVoice(SCORE_Pattern& p) {
  SCORE_Pads(SCORE_Answer, p, 33, false);
  SCORE_Lead(SCORE_HookB, p, 28);
  SCORE_SubBass(SCORE_Answer, p, 40);
  SCORE_Arp(SCORE_Answer, p, 24, 0, 40, 56);
  SCORE_Shaker(p, 12);
}

// --- second build: the climb turns towards the new key --------------------------------------------------------------------------
void ClimbOne(SCORE_Pattern& p) {
  SCORE_Riser(p, 0, 0, 40);
  SCORE_Swirl(p, 0, 0x1C);
  SCORE_Pads(SCORE_Main, p, 34, false);
  SCORE_PadSweep(p, 30, 70);
  SCORE_Lead(SCORE_HookA, p, 36);
  SCORE_Arp(SCORE_Main, p, 28, 0, 56, 84);
  SCORE_Kick(p, 44);
  SCORE_HatsOffbeat(p, 24);
  SCORE_BassOffbeat(SCORE_Main, p, 44);
  SCORE_SnareRoll(p, 0, 48, 4, 12, 26);
  SCORE_SnareRoll(p, 48, 64, 2, 26, 34);
}
// Continues ClimbOne's pad sweep from 70, so the two values must stay equal. The kick ends after
// row 31, the hats after row 47 and the last roll after row 57, which leaves six rows before
// PeakHook's impact.
void ClimbTwo(SCORE_Pattern& p) {
  SCORE_Riser(p, 0, 0, 40);
  SCORE_Riser(p, 32, 1, 22);  // the first rings on (new notes continue): two risers an octave apart
  SCORE_Swirl(p, 0, 0x2C);
  SCORE_Pads(SCORE_Lift, p, 30, false);
  SCORE_PadSweep(p, 70, 127);
  SCORE_Lead(SCORE_HookLift, p, 31);
  SCORE_Arp(SCORE_Lift, p, 22, 1, 84, 127);
  SCORE_Kick(p, 50, 0, 32);
  SCORE_HatsDrive(p, 24, 0, 48);
  SCORE_BassRolling(SCORE_Lift, p, 48, 32);
  SCORE_SnareRoll(p, 0, 32, 2, 20, 28);
  SCORE_SnareRoll(p, 32, 48, 1, 28, 34);
  SCORE_SnareRoll(p, 48, 58, 0, 34, 44);
}

// --- second drop: a tone up, in B minor, with a counter-melody, galloping bass and hats ------
const SCORE_Progression kPeakMain = SCORE_Transpose(SCORE_Main, 2);      // Bm G D A
// The chords are moved by the literal 2 and the hooks by kPeakKey; change both together, or melody
// and harmony end up in different keys.
const SCORE_Progression kPeakAnswer = SCORE_Transpose(SCORE_Answer, 2);  // Bm G A F#
constexpr int kPeakKey = 2;
constexpr int kPeakKick = 62;  // the kick a tone up: tighter, in the new key

// The chords arrive already transposed in prog, but the kick's pitch is fixed here whatever prog
// is. PeakOut therefore keeps the raised kick after its chords have gone home.
void PeakBed(SCORE_Pattern& p, const SCORE_Progression& prog, int arpShape) {
  SCORE_Kick(p, 64, 0, SCORE_Rows, kPeakKick);
  SCORE_ClapFlam(p, 54);
  SCORE_SnareBackbeat(p, 20);
  SCORE_HatsGallop(p, 36);
  SCORE_Shaker(p, 18);
  SCORE_BassGallop(prog, p, 54);
  SCORE_Pads(prog, p, 50, true);
  SCORE_Arp(prog, p, 26, arpShape, 118, 118);
}
// The lead reuses the first drop's HookA, shifted by kPeakKey. The bell doubles it at 2 + 12 = 14
// semitones, an octave above the lead. The counter-melody is passed no shift, so its data has to
// fit the new key as it stands.
void PeakHook(SCORE_Pattern& p) {
  SCORE_Impact(p, 0, 36);
  SCORE_Crash(p, 0, 42);
  PeakBed(p, kPeakMain, 1);
  SCORE_Lead(SCORE_HookA, p, 46, kPeakKey);
  SCORE_Counter(SCORE_CounterA, p, 30);
  SCORE_Bell(SCORE_HookA, p, 16, kPeakKey + 12);
}
void PeakAnswer(SCORE_Pattern& p) {
  PeakBed(p, kPeakAnswer, 1);
  SCORE_Lead(SCORE_HookB, p, 46, kPeakKey);
  SCORE_Counter(SCORE_CounterB, p, 30);
  SCORE_Bell(SCORE_HookB, p, 16, kPeakKey + 12);
}
// The second drop's fill: the last half bar's kicks in 8ths under a 16th snare run.
void PeakFill(SCORE_Pattern& p) {
  // Rows 56, 58, 60 and 62: those divisible by 4 fall on the beat and get 60, the ones between get
  // 48. Both callers add this after PeakBed, which also writes kicks up to the end of the pattern.
  for (int r = 56; r < SCORE_Rows; r += 2) p.Note(r, SCORE_ChKick, kPeakKick, KIT_Kick, r % 4 ? 48 : 60);
  SCORE_SnareRoll(p, 56, 64, 1, 22, 50);
}
void PeakAnswerFill(SCORE_Pattern& p) {
  PeakAnswer(p);
  PeakFill(p);
}
// The bell plays HookA against the lead's HookC, at the same shift, where DropRun has the bell
// double the lead.
void PeakRun(SCORE_Pattern& p) {
  SCORE_Crash(p, 0, 42);
  PeakBed(p, kPeakMain, 0);
  SCORE_Lead(SCORE_HookC, p, 44, kPeakKey);
  SCORE_Counter(SCORE_CounterC, p, 36);
  SCORE_Bell(SCORE_HookA, p, 20, kPeakKey);
}
void PeakRunAnswer(SCORE_Pattern& p) {
  PeakBed(p, kPeakAnswer, 0);
  SCORE_Lead(SCORE_HookD, p, 44, kPeakKey);
  SCORE_Counter(SCORE_CounterD, p, 36);
  SCORE_Bell(SCORE_HookB, p, 20, kPeakKey);
}
// The chords are not transposed and the lead gets no kPeakKey, unlike the other orders of this
// drop, because this one leads back to the outro's key.
void PeakOut(SCORE_Pattern& p) {
  PeakBed(p, SCORE_Return, 0);
  SCORE_Lead(SCORE_HookHome, p, 44);
  SCORE_Counter(SCORE_CounterHome, p, 36);
  PeakFill(p);
}

// --- outro ----------------------------------------------------------------------------------
void OutroAfterglow(SCORE_Pattern& p) {
  SCORE_Crash(p, 0, 36);
  SCORE_Kick(p, 60);
  SCORE_Clap(p, 36);
  SCORE_HatsDrive(p, 26);
  SCORE_Shaker(p, 14);
  SCORE_BassRolling(SCORE_Main, p, 48);
  SCORE_Pads(SCORE_Main, p, 34, true);
  // The arpeggio now runs downhill across three orders: 110 to 90, 90 to 56, then 56 to 20.
  SCORE_Arp(SCORE_Main, p, 28, 0, 110, 90);
  SCORE_Sparkle(SCORE_Main, p, 18);
}
void OutroDissolve(SCORE_Pattern& p) {
  SCORE_Kick(p, 54);
  SCORE_HatsOffbeat(p, 24);
  SCORE_Shaker(p, 12);
  SCORE_BassOffbeat(SCORE_Answer, p, 42);
  SCORE_Pads(SCORE_Answer, p, 34, false);
  SCORE_Arp(SCORE_Answer, p, 26, 0, 90, 56);
  SCORE_Sparkle(SCORE_Answer, p, 16);
}
void OutroLastLight(SCORE_Pattern& p) {
  SCORE_Droplets(p, 24, 2);
  SCORE_Pads(SCORE_Main, p, 32, false);
  SCORE_GlassTop(SCORE_Main, p, 18);
  SCORE_Arp(SCORE_Main, p, 22, 0, 56, 20);
  SCORE_Bell(SCORE_HookA, p, 26);
  SCORE_Kick(p, 40, 0, 32);
  SCORE_Shaker(p, 10, 0, 32);
}
// The closing chord is lowered row by row and released on row 44. The bell is not in the fade
// loop; its three notes get softer through their own values, 28, 20 and 14.
void OutroFade(SCORE_Pattern& p) {
  SCORE_Pads(SCORE_Home, p, 30, false);
  p.Note(0, SCORE_ChLead, SCORE_Home.bar[0].voice[2] + 12, KIT_Glass, 18);  // held until the release
  SCORE_SubBass(SCORE_Home, p, 36);
  SCORE_DownSweep(p, 0, 24);
  p.Note(0, SCORE_ChBell, 81, KIT_Bell, 28);
  p.Note(8, SCORE_ChBell, 88, KIT_Bell, 20);
  p.Note(16, SCORE_ChBell, 93, KIT_Bell, 14);
  // One step on each of 27 rows, 17 to 43: a voice held at 30 comes down to 3, and the lead's 18
  // reaches zero before the release.
  for (int r = 17; r < 44; ++r)
    for (int ch : {int(SCORE_ChBass), int(SCORE_ChPad0), int(SCORE_ChPad1), int(SCORE_ChPad2), int(SCORE_ChLead)})
      p.Volume(r, ch, 75 + 1);  // fine volume down by one
  SCORE_ReleaseAll(p, 44);
}

// Playing order from top to bottom. DropHook, DropRun, PeakHook and PeakRun are listed twice, so
// the 34 entries need at most 30 stored patterns. Moving an entry also breaks the sweeps and
// levels that run on from one order into the next.
const Entry kArrangement[] = {
    {"intro", "glass dawn", IntroDawn},
    {"intro", "the arpeggio wakes", IntroArp},
    {"intro", "first pulse", IntroPulse},
    {"intro", "lift", IntroLift},
    {"build 1", "groove", BuildGroove},
    {"build 1", "rolling bass", BuildRoll},
    {"build 1", "hook teased", BuildTease},
    {"build 1", "rise and roll", BuildRise},
    {"drop 1", "hook", DropHook},
    {"drop 1", "answer", DropAnswer},
    {"drop 1", "hook", DropHook},
    {"drop 1", "answer, fill", DropAnswerFill},
    {"drop 1", "run", DropRun},
    {"drop 1", "run answer", DropRunAnswer},
    {"drop 1", "run", DropRun},
    {"drop 1", "run answer, sweep out", DropOut},
    {"breakdown", "drift", BreakDrift},
    {"breakdown", "longing", BreakLonging},
    {"breakdown", "memory of the hook", BreakMemory},
    {"breakdown", "the lead returns", BreakVoice},
    {"build 2", "climb", ClimbOne},
    {"build 2", "ascent to F#, roll", ClimbTwo},
    {"drop 2", "hook in B minor, counter-melody", PeakHook},
    {"drop 2", "answer, counter-melody", PeakAnswer},
    {"drop 2", "hook in B minor, counter-melody", PeakHook},
    {"drop 2", "answer, fill", PeakAnswerFill},
    {"drop 2", "run, off-beat counter", PeakRun},
    {"drop 2", "run answer", PeakRunAnswer},
    {"drop 2", "run, off-beat counter", PeakRun},
    {"drop 2", "run home to A minor, fill", PeakOut},
    {"outro", "afterglow", OutroAfterglow},
    {"outro", "dissolve", OutroDissolve},
    {"outro", "last light", OutroLastLight},
    {"outro", "fade to black", OutroFade},
};

// Channels whose voices sustain: a pattern that does not play them on its first row
// releases whatever the previous pattern left sounding there.
void ReleaseLeftovers(SCORE_Pattern& p) { SCORE_ReleaseAll(p, 0); }

// Builds every order's pattern, stores each distinct one once and fills the timing.
bool Arrange(std::vector<ITW_Pattern>* patterns, std::vector<uint8_t>* orders, COMPOSE_Timing* t,
             std::string* error) {
  patterns->clear();
  orders->clear();
  *t = COMPOSE_Timing{};
  t->tempo = kTempo;
  t->speed = kSpeed;
  t->rowsPerBeat = 4;
  t->rowsPerBar = SCORE_BarRows;
  t->rowsPerPattern = SCORE_Rows;
  // A tick lasts 2500 / tempo ms, here 2500 / 125 = 20, and six ticks make a row of 120 ms. The
  // 2500.0 keeps the division in floating point for tempos that do not divide evenly.
  t->rowMs = kSpeed * 2500.0 / kTempo;
  t->channels = SCORE_Channels;
  if (!SCORE_Check(error)) return false;
  // Keyed by packed bytes, so orders share a pattern when their packed contents match, whichever
  // builder made them.
  std::map<std::vector<uint8_t>, int> seen;
  int row = 0;
  for (const Entry& e : kArrangement) {
    SCORE_Pattern p;
    e.build(p);
    // Has to follow the builder, which decides what the first row plays, and come before packing,
    // so that the releases count when patterns are compared.
    ReleaseLeftovers(p);
    std::vector<uint8_t> packed;
    if (!ITW_PackPattern(p.Data(), SCORE_Channels, &packed, error)) return false;
    auto it = seen.find(packed);
    int index;
    if (it == seen.end()) {
      index = int(patterns->size());
      seen.emplace(std::move(packed), index);
      patterns->push_back(p.Data());
    } else {
      index = it->second;
    }
    // Orders are stored as bytes, so pattern indices must stay below 256.
    orders->push_back(uint8_t(index));
    t->orders.push_back({index, row, row * t->rowMs, SCORE_Rows, e.section, e.label});
    // Runs after the order is pushed, so the section's first order is size - 1: "build 1" opens at
    // order 4, 4 * 7680 = 30720 ms. A name that returns after another section opens a new entry.
    if (t->sections.empty() || t->sections.back().name != e.section) {
      const int first = int(t->orders.size()) - 1;
      t->sections.push_back({e.section, first, 0, row * t->rowMs, 0.0});
    }
    t->sections.back().orderCount++;
    row += SCORE_Rows;
    // Rewritten for every order, after row has moved on, so the last section needs no closing step
    // after the loop.
    t->sections.back().endMs = row * t->rowMs;
  }
  t->lengthMs = row * t->rowMs;
  t->patterns = int(patterns->size());
  return true;
}

}  // namespace

// Resets the module, sets its global values and lets Arrange fill the patterns and orders in
// place. When that fails, the module is left partly filled and without its kit, so the caller must
// not use it.
bool COMPOSE_Build(ITW_Module* m, COMPOSE_Timing* timing, std::string* error) {
  *m = ITW_Module{};
  m->name = "Orvale";
  m->channels = SCORE_Channels;
  m->initialSpeed = kSpeed;
  m->initialTempo = kTempo;
  m->globalVolume = 128;
  m->mixVolume = 92;
  m->separation = 128;
  m->message = "orvale.it\rComposed and synthesised by prismar-compose for Prismar.\r";
  // Kick, clap, bass and lead in the middle; the pads spread wide, the arpeggio and its echo
  // on opposite sides, hats right against the shaker left, the counter-melody left against
  // the lead's echo and the bells right.
  static const uint8_t kPan[SCORE_Channels] = {32, 32, 50, 12, 32, 2, 32, 62, 48, 24, 60, 50, 32, SCORE_CrashPan, 8, 28, 14};
  // 32 is the centre and smaller values lie to the left. An entry missing at the end of kPan would
  // compile and become 0, far left, so a new channel needs its value added there.
  for (int c = 0; c < SCORE_Channels; ++c) m->channelPan[c] = kPan[c];
  if (!Arrange(&m->patterns, &m->orders, timing, error)) return false;
  KIT_Add(m);
  return true;
}

// Builds the whole arrangement into lists that are thrown away, so the timing comes from the same
// code as the module and cannot drift from it. On failure the error text is dropped and a default
// record is returned instead of the partly filled one; its list of orders is empty.
COMPOSE_Timing COMPOSE_GetTiming() {
  std::vector<ITW_Pattern> patterns;
  std::vector<uint8_t> orders;
  COMPOSE_Timing t;
  std::string error;
  if (!Arrange(&patterns, &orders, &t, &error)) return COMPOSE_Timing{};
  return t;
}

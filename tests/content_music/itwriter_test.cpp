// The module writer, checked against libopenmpt reading back what it wrote.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "itwriter.h"
#include "render.h"

namespace {

// The message is copied into a std::string, because the pointer is only good for the duration of
// the callback. user must point to a live std::vector<std::string>.
void Collect(const char* message, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(message); }

// A module together with what libopenmpt logged about it. log is declared before mod, so it is
// destroyed after it: the module keeps a pointer to log and must not outlive it.
struct Loaded {
  std::vector<std::string> log;
  std::unique_ptr<openmpt_module, void (*)(openmpt_module*)> mod{nullptr, openmpt_module_destroy};
  // libopenmpt hands out strings the caller has to release, so the text is copied before it is
  // freed. A null result becomes an empty string.
  std::string Cmd(int pattern, int row, int ch, int command) {
    const char* s = openmpt_module_format_pattern_row_channel_command(mod.get(), pattern, row, ch, command);
    std::string out = s ? s : "";
    openmpt_free_string(s);
    return out;
  }
  // The unformatted number behind a cell field, for values such as volume and parameter that are
  // compared as integers.
  int Raw(int pattern, int row, int ch, int command) {
    return openmpt_module_get_pattern_row_channel_command(mod.get(), pattern, row, ch, command);
  }
  // Takes ownership of s, so pass only a string libopenmpt has just returned, never a literal or
  // one that is used again.
  std::string Text(const char* s) {
    std::string out = s ? s : "";
    openmpt_free_string(s);
    return out;
  }
};

// The result itself is never null; when libopenmpt refuses the bytes it is mod that stays empty,
// so callers test mod before using it. Loaded lives on the heap, which keeps the address of log
// valid after the return.
std::unique_ptr<Loaded> Load(const std::vector<uint8_t>& bytes) {
  auto l = std::make_unique<Loaded>();
  int err = 0;
  l->mod.reset(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), Collect, &l->log, nullptr, nullptr,
                                                   &err, nullptr, nullptr));
  return l;
}

ITW_Sample Constant(int16_t value, size_t length) {
  // The loop covers the whole sample, so a note holds one steady level for as long as it sounds.
  // loopEnd is one past the last looped frame: 256 is fine for 256 frames, 257 is refused below.
  ITW_Sample s;
  s.name = "constant";
  s.data.assign(length, value);
  s.c5Speed = 8363;
  s.loop = true;
  s.loopBegin = 0;
  s.loopEnd = uint32_t(length);
  return s;
}

// Two channels, one looped sample, two patterns that repeat cells so the writer's
// "same as last time" bits are used, and an order list that plays pattern 0 twice.
ITW_Module SmallModule() {
  ITW_Module m;
  m.name = "writer test";
  m.channels = 2;
  m.initialSpeed = 3;
  m.initialTempo = 150;
  m.samples.push_back(Constant(8192, 256));
  m.patterns.push_back(ITW_NewPattern(32, 2));
  m.patterns.push_back(ITW_NewPattern(48, 2));
  // Instrument numbers in cells count from 1 and 0 means none, while libopenmpt's own sample and
  // instrument indices, used in the tests, count from 0.
  for (int r = 0; r < 32; r += 2) {
    ITW_Cell& c = m.At(0, r, 0);
    c.note = 60;
    c.instrument = 1;
    c.volume = 40;
    c.command = ITW_FxVolSlide;
    c.param = 0x20;
  }
  // The two special notes and the highest real one, 119. Note 120 is among the refused values
  // below.
  m.At(0, 5, 1).note = ITW_NoteOff;
  m.At(0, 6, 1).note = ITW_NoteCut;
  m.At(0, 7, 1).note = 119;
  m.At(0, 7, 1).volume = 128 + 64;  // pan right, in the volume column
  // The last channel of the last row, so a pattern whose packed data ends early would lose this
  // cell.
  m.At(1, 47, 1).command = ITW_FxMidi;
  m.At(1, 47, 1).param = 0x40;
  // Note 0 is a real note and has to stay distinct from an empty cell.
  m.At(1, 10, 0).note = 0;
  m.At(1, 10, 0).instrument = 1;
  m.orders = {0, 1, 0};
  return m;
}

TEST(ItWriter, LibopenmptReadsBackHeaderOrdersAndCells) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ITW_Write(SmallModule(), &bytes, &error)) << error;
  auto l = Load(bytes);
  ASSERT_TRUE(l->mod) << "libopenmpt refused the module";
  // The streamed front() is evaluated only if the expectation fails, which is when the log has an
  // entry to show.
  EXPECT_TRUE(l->log.empty()) << l->log.front();
  openmpt_module* mod = l->mod.get();
  EXPECT_EQ(l->Text(openmpt_module_get_metadata(mod, "type")), "it");
  EXPECT_EQ(l->Text(openmpt_module_get_metadata(mod, "title")), "writer test");
  EXPECT_EQ(openmpt_module_get_num_channels(mod), 2);
  ASSERT_EQ(openmpt_module_get_num_orders(mod), 3);
  EXPECT_EQ(openmpt_module_get_order_pattern(mod, 1), 1);
  EXPECT_EQ(openmpt_module_get_pattern_num_rows(mod, 0), 32);
  EXPECT_EQ(openmpt_module_get_pattern_num_rows(mod, 1), 48);
  EXPECT_EQ(l->Text(openmpt_module_get_sample_name(mod, 0)), "constant");
  // (32 + 48 + 32) rows of 3 ticks at 150 BPM (16.7 ms a tick).
  EXPECT_NEAR(openmpt_module_get_duration_seconds(mod), 112 * 3 * 2.5 / 150, 1e-6);

  for (int r : {0, 14, 30}) {  // every even row repeats the same cell
    EXPECT_EQ(l->Cmd(0, r, 0, OPENMPT_MODULE_COMMAND_NOTE), "C-5") << r;
    EXPECT_EQ(l->Cmd(0, r, 0, OPENMPT_MODULE_COMMAND_INSTRUMENT), "01") << r;
    EXPECT_EQ(l->Raw(0, r, 0, OPENMPT_MODULE_COMMAND_VOLUME), 40) << r;
    EXPECT_EQ(l->Cmd(0, r, 0, OPENMPT_MODULE_COMMAND_EFFECT), "D") << r;
    EXPECT_EQ(l->Raw(0, r, 0, OPENMPT_MODULE_COMMAND_PARAMETER), 0x20) << r;
  }
  // An empty row between two repeated cells must stay empty and not inherit the last note.
  EXPECT_EQ(l->Cmd(0, 1, 0, OPENMPT_MODULE_COMMAND_NOTE), "...");
  EXPECT_EQ(l->Cmd(0, 5, 1, OPENMPT_MODULE_COMMAND_NOTE), "===");
  EXPECT_EQ(l->Cmd(0, 6, 1, OPENMPT_MODULE_COMMAND_NOTE), "^^^");
  // Notes count semitones, twelve to an octave: 119 = 9 * 12 + 11 reads as B-9, as 60 = 5 * 12
  // reads as C-5.
  EXPECT_EQ(l->Cmd(0, 7, 1, OPENMPT_MODULE_COMMAND_NOTE), "B-9");
  // The volume column packs two meanings into one byte: 128 + 64 comes back as the panning command
  // with the value 64.
  EXPECT_EQ(l->Cmd(0, 7, 1, OPENMPT_MODULE_COMMAND_VOLUMEEFFECT), "p");
  EXPECT_EQ(l->Raw(0, 7, 1, OPENMPT_MODULE_COMMAND_VOLUME), 64);
  EXPECT_EQ(l->Cmd(1, 10, 0, OPENMPT_MODULE_COMMAND_NOTE), "C-0");
  EXPECT_EQ(l->Cmd(1, 47, 1, OPENMPT_MODULE_COMMAND_EFFECT), "Z");
  EXPECT_EQ(l->Raw(1, 47, 1, OPENMPT_MODULE_COMMAND_PARAMETER), 0x40);
}

TEST(ItWriter, InstrumentModeWithEnvelopesLoadsCleanly) {
  ITW_Module m = SmallModule();
  ITW_Instrument ins;
  ins.name = "swell";
  ins.newNoteAction = 2;
  ins.fadeOut = 64;
  ins.filterCutoff = 100;
  ins.filterResonance = 20;
  // With an instrument present, the number 1 in the cells names the instrument, and this map leads
  // from there to sample 1.
  ins.MapAllNotes(1);
  ins.volume.enabled = true;
  // Nodes are pairs of tick and value, and the ticks must not go back. Both sustain ends name the
  // same node, so the envelope holds at a point instead of cycling through a range.
  ins.volume.nodes = {{0, 0}, {10, 64}, {30, 32}, {60, 0}};
  ins.volume.sustainBegin = ins.volume.sustainEnd = 2;
  ins.pitch.enabled = true;
  // The pitch envelope drives the filter instead. Its values are signed around zero, here 32 to
  // -32, unlike the 0 to 64 of the volume envelope.
  ins.pitch.filter = true;
  ins.pitch.nodes = {{0, 32}, {40, -32}};
  m.instruments.push_back(ins);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ITW_Write(m, &bytes, &error)) << error;
  auto l = Load(bytes);
  ASSERT_TRUE(l->mod);
  EXPECT_TRUE(l->log.empty()) << l->log.front();
  EXPECT_EQ(openmpt_module_get_num_instruments(l->mod.get()), 1);
  EXPECT_EQ(l->Text(openmpt_module_get_instrument_name(l->mod.get(), 0)), "swell");
}

// Sample data is signed 16-bit little-endian: a constant sample of 0x4000 must play 256 times
// louder than one of 0x0040 (byte-swapped data would reverse that).
TEST(ItWriter, SampleDataIsSigned16BitLittleEndian) {
  // Failures use EXPECT, since ASSERT returns without a value and cannot be used in a lambda that
  // returns a double.
  auto render = [](int16_t value) {
    ITW_Module m = SmallModule();
    m.samples[0] = Constant(value, 256);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ITW_Write(m, &bytes, &error)) << error;
    RENDER_Options o;
    o.keepAudio = true;
    RENDER_Result r;
    EXPECT_TRUE(RENDER_Module(bytes, o, &r, &error)) << error;
    double sum = 0.0;  // mean over the first row's middle, where one note plays steadily
    // Index 2 * i takes the first of two interleaved channels. The plain mean keeps the sign of
    // the level, which an RMS would lose and the negative case needs.
    for (size_t i = 400; i < 1200; ++i) sum += r.audio[2 * i];
    return sum / 800.0;
  };
  const double loud = render(0x4000), quiet = render(0x0040), negative = render(-0x4000);
  // 0x4000 / 0x0040 is 16384 / 64 = 256. Checking loud first also rules out silence, where the
  // ratio would mean nothing.
  EXPECT_GT(loud, 0.0);
  EXPECT_NEAR(loud / quiet, 256.0, 2.0);
  // Read as unsigned, -0x4000 would be 49152 and not the mirror image of 16384.
  EXPECT_NEAR(negative, -loud, 1e-3 * std::fabs(loud));
}

TEST(ItWriter, RefusesValuesTheFormatCannotHold) {
  // The lambdas below capture nothing, so they convert to a plain function pointer.
  struct Case {
    const char* what;
    void (*spoil)(ITW_Module&);
  };
  // Several cases sit one step outside a limit: 31 and 201 rows, note 120, effect 27 where Z is
  // 26, and order entry 2 when only patterns 0 and 1 exist.
  const Case cases[] = {
      {"too few rows", [](ITW_Module& m) { m.patterns[0] = ITW_NewPattern(31, 2); }},
      {"too many rows", [](ITW_Module& m) { m.patterns[0] = ITW_NewPattern(201, 2); }},
      {"cells do not match", [](ITW_Module& m) { m.patterns[0].cells.pop_back(); }},
      {"no orders", [](ITW_Module& m) { m.orders.clear(); }},
      {"order names no pattern", [](ITW_Module& m) { m.orders.push_back(2); }},
      {"note 120", [](ITW_Module& m) { m.At(0, 1, 1).note = 120; }},
      {"volume column 126", [](ITW_Module& m) { m.At(0, 1, 1).volume = 126; }},
      {"effect past Z", [](ITW_Module& m) { m.At(0, 1, 1).command = 27; }},
      {"instrument past the samples", [](ITW_Module& m) { m.At(0, 1, 1).instrument = 2; }},
      {"loop past the end", [](ITW_Module& m) { m.samples[0].loopEnd = 257; }},
      {"empty loop", [](ITW_Module& m) { m.samples[0].loopBegin = m.samples[0].loopEnd; }},
      {"C5 speed 0", [](ITW_Module& m) { m.samples[0].c5Speed = 0; }},
      {"65 channels", [](ITW_Module& m) { m.channels = 65; }},
      {"name of 26 characters", [](ITW_Module& m) { m.name = std::string(26, 'x'); }},
      {"tempo 31", [](ITW_Module& m) { m.initialTempo = 31; }},
      {"envelope ticks go back",
       [](ITW_Module& m) {
         ITW_Instrument ins;
         ins.MapAllNotes(1);
         ins.volume.enabled = true;
         ins.volume.nodes = {{0, 64}, {10, 32}, {5, 0}};
         m.instruments.push_back(ins);
       }},
      {"instrument maps a missing sample",
       [](ITW_Module& m) {
         ITW_Instrument ins;
         ins.MapAllNotes(7);
         m.instruments.push_back(ins);
       }},
  };
  for (const Case& c : cases) {
    // Each case spoils a fresh copy of the module that the first test writes successfully, so no
    // damage carries over to the next.
    ITW_Module m = SmallModule();
    c.spoil(m);
    // Filled beforehand, so that finding it empty proves a failed write clears the output and does
    // not merely leave it alone.
    std::vector<uint8_t> bytes = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(ITW_Write(m, &bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(bytes.empty()) << c.what;
  }
}

}  // namespace

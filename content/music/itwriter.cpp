// Impulse Tracker writer. Layout of the file we produce, in this order: the 0xC0-byte header,
// the order bytes (ending in 255), the offset tables of instruments, samples and patterns, the
// instrument headers (554 bytes each), the sample headers (0x50 each), the song message, the
// packed patterns and last the sample data. All integers are little-endian.
#include "itwriter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// PutInstrument pads each record up to this size, so a field added there eats into the padding and
// does not move the next record.
constexpr size_t kInstrumentSize = 554;
constexpr int kMaxOrders = 256;      // including the final 255
constexpr int kMaxPatterns = 200;
constexpr int kMaxSamples = 99;
constexpr int kMaxInstruments = 99;
constexpr size_t kMaxMessage = 8000;
constexpr uint32_t kMaxC5Speed = 9999999;

// A little-endian appender over a vector it only refers to. Code that holds the same vector can
// read its size() between writes to learn the file offset of whatever comes next, which is how the
// offset tables get filled.
struct Bytes {
  std::vector<uint8_t>& v;
  void U8(uint32_t x) { v.push_back(uint8_t(x)); }
  void U16(uint32_t x) { U8(x & 0xFF); U8((x >> 8) & 0xFF); }
  void U32(uint32_t x) { U16(x & 0xFFFF); U16(x >> 16); }
  // A zero-padded fixed-length text field.
  void Text(const std::string& s, size_t width) {
    // Text longer than the field is cut off. The 25-character limits in CheckModule leave at least
    // one zero at the end of the 26-byte name fields.
    for (size_t i = 0; i < width; ++i) U8(i < s.size() ? uint8_t(s[i]) : 0);
  }
  void Zeros(size_t n) { v.insert(v.end(), n, 0); }
  // Overwrites four bytes that must already exist; it never grows the buffer. The position is an
  // index rather than a pointer, so it stays valid when the vector reallocates. 0x1234 is stored
  // as 34 12 00 00.
  void Patch32(size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
  }
};

// Always returns false, so a check can report and leave in one statement. A null error is accepted
// and the text dropped; a message over 255 characters is truncated. The attribute makes the
// compiler check the arguments against the format string.
__attribute__((format(printf, 2, 3))) bool Fail(std::string* error, const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (error) *error = buf;
  return false;
}

// The column has a hole: 125..127 are rejected, as is anything above 212. The -1 for an empty
// column also fails here, so callers test for it first.
bool ValidVolumeColumn(int v) { return (v >= 0 && v <= 124) || (v >= 128 && v <= 212); }
bool ValidNote(int n) {
  return n == ITW_NoNote || (n >= 0 && n <= 119) || n == ITW_NoteFade || n == ITW_NoteCut ||
         n == ITW_NoteOff;
}

// Accepts a disabled envelope without nodes, but a disabled one that has nodes gets the full
// check, because PutEnvelope writes the nodes either way. The bounds lo and hi are inclusive.
bool CheckEnvelope(const ITW_Envelope& e, int lo, int hi, const char* what, int ins,
                   std::string* error) {
  if (e.nodes.size() > 25) return Fail(error, "instrument %d: %s envelope has more than 25 nodes", ins, what);
  if (!e.enabled && e.nodes.empty()) return true;
  if (e.nodes.size() < 2) return Fail(error, "instrument %d: %s envelope needs at least 2 nodes", ins, what);
  if (e.nodes[0].tick != 0) return Fail(error, "instrument %d: an envelope must start at tick 0", ins);
  for (size_t i = 0; i < e.nodes.size(); ++i) {
    if (e.nodes[i].value < lo || e.nodes[i].value > hi)
      return Fail(error, "instrument %d: envelope value %d out of range", ins, e.nodes[i].value);
    if (e.nodes[i].tick > 9999) return Fail(error, "instrument %d: envelope tick past 9999", ins);
    // Ticks must rise strictly, so two nodes on the same tick are refused and a sudden jump needs
    // at least one tick between its nodes.
    if (i > 0 && e.nodes[i].tick <= e.nodes[i - 1].tick)
      return Fail(error, "instrument %d: envelope ticks must increase", ins);
  }
  const int n = int(e.nodes.size());
  // Either both ends are unset or both are node indices in order. With 4 nodes, (1, 3) and (2, 2)
  // pass, while (2, -1), (3, 1) and (3, 4) fail.
  auto pair_ok = [n](int b, int en) { return (b < 0 && en < 0) || (b >= 0 && b <= en && en < n); };
  if (!pair_ok(e.loopBegin, e.loopEnd) || !pair_ok(e.sustainBegin, e.sustainEnd))
    return Fail(error, "instrument %d: %s envelope loop points are not nodes", ins, what);
  return true;
}

// Writes 82 bytes whatever the node count: 6 of flags and indices, 25 node slots of 3 bytes and a
// closing zero. PutInstrument relies on that fixed size for its padding.
void PutEnvelope(Bytes& b, const ITW_Envelope& e, bool isPitch) {
  uint8_t flags = 0;
  if (e.enabled) flags |= 1;
  if (e.loopBegin >= 0) flags |= 2;
  if (e.sustainBegin >= 0) flags |= 4;
  if (isPitch && e.filter) flags |= 0x80;
  b.U8(flags);
  b.U8(uint8_t(e.nodes.size()));
  // An unset index of -1 would become 255 as a byte, so 0 is stored instead; the flag bits above
  // tell the reader whether the loop counts at all.
  b.U8(uint8_t(e.loopBegin < 0 ? 0 : e.loopBegin));
  b.U8(uint8_t(e.loopEnd < 0 ? 0 : e.loopEnd));
  b.U8(uint8_t(e.sustainBegin < 0 ? 0 : e.sustainBegin));
  b.U8(uint8_t(e.sustainEnd < 0 ? 0 : e.sustainEnd));
  for (size_t i = 0; i < 25; ++i) {
    if (i < e.nodes.size()) {
      // Negative pan and pitch values are stored as two's complement bytes: -32 becomes 0xE0.
      b.U8(uint8_t(e.nodes[i].value));
      b.U16(e.nodes[i].tick);
    } else {
      b.Zeros(3);
    }
  }
  b.U8(0);
}

// Runs before a single byte is built, so the writers below can narrow values to bytes and index
// tables without testing again. It stops at the first bad value. Cell contents other than the
// instrument number are left to ITW_PackPattern.
bool CheckModule(const ITW_Module& m, std::string* error) {
  if (m.channels < 1 || m.channels > 64) return Fail(error, "channel count %d is not 1..64", m.channels);
  if (m.initialSpeed < 1) return Fail(error, "initial speed must be at least 1");
  if (m.initialTempo < 32) return Fail(error, "initial tempo %d is below 32", m.initialTempo);
  if (m.globalVolume > 128 || m.mixVolume > 128 || m.separation > 128)
    return Fail(error, "global volume, mix volume and separation must be 0..128");
  for (int c = 0; c < 64; ++c)
    if (m.channelPan[c] > 64 || m.channelVolume[c] > 64)
      return Fail(error, "channel %d: pan and volume must be 0..64", c + 1);
  if (m.orders.empty()) return Fail(error, "the order list is empty");
  if (m.orders.size() + 1 > size_t(kMaxOrders)) return Fail(error, "more than %d orders", kMaxOrders - 1);
  if (m.patterns.empty() || m.patterns.size() > size_t(kMaxPatterns))
    return Fail(error, "pattern count %d is not 1..%d", int(m.patterns.size()), kMaxPatterns);
  for (size_t i = 0; i < m.orders.size(); ++i) {
    const int o = m.orders[i];
    // 254 is the skip marker and needs no pattern. A 255 in the list always fails here, since
    // there are at most 200 patterns; PutHeader adds the end marker itself.
    if (o != 254 && o >= int(m.patterns.size()))
      return Fail(error, "order %d names pattern %d, which does not exist", int(i), o);
  }
  if (m.samples.size() > size_t(kMaxSamples)) return Fail(error, "more than %d samples", kMaxSamples);
  if (m.instruments.size() > size_t(kMaxInstruments))
    return Fail(error, "more than %d instruments", kMaxInstruments);
  if (m.message.size() > kMaxMessage) return Fail(error, "song message longer than %d bytes", int(kMaxMessage));
  if (m.name.size() > 25) return Fail(error, "song name longer than 25 characters");

  for (size_t i = 0; i < m.samples.size(); ++i) {
    const ITW_Sample& s = m.samples[i];
    const int n = int(i) + 1;
    if (s.name.size() > 25 || s.fileName.size() > 12) return Fail(error, "sample %d: name too long", n);
    if (s.globalVolume > 64 || s.defaultVolume > 64) return Fail(error, "sample %d: volume above 64", n);
    // Only the upper bound is tested because any negative pan means none.
    if (s.defaultPan > 64) return Fail(error, "sample %d: pan above 64", n);
    if (s.c5Speed < 1 || s.c5Speed > kMaxC5Speed) return Fail(error, "sample %d: C5 speed out of range", n);
    if (s.data.size() > 0x7FFFFFFFu / 2) return Fail(error, "sample %d: too long", n);
    // The loop end is exclusive, so it may equal the sample length. An empty sample can therefore
    // never have a loop.
    if (s.loop && !(s.loopBegin < s.loopEnd && s.loopEnd <= s.data.size()))
      return Fail(error, "sample %d: loop %d.. lies outside the sample", n, int(s.loopBegin));
    if (s.vibratoSpeed > 64 || s.vibratoDepth > 64 || s.vibratoType > 3)
      return Fail(error, "sample %d: vibrato out of range", n);
  }
  for (size_t i = 0; i < m.instruments.size(); ++i) {
    const ITW_Instrument& ins = m.instruments[i];
    const int n = int(i) + 1;
    if (ins.name.size() > 25 || ins.fileName.size() > 12) return Fail(error, "instrument %d: name too long", n);
    if (ins.newNoteAction > 3 || ins.duplicateCheckType > 3 || ins.duplicateCheckAction > 2)
      return Fail(error, "instrument %d: new-note or duplicate-check action out of range", n);
    if (ins.fadeOut > 256 || ins.globalVolume > 128 || ins.defaultPan > 64)
      return Fail(error, "instrument %d: fade-out, volume or pan out of range", n);
    if (ins.filterCutoff > 127 || ins.filterResonance > 127)
      return Fail(error, "instrument %d: filter value above 127", n);
    for (uint8_t s : ins.sampleForNote)
      if (s > m.samples.size()) return Fail(error, "instrument %d names sample %d, which does not exist", n, s);
    if (!CheckEnvelope(ins.volume, 0, 64, "volume", n, error) ||
        !CheckEnvelope(ins.panning, -32, 32, "panning", n, error) ||
        !CheckEnvelope(ins.pitch, -32, 32, "pitch", n, error))
      return false;
  }
  // Without instruments the cells name samples directly, so the limit for a cell's instrument
  // number comes from whichever list is in use.
  const size_t slots = m.instruments.empty() ? m.samples.size() : m.instruments.size();
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    const ITW_Pattern& pat = m.patterns[p];
    if (pat.rows < 32 || pat.rows > 200) return Fail(error, "pattern %d: %d rows is not 32..200", int(p), pat.rows);
    if (pat.cells.size() != size_t(pat.rows) * size_t(m.channels))
      return Fail(error, "pattern %d: cell count does not match rows x channels", int(p));
    for (const ITW_Cell& c : pat.cells)
      if (c.instrument > slots) return Fail(error, "pattern %d names instrument %d, which does not exist", int(p), c.instrument);
  }
  return true;
}

}  // namespace

// Negative sizes give no cells instead of a huge allocation. The row count is kept as given; the
// 32..200 range is enforced only when the module is written.
ITW_Pattern ITW_NewPattern(int rows, int channels) {
  ITW_Pattern p;
  p.rows = rows;
  p.cells.assign(size_t(rows > 0 ? rows : 0) * size_t(channels > 0 ? channels : 0), ITW_Cell{});
  return p;
}

bool ITW_PackPattern(const ITW_Pattern& pattern, int channels, std::vector<uint8_t>* out,
                     std::string* error) {
  out->clear();
  if (channels < 1 || channels > 64) return Fail(error, "channel count %d is not 1..64", channels);
  if (pattern.cells.size() != size_t(pattern.rows) * size_t(channels))
    return Fail(error, "cell count does not match rows x channels");
  // What the reader remembers per channel; it starts afresh with every pattern.
  int lastMask[64], lastNote[64], lastIns[64], lastVol[64], lastCmd[64], lastParam[64];
  // -1 equals no real mask or value, so the first cell used on each channel always writes its mask
  // and its values in full.
  for (int c = 0; c < 64; ++c) lastMask[c] = lastNote[c] = lastIns[c] = lastVol[c] = lastCmd[c] = lastParam[c] = -1;
  Bytes b{*out};
  for (int r = 0; r < pattern.rows; ++r) {
    for (int ch = 0; ch < channels; ++ch) {
      const ITW_Cell& c = pattern.cells[size_t(r) * size_t(channels) + size_t(ch)];
      // Skipped cells leave the channel's memory untouched, so a repeat still works across a gap.
      // A parameter without a command counts as empty and is not stored.
      if (c.Empty()) continue;
      if (!ValidNote(c.note)) return Fail(error, "row %d: note value %d is not a note", r, c.note);
      if (c.volume >= 0 && !ValidVolumeColumn(c.volume))
        return Fail(error, "row %d: volume column value %d is undefined", r, c.volume);
      if (c.command > ITW_FxMidi) return Fail(error, "row %d: effect command %d is undefined", r, c.command);
      if (c.instrument > 99) return Fail(error, "row %d: instrument %d above 99", r, c.instrument);
      // The low four bits announce values that follow; the high four tell the reader to reuse the
      // channel's last one. Note 60 with instrument 1 on the first channel, three rows running,
      // packs as 81 03 3C 01, then 81 30, then just 01, each row closed by a 0.
      int mask = 0;
      if (c.note != ITW_NoNote) mask |= (c.note == lastNote[ch]) ? 0x10 : 0x01;
      if (c.instrument != 0) mask |= (c.instrument == lastIns[ch]) ? 0x20 : 0x02;
      if (c.volume >= 0) mask |= (c.volume == lastVol[ch]) ? 0x40 : 0x04;
      // Command and parameter are remembered as a pair: the same command with a new parameter
      // writes both again.
      if (c.command != 0)
        mask |= (c.command == lastCmd[ch] && c.param == lastParam[ch]) ? 0x80 : 0x08;
      // The high bit of the channel byte says a mask follows; without it the reader reuses the
      // channel's previous mask.
      if (mask != lastMask[ch]) {
        b.U8(uint32_t(ch + 1) | 0x80);
        b.U8(uint32_t(mask));
        lastMask[ch] = mask;
      } else {
        b.U8(uint32_t(ch + 1));
      }
      if (mask & 0x01) { b.U8(uint32_t(c.note)); lastNote[ch] = c.note; }
      if (mask & 0x02) { b.U8(c.instrument); lastIns[ch] = c.instrument; }
      if (mask & 0x04) { b.U8(uint32_t(c.volume)); lastVol[ch] = c.volume; }
      if (mask & 0x08) {
        b.U8(c.command);
        b.U8(c.param);
        lastCmd[ch] = c.command;
        lastParam[ch] = c.param;
      }
    }
    // Ends the row. Channel bytes start at 1, so 0 cannot be mistaken for one, and an empty row
    // costs a single byte.
    b.U8(0);
  }
  if (out->size() > 0xFFFF) {
    out->clear();
    return Fail(error, "packed pattern is %d bytes, more than the format holds", int(out->size()));
  }
  return true;
}

namespace {
// Where the header leaves room for offsets that are known only once what follows is placed.
struct HeaderSlots {
  size_t messageOffsetAt;              // the message's offset
  size_t insTable, smpTable, patTable;  // the tables of instrument, sample and pattern offsets
};

// The IMPM header with its order list and the zeroed offset tables.
HeaderSlots PutHeader(Bytes& b, const ITW_Module& m) {
  std::vector<uint8_t>& file = b.v;
  const size_t ordNum = m.orders.size() + 1;
  const size_t insNum = m.instruments.size(), smpNum = m.samples.size(), patNum = m.patterns.size();
  HeaderSlots slots;
  b.Text("IMPM", 4);
  b.Text(m.name, 26);
  b.U8(4);
  b.U8(16);  // row highlight: beat and bar
  b.U16(uint32_t(ordNum));
  b.U16(uint32_t(insNum));
  b.U16(uint32_t(smpNum));
  b.U16(uint32_t(patNum));
  b.U16(0x0214);
  b.U16(0x0214);
  // Bit 0 is stereo, bit 2 turns on instrument mode and bit 3 linear slides; a module with
  // instruments and linear slides gets 13.
  b.U16(1u | (insNum ? 4u : 0u) | (m.linearSlides ? 8u : 0u));
  b.U16(m.message.empty() ? 0 : 1);
  b.U8(m.globalVolume);
  b.U8(m.mixVolume);
  b.U8(m.initialSpeed);
  b.U8(m.initialTempo);
  b.U8(m.separation);
  b.U8(0);  // pitch wheel depth
  b.U16(uint32_t(m.message.size()));
  slots.messageOffsetAt = file.size();
  // Holds the place of the message offset and stays zero when there is no message.
  b.U32(0);
  b.U32(0);
  // Adding 128 marks a channel as disabled, which is how all 64 entries are filled for a module
  // with fewer channels.
  for (int c = 0; c < 64; ++c) b.U8(c < m.channels ? m.channelPan[c] : 32u + 128u);
  for (int c = 0; c < 64; ++c) b.U8(m.channelVolume[c]);
  for (uint8_t o : m.orders) b.U8(o);
  b.U8(255);

  slots.insTable = file.size();
  b.Zeros(4 * insNum);
  slots.smpTable = file.size();
  b.Zeros(4 * smpNum);
  slots.patTable = file.size();
  b.Zeros(4 * patNum);

  return slots;
}

// One IMPI instrument record, padded to its fixed size.
void PutInstrument(Bytes& b, const ITW_Instrument& ins) {
  std::vector<uint8_t>& file = b.v;
  const size_t start = file.size();
  b.Text("IMPI", 4);
  b.Text(ins.fileName, 12);
  b.U8(0);
  b.U8(ins.newNoteAction);
  b.U8(ins.duplicateCheckType);
  b.U8(ins.duplicateCheckAction);
  b.U16(ins.fadeOut);
  b.U8(0);   // pitch-pan separation
  b.U8(60);  // pitch-pan centre C-5
  b.U8(ins.globalVolume);
  // Here the high bit means the pan is not used, the opposite of the sample header, where it means
  // that it is.
  b.U8(ins.defaultPan >= 0 ? uint32_t(ins.defaultPan) : 32u + 128u);
  b.U8(0);
  b.U8(0);  // random volume and pan
  b.U16(0x0214);
  // 100 entries are enough because CheckModule limits samples to 99 and rejects any higher number
  // in the note table.
  uint8_t used[100] = {};
  int distinct = 0;
  for (uint8_t s : ins.sampleForNote)
    if (s && !used[s]++) ++distinct;
  b.U8(uint32_t(distinct));
  b.U8(0);
  b.Text(ins.name, 26);
  // The high bit marks the value as set, so a cutoff of 0 (0x80) differs from no cutoff (0).
  b.U8(ins.filterCutoff >= 0 ? uint32_t(ins.filterCutoff) | 0x80u : 0u);
  b.U8(ins.filterResonance >= 0 ? uint32_t(ins.filterResonance) | 0x80u : 0u);
  b.U8(0);     // MIDI channel: none
  b.U8(0xFF);  // MIDI program: none
  b.U16(0xFFFF);
  // Each note maps to itself, so the table only selects samples and never transposes.
  for (int n = 0; n < 120; ++n) {
    b.U8(uint32_t(n));
    b.U8(ins.sampleForNote[n]);
  }
  PutEnvelope(b, ins.volume, false);
  PutEnvelope(b, ins.panning, false);
  PutEnvelope(b, ins.pitch, true);
  // The fields above take 550 bytes, leaving 4 zeros. Writing more than the record size would make
  // this unsigned subtraction wrap around.
  b.Zeros(kInstrumentSize - (file.size() - start));
}

// One IMPS sample header; returns where the offset of its data goes, known once the data is
// placed after the patterns.
size_t PutSampleHeader(Bytes& b, const ITW_Sample& s) {
  std::vector<uint8_t>& file = b.v;
  const bool hasData = !s.data.empty();
  // Bit 0 says data is present, bit 1 that it is 16-bit, 0x10 that it loops and 0x40 that the loop
  // runs back and forth.
  uint8_t flags = 0;
  if (hasData) flags |= 0x01 | 0x02;
  if (hasData && s.loop) flags |= 0x10;
  if (hasData && s.loop && s.pingPong) flags |= 0x40;
  b.Text("IMPS", 4);
  b.Text(s.fileName, 12);
  b.U8(0);
  b.U8(s.globalVolume);
  b.U8(flags);
  b.U8(s.defaultVolume);
  b.Text(s.name, 26);
  b.U8(1);  // signed samples
  b.U8(s.defaultPan >= 0 ? uint32_t(s.defaultPan) | 0x80u : 32u);
  // Length and loop points count samples, not bytes.
  b.U32(uint32_t(s.data.size()));
  b.U32(s.loop ? s.loopBegin : 0);
  b.U32(s.loop ? s.loopEnd : 0);
  b.U32(s.c5Speed);
  b.U32(0);
  b.U32(0);  // no sustain loop
  const size_t dataOffsetAt = file.size();
  b.U32(0);
  b.U8(s.vibratoSpeed);
  b.U8(s.vibratoDepth);
  b.U8(s.vibratoRate);
  b.U8(s.vibratoType);
  return dataOffsetAt;
}
}  // namespace

// Builds the file in a local buffer and hands it over only at the end, so every failure leaves
// *out empty. Each offset is patched in just as its target is about to be appended.
bool ITW_Write(const ITW_Module& m, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  if (!CheckModule(m, error)) return false;

  // Pack the patterns first: their sizes decide the offsets.
  std::vector<std::vector<uint8_t>> packed(m.patterns.size());
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    // A separate string lets the pattern number be put in front of the packer's message.
    std::string why;
    if (!ITW_PackPattern(m.patterns[p], m.channels, &packed[p], &why))
      return Fail(error, "pattern %d: %s", int(p), why.c_str());
  }

  const size_t insNum = m.instruments.size(), smpNum = m.samples.size(), patNum = m.patterns.size();
  std::vector<uint8_t> file;
  Bytes b{file};
  const HeaderSlots slots = PutHeader(b, m);
  for (size_t i = 0; i < insNum; ++i) {
    b.Patch32(slots.insTable + 4 * i, uint32_t(file.size()));
    PutInstrument(b, m.instruments[i]);
  }
  std::vector<size_t> dataOffsetAt(smpNum);
  for (size_t i = 0; i < smpNum; ++i) {
    b.Patch32(slots.smpTable + 4 * i, uint32_t(file.size()));
    dataOffsetAt[i] = PutSampleHeader(b, m.samples[i]);
  }

  if (!m.message.empty()) {
    b.Patch32(slots.messageOffsetAt, uint32_t(file.size()));
    b.Text(m.message, m.message.size());
    b.U8(0);
  }

  for (size_t p = 0; p < patNum; ++p) {
    b.Patch32(slots.patTable + 4 * p, uint32_t(file.size()));
    // The stored length covers the packed rows only, not this 8-byte pattern header.
    b.U16(uint32_t(packed[p].size()));
    b.U16(uint32_t(m.patterns[p].rows));
    b.U32(0);
    file.insert(file.end(), packed[p].begin(), packed[p].end());
  }

  for (size_t i = 0; i < smpNum; ++i) {
    const ITW_Sample& s = m.samples[i];
    // A sample without data keeps its zero offset, matching the cleared data flag in its header.
    if (s.data.empty()) continue;
    // Offsets are 32-bit, so the end of the data is tested before any of it is appended.
    if (file.size() + 2 * s.data.size() > 0xFFFFFFFFu) return Fail(error, "module larger than 4 GiB");
    b.Patch32(dataOffsetAt[i], uint32_t(file.size()));
    for (int16_t x : s.data) b.U16(uint16_t(x));
  }
  *out = std::move(file);
  return true;
}

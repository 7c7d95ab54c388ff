/*
 * Builds the show's pictures in memory, saves them under the names the parts load, and gives tests
 * a current view to draw into. Pixels become a GIF through MakeGif, whose image data PlainLzw
 * packs, or a TGA through Tga32Bytes; TempShow::Save then takes the bytes. WriteOpeningPictures
 * makes its set from formulas and a fixed seed, so the pictures are the same on each run. A test
 * that wants a different picture replaces or removes it afterwards, before loading the part. A
 * MainView must exist before loading parts that refuse other view sizes.
 */
#include "show_fixture.h"

#include <algorithm>
#include <cmath>

#include "video/view.h"

namespace {

// Low byte first, as GIF stores its sizes: 320 becomes 0x40, 0x01.
void Put16(Bytes& b, int v) {
  b.push_back((uint8_t)(v & 255));
  b.push_back((uint8_t)((v >> 8) & 255));
}

// LZW codes of 9 bits, least significant bit first; a clear code every 250 literals keeps the
// decoder's table below 512 entries, so the width never changes.
Bytes PlainLzw(const Bytes& pixels) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  auto emit = [&](uint32_t code) {
    // At most 7 bits wait here between codes, so no more than 16 are ever in use. The first code,
    // 256, sends out a zero byte and leaves a single 1 bit.
    acc |= code << bits;
    bits += 9;
    while (bits >= 8) {
      out.push_back((uint8_t)(acc & 255));
      acc >>= 8;
      bits -= 8;
    }
  };
  emit(256);
  int run = 0;
  for (uint8_t p : pixels) {
    // The first literal after a clear adds no table entry and the other 249 add one each, so the
    // table grows from 258 to 507 entries at most.
    if (run == 250) {
      emit(256);
      run = 0;
    }
    emit(p);
    run++;
  }
  emit(257);
  if (bits > 0) out.push_back((uint8_t)(acc & 255));
  return out;
}

}  // namespace

Bytes MakeGif(int width, int height, const Bytes& pixels) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, width);
  Put16(b, height);
  b.push_back(0xF7);  // global table of 256 entries, 8-bit colour resolution
  b.push_back(0);
  b.push_back(0);
  // A grey ramp: palette index v is the colour (v, v, v), so the pixel values passed in are the
  // grey levels seen.
  for (int i = 0; i < 256; i++) b.insert(b.end(), {(uint8_t)i, (uint8_t)i, (uint8_t)i});
  b.push_back(0x2C);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, width);
  Put16(b, height);
  b.push_back(0);
  b.push_back(8);  // minimum code size
  const Bytes codes = PlainLzw(pixels);
  // The codes go out in blocks of up to 255 bytes, each after its length: 600 bytes make 255, 255
  // and 90. The zero byte after the loop ends the chain.
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    b.push_back((uint8_t)n);
    b.insert(b.end(), codes.begin() + at, codes.begin() + at + n);
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

Bytes FontPicture() {
  const int cw = 16, ch = 16, w = 26 * cw, h = 4 * ch;
  Bytes px((size_t)w * h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int row = y / ch, col = x / cw, cx = x % cw, cy = y % ch;
      // Row 0 holds glyphs 0 to 9, row 1 starts at 10, and row 3, column 18 is glyph 80, left
      // blank. Row 0 past column 9 is blank too, as its numbers would repeat those of row 1.
      const int glyph = row == 0 ? col : 10 + 26 * (row - 1) + col;
      const bool blank = glyph == 80 || (row == 0 && col >= 10);
      if (!blank && cx >= 2 && cx < 14 && cy >= 2 && cy < 14) px[(size_t)y * w + x] = 255;
    }
  return MakeGif(w, h, px);
}

Bytes RadialFlare() {
  std::vector<uint32_t> px(64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // The centre lies between the four middle pixels, which keeps the flare symmetric. Those
      // four get 243; from a distance of 32 on, corners included, v is 0.
      const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
      const int v = d >= 1.0 ? 0 : (int)(255 * (1.0 - d) * (1.0 - d));
      px[y * 64 + x] = 0xFF000000u | (uint32_t)v << 16 | (uint32_t)v << 8 | (uint32_t)v;
    }
  return Tga32Bytes(64, 64, px, kTgaTopFirst);
}

void TempShow::WriteFlatGif(const std::string& name, int width, int height, uint8_t value) {
  Save(name, MakeGif(width, height, Bytes((size_t)width * height, value)));
}

void TempShow::WriteFlatTga(const std::string& name, int width, int height, uint32_t value) {
  Save(name, Tga32Bytes(width, height, std::vector<uint32_t>((size_t)width * height, value),
                        kTgaTopFirst));
}

void TempShow::WriteOpeningPictures() {
  // Noise: 354 x 240 of low grey levels.
  {
    Bytes px(354 * 240);
    uint32_t s = 12345;
    for (uint8_t& p : px) {
      s = s * 1103515245u + 12345u;
      p = (uint8_t)((s >> 16) % 60);
    }
    Save("data/ruido1.gif", MakeGif(354, 240, px));
  }
  Save("data/fontzm01.gif", FontPicture());
  // Scrolling logo: 1664 x 120 of bright diagonal bars.
  {
    const int w = 1664, h = 120;
    Bytes px((size_t)w * h);
    // The bars follow x + y, 24 wide with one in three lit: sums 0 to 23 are bright, 24 to 71
    // dark.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) px[(size_t)y * w + x] = ((x + y) / 24) % 3 == 0 ? 220 : 0;
    Save("data/logscrll.gif", MakeGif(w, h, px));
  }
  // Spray picture: 320 x 420 of coloured gradients.
  {
    const int w = 320, h = 420;
    std::vector<uint32_t> px((size_t)w * h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        px[(size_t)y * w + x] = 0xFF000000u | (uint32_t)((x * 255) / w) << 16 |
                                (uint32_t)((y * 255) / h) << 8 | (uint32_t)(((x ^ y) & 63) * 3);
    Save("data/spray2.tga", Tga32Bytes(w, h, px, kTgaTopFirst));
  }
  // The group's logo: a bright ring with stripes, full view.
  {
    Bytes px(320 * 240);
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 320; x++) {
        const double r = std::hypot(x - 160.0, y - 120.0);
        px[y * 320 + x] = (r > 40 && r < 80) ? (uint8_t)(150 + (x % 7) * 15) : (uint8_t)((y / 8) % 2 * 40);
      }
    Save("data/tes_logo.gif", MakeGif(320, 240, px));
  }
  for (const char* f : {"data/flares1.tga", "data/flares2.tga", "data/flares3.tga", "data/flare1.tga",
                        "data/flare2.tga", "data/flare3.tga", "data/flare4.tga"})
    Save(f, RadialFlare());
  // PRISM lines: a block of text-like bars in rows 130 .. 149.
  for (const char* f : {"data/prism.gif", "data/prism2.gif", "data/prism3.gif"}) {
    Bytes px(320 * 200, 0);
    // Only an odd x / 10 is lit, so the first bar covers columns 50 to 59 and the last 270 to 279.
    for (int y = 130; y < 150; y++)
      for (int x = 40; x < 280; x++) px[y * 320 + x] = (x / 10) % 2 ? 255 : 0;
    Save(f, MakeGif(320, 200, px));
  }
  // Credits: work planes, eight member pictures (a bright disc each), CELULA's textures.
  WriteFlatGif("data/new.gif", 320, 240, 0);
  const char* members[] = {"fex", "jorvane", "brectal", "mireo", "tobar", "quintar", "tessarin",
                           "prismar"};
  // The disc's centre moves right by 15 per picture, from 100 to 205, so no two members look the
  // same.
  for (int m = 0; m < 8; m++) {
    Bytes px(320 * 240, 0);
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 320; x++)
        if (std::hypot(x - 100.0 - 15 * m, y - 120.0) < 50) px[y * 320 + x] = 200;
    Save(std::string("data/") + members[m] + ".gif", MakeGif(320, 240, px));
  }
  for (const char* f : {"data/wrd1.gif", "data/fextrack.gif", "data/jorvcode.gif",
                        "data/tobacode.gif", "data/breccode.gif", "data/mireocod.gif",
                        "data/matrix1.gif", "data/matrix2.gif", "data/matrix3.gif"})
    WriteFlatGif(f, 256, 256, 90);
  // The face is a texture for one effect and a whole view for another: 320 x 240 holds both.
  WriteFlatGif("data/quinface.gif", 320, 240, 90);
}

MainView::MainView() {
  view_ = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  VIEW_Set(view_);
}

MainView::~MainView() { VIEW_Free(view_); }

uint32_t* MainView::Bits() const { return view_->Bits; }

void MainView::Fill(uint32_t value) const {
  for (int i = 0; i < 320 * 240; i++) view_->Bits[i] = value;
}

std::vector<uint32_t> MainView::Copy() const {
  return std::vector<uint32_t>(view_->Bits, view_->Bits + 320 * 240);
}

// The position is not checked: x must be 0 to 319 and y 0 to 239.
uint32_t MainView::At(int x, int y) const { return view_->Bits[y * 320 + x]; }

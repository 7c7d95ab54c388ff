#include "fixtures.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "files/file.h"
#include "guio/guio.h"
#include "guio/timeline.h"
#include "platform/clock.h"
#include "video/view.h"

namespace {

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
}

int Collect(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A round glow, brightest in the middle, as the sprites of the show look.
uint8_t Glow(int x, int y) {
  const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
  return d >= 1 ? 0 : (uint8_t)(255 * (1 - d));
}

}  // namespace

TempShow::TempShow() {
  char pattern[] = "/tmp/prismar-parts-c-XXXXXX";
  const char* made = mkdtemp(pattern);
  EXPECT_NE(made, nullptr);
  dir_ = made ? made : "/tmp";
  std::filesystem::create_directories(dir_ + "/data");
  FILE_SetShowDir(dir_.c_str());
}

TempShow::~TempShow() {
  FILE_SetShowDir(".");
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void TempShow::Gif(const std::string& name, int w, int h,
                   const std::function<uint8_t(int, int)>& index) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Collect, &error);
  ASSERT_NE(gif, nullptr);
  GifColorType colours[256];
  for (int i = 0; i < 256; i++) colours[i] = {(GifByteType)i, (GifByteType)i, (GifByteType)i};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  ASSERT_EQ(EGifPutScreenDesc(gif, w, h, 8, 0, map), GIF_OK);
  ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr), GIF_OK);
  std::vector<GifPixelType> row(w);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) row[x] = index(x, y);
    ASSERT_EQ(EGifPutLine(gif, row.data(), w), GIF_OK);
  }
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  Save(dir_ + "/data/" + name, out);
}

void TempShow::Tga(const std::string& name, int w, int h,
                   const std::function<uint32_t(int, int)>& pixel) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = (uint8_t)w;
  out[13] = (uint8_t)(w >> 8);
  out[14] = (uint8_t)h;
  out[15] = (uint8_t)(h >> 8);
  out[16] = 32;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint32_t p = pixel(x, y);
      for (int k = 0; k < 4; k++) out.push_back((uint8_t)(p >> (8 * k)));
    }
  Save(dir_ + "/data/" + name, out);
}

void TempShow::WriteAll() {
  Gif("PARTRA.GIF", 64, 64, Glow);
  Gif("partr.gif", 64, 64, [](int x, int y) { return (uint8_t)(Glow(x, y) / 2); });
  Tga("prova1.tga", 256, 256, TextureTexel);
  Tga("flar1.tga", 64, 64, [](int x, int y) { return 0x00010101u * Glow(x, y); });
  Gif("wrd1.gif", 256, 256, [](int x, int y) { return (uint8_t)((x ^ y) | 1); });
  Gif("new.gif", 320, 240, [](int, int) { return (uint8_t)0; });
  Gif("ruido1.gif", 354, 240, [](int, int) { return (uint8_t)0; });
  Gif("fontzm01.gif", 416, 64, [](int, int) { return (uint8_t)255; });
}

void UseMainView(uint32_t value) {
  if (!GBL_MainView) GBL_MainView = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  VIEW_Set(GBL_MainView);
  for (int i = 0; i < GBL_Size; i++) GBL_Bits[i] = value;
}

void SetTicks(uint32_t ms) {
  if (!PLATFORM_VirtualClock()) PLATFORM_UseVirtualClock(50);
  PLATFORM_SetVirtualMicros((int64_t)ms * 1000);
}

std::vector<uint32_t> Frame() { return std::vector<uint32_t>(GBL_Bits, GBL_Bits + GBL_Size); }

int Lit(const std::vector<uint32_t>& frame, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = 0; x < 320; x++) n += (frame[(size_t)y * 320 + x] & 0xFFFFFFu) != 0;
  return n;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
  return n;
}

int Colours(const std::vector<uint32_t>& frame, int y0, int y1) {
  std::set<uint32_t> seen;
  for (int y = y0; y <= y1; y++)
    for (int x = 0; x < 320; x++) seen.insert(frame[(size_t)y * 320 + x] & 0xFFFFFFu);
  return (int)seen.size();
}

std::vector<std::string> Registered(void (*registerStep)()) {
  GUIO_Init();
  registerStep();
  std::vector<std::string> names;
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next)
    names.push_back(((GUIO_Registry*)n->Payload())->name);
  GUIO_Close();
  if (!names.empty()) names.erase(names.begin());  // NOTHING
  return names;
}

uint32_t TextureTexel(int x, int y) {
  return ((uint32_t)x << 16) | ((uint32_t)y << 8) | (uint32_t)((x * 7 + y * 13) & 255);
}

#include "fixtures.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/file.h"
#include "guio/guio.h"
#include "guio/timeline.h"

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
}

int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

ShowDir::ShowDir() {
  char tmpl[] = "/tmp/prismar-parts-b-XXXXXX";
  const char* made = mkdtemp(tmpl);
  EXPECT_NE(made, nullptr);
  dir_ = made ? made : "/tmp";
  std::filesystem::create_directories(dir_ + "/data");
  FILE_SetShowDir(dir_.c_str());
}

ShowDir::~ShowDir() {
  FILE_SetShowDir(".");
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void ShowDir::Gif8(const std::string& name, int w, int h, const std::vector<uint8_t>& indices) {
  ASSERT_EQ(indices.size(), (size_t)w * h);
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  ASSERT_NE(gif, nullptr);
  GifColorType colours[256];
  for (int i = 0; i < 256; i++) colours[i] = {(GifByteType)i, (GifByteType)i, (GifByteType)i};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  ASSERT_EQ(EGifPutScreenDesc(gif, w, h, 8, 0, map), GIF_OK);
  ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr), GIF_OK);
  std::vector<GifPixelType> row(w);
  for (int y = 0; y < h; y++) {
    std::memcpy(row.data(), indices.data() + (size_t)y * w, w);
    ASSERT_EQ(EGifPutLine(gif, row.data(), w), GIF_OK);
  }
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  WriteFile(dir_ + "/data/" + name, out);
}

void ShowDir::Gif8(const std::string& name, int w, int h,
                   const std::function<uint8_t(int, int)>& f) {
  std::vector<uint8_t> px((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[(size_t)y * w + x] = f(x, y);
  Gif8(name, w, h, px);
}

void ShowDir::Tga32(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels) {
  ASSERT_EQ(pixels.size(), (size_t)w * h);
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = (uint8_t)w;
  out[13] = (uint8_t)(w >> 8);
  out[14] = (uint8_t)h;
  out[15] = (uint8_t)(h >> 8);
  out[16] = 32;
  for (uint32_t p : pixels)
    for (int k = 0; k < 4; k++) out.push_back((uint8_t)(p >> (8 * k)));
  WriteFile(dir_ + "/data/" + name, out);
}

void ShowDir::Tga32(const std::string& name, int w, int h,
                    const std::function<uint32_t(int, int)>& f) {
  std::vector<uint32_t> px((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[(size_t)y * w + x] = f(x, y);
  Tga32(name, w, h, px);
}

View* MainView() {
  if (!GBL_MainView) GBL_MainView = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  VIEW_Set(GBL_MainView);
  ClearView();
  return GBL_MainView;
}

void ClearView(uint32_t value) {
  for (int i = 0; i < GBL_Size; i++) GBL_Bits[i] = value;
}

std::vector<uint32_t> Snapshot() { return std::vector<uint32_t>(GBL_Bits, GBL_Bits + GBL_Size); }

int LitPixels(const std::vector<uint32_t>& frame, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = 0; x < 320; x++) n += (frame[(size_t)y * 320 + x] & 0xFFFFFF) != 0;
  return n;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
  return n;
}

uint32_t SpriteTexel(int x, int y, uint32_t colour) {
  const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
  const double k = d >= 1 ? 0 : 1 - d;
  uint32_t r = 0;
  for (int shift = 0; shift < 24; shift += 8)
    r |= (uint32_t)(((colour >> shift) & 0xFF) * k) << shift;
  return r;
}

std::vector<std::string> RegisteredNames(void (*registerStep)()) {
  GUIO_Init();
  registerStep();
  std::vector<std::string> names;
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next)
    names.push_back(((GUIO_Registry*)n->Payload())->name);
  GUIO_Close();
  if (!names.empty()) names.erase(names.begin());  // NOTHING
  return names;
}

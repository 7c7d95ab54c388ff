/*
 * Gathers encoded pictures in memory as named members, then writes them out as loose files or as
 * one archive. Gray and colour pictures become palette indices and meet in Gif, while Tga builds
 * its bytes directly; both hand the result to Raw, which appends to members_. WriteLoose and Pack
 * only read that list, so a picture has to be added before either is called to be part of its
 * output.
 */
#include "show.h"

#include <gif_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/concat_build.h"
#include "files/diskread.h"
#include "files/cox.h"

namespace fs = std::filesystem;

namespace art {

namespace {

// Output callback for giflib: UserData is the vector given to EGifOpen. Returning the full length
// matters, as giflib takes any other count for a failed write.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  // The error code is not examined because a directory that could not be made shows up as a
  // failing fopen.
  fs::create_directories(path.parent_path(), ec);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "prismar-content: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so the file is closed even after a short write; its result counts because
  // buffered bytes may only reach the disk here.
  ok = fclose(f) == 0 && ok;
  if (!ok) fprintf(stderr, "prismar-content: cannot write %s\n", path.c_str());
  return ok;
}


}  // namespace

// Needs w * h indices and 768 palette bytes. A picture that fails to encode adds no member.
bool Show::Gif(const std::string& name, int w, int h, const std::vector<uint8_t>& indices,
               const std::vector<uint8_t>& palette768) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (!gif) {
    fprintf(stderr, "prismar-content: giflib cannot start %s (%d)\n", name.c_str(), error);
    return false;
  }
  GifColorType colours[256];
  for (int k = 0; k < 256; ++k) {
    colours[k].Red = palette768[3 * k];
    colours[k].Green = palette768[3 * k + 1];
    colours[k].Blue = palette768[3 * k + 2];
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < h; ++y)
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + (size_t)y * w), w) == GIF_OK;
  // giflib keeps its own copy of the map, so this one is freed on success and failure alike.
  if (map) GifFreeMapObject(map);
  // Closing writes the GIF trailer into out, so it must come before out is moved into Raw.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) {
    fprintf(stderr, "prismar-content: giflib failed on %s\n", name.c_str());
    return false;
  }
  Raw(name, std::move(out));
  return true;
}

// The 8-bit gray values serve directly as palette indices, so a ramp palette recolours the
// picture: 0.5 becomes index 128 and shows entry 128.
bool Show::GifGray(const std::string& name, const Gray& g, const std::vector<uint8_t>& palette) {
  return Gif(name, g.w, g.h, Bytes8(g), palette.empty() ? GreyPalette() : palette);
}

bool Show::GifColor(const std::string& name, const Color& c, bool dither) {
  std::vector<uint8_t> indices, palette;
  Quantize(c, &indices, &palette, dither);
  return Gif(name, c.w, c.h, indices, palette);
}

void Show::Tga(const std::string& name, const Color& c, int bpp, bool flippedByPart,
               const Gray* alpha) {
  const int bytes = bpp / 8;
  std::vector<uint8_t> out(18 + (size_t)c.w * c.h * bytes);
  out[2] = 2;  // uncompressed true colour
  // Sizes are stored low byte first: a width of 320 gives 64, then 1.
  out[12] = (uint8_t)c.w;
  out[13] = (uint8_t)(c.w >> 8);
  out[14] = (uint8_t)c.h;
  out[15] = (uint8_t)(c.h >> 8);
  out[16] = (uint8_t)bpp;
  out[17] = bpp == 32 ? 8 : 0;  // alpha bits; origin bottom-left
  uint8_t* p = out.data() + 18;
  for (int row = 0; row < c.h; ++row) {
    // With flippedByPart the bottom row is stored first: at height 240, row 0 takes y = 239.
    const int y = flippedByPart ? c.h - 1 - row : row;
    for (int x = 0; x < c.w; ++x) {
      const Rgb& v = c.at(x, y);
      *p++ = Byte(v.b);
      *p++ = Byte(v.g);
      *p++ = Byte(v.r);
      if (bytes == 4) *p++ = alpha ? Byte(alpha->at(x, y)) : 255;
    }
  }
  Raw(name, std::move(out));
}

void Show::Raw(const std::string& name, std::vector<uint8_t> bytes) {
  members_.push_back({name, std::move(bytes)});
}

bool Show::WriteLoose(const std::string& dir) const {
  for (const Member& m : members_) {
    std::string rel = m.name;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    size_t slash = rel.find('/');
    // Replaces the first folder with data: x\a\b.tga lands in data/a/b.tga. A name without a
    // folder goes straight into dir.
    if (slash != std::string::npos) rel = "data" + rel.substr(slash);
    if (!WriteFile(fs::path(dir) / rel, m.bytes)) return false;
  }
  return true;
}

bool Show::Pack(const std::string& archive, const std::string& extraDir) const {
  // Works on a copy, so files from extraDir replace members of the same name in this archive only.
  std::vector<Member> all = members_;
  std::error_code ec;
  if (!extraDir.empty() && fs::is_directory(extraDir, ec)) {
    std::vector<fs::path> extra;
    for (fs::recursive_directory_iterator it(extraDir, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) extra.push_back(it->path());
    std::sort(extra.begin(), extra.end());
    for (const fs::path& p : extra) {
      std::string name;
      // Joins the path below extraDir with backslashes, so data/new.gif there matches the member
      // data\new.gif.
      for (const fs::path& part : p.lexically_relative(extraDir)) {
        if (!name.empty()) name += '\\';
        name += part.string();
      }
      Member m{name, {}};
      if (FILE_ReadDisk(p.c_str(), &m.bytes) != FILE_DISK_OK) {
        fprintf(stderr, "prismar-content: cannot read %s\n", p.c_str());
        return false;
      }
      all.erase(std::remove_if(all.begin(), all.end(),
                               [&](const Member& o) { return o.name == name; }),
                all.end());
      all.push_back(std::move(m));
    }
  }
  // Sorting by name makes the archive order independent of the order in which members were added.
  std::sort(all.begin(), all.end(),
            [](const Member& a, const Member& b) { return a.name < b.name; });
  std::vector<uint8_t> bytes;
  CONCAT_AppendHeader(&bytes, (uint32_t)all.size());
  COXCompressor codec;  // a fresh window: the same members give the same bytes
  uint64_t decoded = 0, zlibTotal = 0;
  for (const Member& m : all) {
    if (!CONCAT_AppendMember(&bytes, m.name.c_str(), m.bytes.data(), (uint32_t)m.bytes.size(),
                             codec))
      return false;
    decoded += m.bytes.size();
    // packed goes in as the buffer's capacity and comes back as the compressed size. This zlib
    // pass only feeds the printed comparison.
    uLongf packed = compressBound((uLong)m.bytes.size());
    std::vector<uint8_t> z(packed);
    if (compress2(z.data(), &packed, m.bytes.data(), (uLong)m.bytes.size(), 9) == Z_OK)
      zlibTotal += packed;
  }
  std::vector<uint8_t> done = bytes;
  if (!WriteFile(archive, done)) return false;
  printf("%s: %zu members, %llu bytes decoded, %zu bytes stored (%.1f%%); zlib -9 on the same "
         "members: %llu bytes (%.1f%%), archive / zlib = %.2f\n",
         archive.c_str(), all.size(), (unsigned long long)decoded, bytes.size(),
         100.0 * (double)bytes.size() / (double)decoded, (unsigned long long)zlibTotal,
         100.0 * (double)zlibTotal / (double)decoded, (double)bytes.size() / (double)zlibTotal);
  return true;
}

}  // namespace art

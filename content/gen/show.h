// The show being generated: its members (named as the parts ask for them) in the formats the
// loaders read, written as a loose tree and packed into the archive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"

namespace art {

struct Member {
  std::string name;  // e.g. "data\\tes_logo.gif", "DATA\\PARTRA.GIF"
  std::vector<uint8_t> bytes;
};

class Show {
 public:
  // GIF through giflib: one image, a global table of 256 entries (0..255 components), no
  // extension block, not interlaced.
  bool Gif(const std::string& name, int w, int h, const std::vector<uint8_t>& indices,
           const std::vector<uint8_t>& palette768);
  // An 8-bit intensity picture (0..1 -> index 0..255) with a palette (grey when empty).
  bool GifGray(const std::string& name, const Gray& g, const std::vector<uint8_t>& palette = {});
  // A colour picture reduced to 256 colours.
  bool GifColor(const std::string& name, const Color& c, bool dither = true);
  // Uncompressed TGA of 24 or 32 bits; the header says bottom-left origin. Rows are written in
  // the order the show wants them in memory (row 0 of c first), unless flippedByPart: then the
  // bottom row comes first, as the part turns the picture over after loading it. alpha is the
  // fourth byte of 32-bit files (null: 255).
  void Tga(const std::string& name, const Color& c, int bpp, bool flippedByPart = false,
           const Gray* alpha = nullptr);
  void Raw(const std::string& name, std::vector<uint8_t> bytes);

  const std::vector<Member>& members() const { return members_; }
  // Writes every member below dir (the first name component as "data", the rest as spelled).
  bool WriteLoose(const std::string& dir) const;
  // Builds the archive from the members plus every file below extraDir (when it exists),
  // named by their relative paths with backslashes; a file of the same name replaces a member.
  // Prints the sizes and the ratio against zlib at level 9 on the same members.
  bool Pack(const std::string& archive, const std::string& extraDir) const;

 private:
  std::vector<Member> members_;
};

}  // namespace art

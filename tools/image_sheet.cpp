// prismar-tool image sheet: a contact sheet of every picture below a show directory, each
// with its name, size and depth, as the show's own loaders read them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/memory.h"
#include "export/png.h"
#include "files/diskread.h"
#include "image/image.h"
#include "video/overlay.h"

namespace fs = std::filesystem;

int ImageSheetMain(const char* dir, const char* out);

namespace {

// A cell leaves 16 pixels beside the thumbnail and 30 below its height, which hold the margins and
// two label lines. Changing the thumbnail size means changing the cell size with it.
constexpr int kThumbW = 160, kThumbH = 120, kCellW = 176, kCellH = 150, kColumns = 6;

// Labels in the overlay's 5 x 7 font.
void Label(std::vector<uint32_t>& sheet, int width, int x, int y, const std::string& text,
           uint32_t colour) {
  // The height follows from the buffer size, so width has to be the row length the sheet was
  // allocated with.
  int height = (int)(sheet.size() / (size_t)width);
  OVERLAY_DrawGlyphs(sheet.data(), width, height, width, x, y, text.c_str(), colour);
}

bool IsPicture(const fs::path& p) {
  // Compares in lower case, so "LOGO.TGA" counts as a picture too. The cast to unsigned char is
  // needed because tolower is undefined for negative char values.
  std::string e = p.extension().string();
  for (char& c : e) c = (char)tolower((unsigned char)c);
  return e == ".gif" || e == ".tga" || e == ".bmp";
}


// The picture's colour at (x, y) as 0x00RRGGBB; 8-bit pictures through their palette (grey
// when they have none).
uint32_t PixelOf(const TImage* im, int x, int y) {
  // x and y must already lie inside the picture; the caller clamps them.
  const uint8_t* p = im->Bits + (size_t)y * im->Pitch;
  if (im->Bpp == 8) {
    uint8_t i = p[x];
    // Multiplying by 0x010101 copies the byte into red, green and blue: 0x80 becomes 0x808080.
    if (!im->Paleta) return (uint32_t)i * 0x010101u;
    return (uint32_t)(im->Paleta[3 * i] * 4) << 16 | (uint32_t)(im->Paleta[3 * i + 1] * 4) << 8 |
           (uint32_t)(im->Paleta[3 * i + 2] * 4);
  }
  // 24-bit and 32-bit pictures share this path: the first three bytes are blue, green, red in
  // both, and just the step between pixels differs, 3 or 4 bytes.
  const int bytes = im->Bpp / 8;
  const uint8_t* q = p + (size_t)x * bytes;
  return (uint32_t)q[2] << 16 | (uint32_t)q[1] << 8 | q[0];
}

}  // namespace

int ImageSheetMain(const char* dir, const char* out) {
  std::error_code ec;
  // The error_code overload turns a missing path into false instead of an exception, so it ends in
  // the message below.
  if (!fs::is_directory(dir, ec)) {
    fprintf(stderr, "prismar-tool image: %s is not a folder\n", dir);
    return 1;
  }
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && IsPicture(it->path())) files.push_back(it->path());
  // Directory iteration has no defined order; sorting gives the same folder the same sheet on each
  // run.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    fprintf(stderr, "prismar-tool image: no GIF, TGA or BMP pictures below %s\n", dir);
    return 1;
  }
  // Rounds up so that a partly filled last row gets its space: 7 pictures give (7 + 5) / 6 = 2
  // rows.
  const int rows = ((int)files.size() + kColumns - 1) / kColumns;
  const int width = kColumns * kCellW, height = rows * kCellH;
  std::vector<uint32_t> sheet((size_t)width * height, 0x00202428u);
  int failed = 0;
  for (size_t n = 0; n < files.size(); ++n) {
    // Top left corner of the thumbnail, inset 8 and 6 pixels into its cell. Picture 7 sits in
    // column 1, row 1, so cx = 176 + 8 = 184 and cy = 150 + 6 = 156.
    const int cx = (int)(n % kColumns) * kCellW + 8, cy = (int)(n / kColumns) * kCellH + 6;
    std::string name = files[n].lexically_relative(dir).string();
    std::vector<uint8_t> data;
    std::string ext = files[n].extension().string();
    for (char& c : ext) c = (char)tolower((unsigned char)c);
    TImage* im = nullptr;
    if (FILE_ReadDisk(files[n].c_str(), &data) == FILE_DISK_OK) {
      const uint32_t size = (uint32_t)data.size();
      // The loader is picked by extension. BMP can be the fallback because IsPicture let through
      // no more than these three extensions.
      im = ext == ".gif"   ? GIF_LoadMem(data.data(), size, name.c_str())
           : ext == ".tga" ? TGA_LoadMem(data.data(), size, name.c_str())
                           : BMP_LoadMem(data.data(), size, name.c_str());
    }
    // The name is drawn before the picture is checked, so a cell marked "unreadable" still says
    // which file it stands for.
    Label(sheet, width, cx, cy + kThumbH + 4, name, 0x00F0F0F0u);
    if (!im || !im->Bits || im->Width <= 0 || im->Height <= 0 ||
        (im->Bpp != 8 && im->Bpp != 24 && im->Bpp != 32)) {
      Label(sheet, width, cx, cy + kThumbH + 14, "unreadable", 0x00FF6060u);
      // A bad picture costs its own cell and not the sheet: the loop goes on, the PNG is still
      // written, and the count turns the exit status into 1 at the end.
      failed++;
      continue;
    }
    char info[64];
    snprintf(info, sizeof info, "%dx%d %d bpp%s", (int)im->Width, (int)im->Height, (int)im->Bpp,
             im->Bpp == 8 && im->Paleta ? " pal" : "");
    Label(sheet, width, cx, cy + kThumbH + 14, info, 0x00A0C8FFu);
    // Scale down to fit the thumbnail box (never up), keeping the proportions; rows as the
    // loader stores them.
    const float k = std::min(1.0f, std::min((float)kThumbW / (float)im->Width,
                                            (float)kThumbH / (float)im->Height));
    // A 320 x 200 picture has k = min(0.5, 0.6) = 0.5 and becomes 160 x 100. max() keeps very flat
    // pictures visible: 1000 x 2 gives k = 0.16 and a height of 0.32, which would truncate to no
    // rows.
    const int tw = std::max(1, (int)((float)im->Width * k)), th = std::max(1, (int)((float)im->Height * k));
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        // Takes the nearest stored pixel without averaging. Dividing by a rounded k can land one
        // past the last column or row, so min() keeps PixelOf inside the picture.
        int sx = std::min(im->Width - 1, (int)((float)x / k)), sy = std::min(im->Height - 1, (int)((float)y / k));
        sheet[(size_t)(cy + y) * width + cx + x] = PixelOf(im, sx, sy);
      }
    IMAGE_Free(im);
  }
  if (!EXPORT_WritePngBgrx(out, sheet.data(), width, height, width)) {
    fprintf(stderr, "prismar-tool image: cannot write %s\n", out);
    return 1;
  }
  printf("%s: %zu pictures from %s%s\n", out, files.size(), dir,
         failed ? " (some unreadable)" : "");
  return failed ? 1 : 0;
}

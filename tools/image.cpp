// prismar-tool image: show what the loaders make of a picture, and write it out as a PNG.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "files/file.h"
#include "export/png.h"
#include "image/image.h"
#include "tool.h"

// Declared outside the unnamed namespace on purpose: inside it, this would name a separate
// function with internal linkage, and the call in ImageMain would not reach the definition in
// image_sheet.cpp.
int ImageSheetMain(const char* dir, const char* out);  // image_sheet.cpp

namespace {

void Usage(FILE* out) {
  fprintf(out,
          "usage: prismar-tool image info FILE\n"
          "       prismar-tool image topng FILE OUT.png [--depth 8|32]\n"
          "       prismar-tool image sheet DIR OUT.png\n"
          "       prismar-tool image icon FILE OUT.png --crop LEFT,TOP,SIDE [--size N]\n"
          "\n"
          "Loads a GIF, TGA or BMP picture with the show's own loaders (chosen by the\n"
          "extension). info prints its width, height, bits per pixel and whether it has a\n"
          "palette, as the decoder stored it. topng writes the record that IMAGE_Load gives\n"
          "for the depth (default 32) as a PNG, rows in stored order: an 8-bit picture as a\n"
          "palette PNG (six-bit components times four), a 32-bit one as RGB.\n"
          "sheet draws every picture below DIR, with its name, size and depth, into one PNG.\n"
          "icon averages the square LEFT,TOP,SIDE of the picture down to N x N (default 128).\n"
          "Exit status: 0 done, 1 the picture or the PNG failed, 2 usage.\n");
}

// The file layer reads names below the show directory: the picture's own directory becomes
// the show directory and its file name the name to load.
std::string UseDirectoryOf(const char* path) {
  // Splits at the last slash: "pics/logo.gif" makes "pics" the show directory and returns
  // "logo.gif". The show directory is state of the file layer, so this has to run before the
  // IMAGE_ call that takes the returned name.
  std::string p = path;
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) {
    FILE_SetShowDir(".");
    return p;
  }
  // A slash at position 0 would leave an empty directory part, so "/logo.gif" gets the root
  // itself.
  FILE_SetShowDir(slash == 0 ? "/" : p.substr(0, slash).c_str());
  return p.substr(slash + 1);
}

// Through the export's writers: the PNG appears whole under its name or not at all, and a
// link planted at the name is replaced, not written through.
bool WritePng(const TImage* image, const char* out) {
  bool ok;
  if (image->Bpp == 8 && image->Paleta) {
    uint8_t colours[768];
    for (int i = 0; i < 768; i++) colours[i] = (uint8_t)(image->Paleta[i] * 4);
    ok = EXPORT_WritePngPalette(out, image->Bits, image->Width, image->Height, image->Pitch, colours);
  } else if (image->Bpp == 8) {
    ok = EXPORT_WritePngGray(out, image->Bits, image->Width, image->Height, image->Pitch);
  } else {
    // Blue, green, red (and a fourth byte) in memory: red, green, blue in the PNG.
    const size_t bytesPerPixel = (size_t)image->Pitch / (size_t)image->Width;
    std::vector<uint8_t> rgb((size_t)image->Width * image->Height * 3);
    for (int32_t y = 0; y < image->Height; y++) {
      const uint8_t* in = image->Bits + (size_t)y * image->Pitch;
      uint8_t* row = rgb.data() + (size_t)y * image->Width * 3;
      for (int32_t x = 0; x < image->Width; x++) {
        row[3 * x + 0] = in[bytesPerPixel * x + 2];
        row[3 * x + 1] = in[bytesPerPixel * x + 1];
        row[3 * x + 2] = in[bytesPerPixel * x + 0];
      }
    }
    ok = EXPORT_WritePngRgb(out, rgb.data(), image->Width, image->Height, false);
  }
  if (!ok) fprintf(stderr, "prismar-tool image: writing %s failed\n", out);
  return ok;
}

int Info(const char* path) {
  std::string name = UseDirectoryOf(path);
  TImage* image = IMAGE_LoadAsStored(name.c_str());
  if (!image) return 1;  // the loader has said why
  printf("width %d\nheight %d\nbpp %d\npalette %s\n", (int)image->Width, (int)image->Height,
         (int)image->Bpp, image->Paleta ? "yes" : "no");
  return 0;
}

int ToPng(const char* path, const char* out, int depth) {
  std::string name = UseDirectoryOf(path);
  TImage* image = IMAGE_Load(name.c_str(), depth);
  if (!image) return 1;
  // A non-null record is not enough: these checks establish what WritePng relies on, namely pixels
  // to read, a Width it can divide by and one of the two depths it can lay out.
  if (!image->Bits || image->Width <= 0 || image->Height <= 0 ||
      (image->Bpp != 8 && image->Bpp != 32)) {
    // IMAGE_Load gives an empty record when no conversion leads to the depth.
    fprintf(stderr, "prismar-tool image: %s can't be had at %d bits per pixel\n", path, depth);
    return 1;
  }
  return WritePng(image, out) ? 0 : 1;
}

// A square of the picture (left, top, side) averaged down to size x size pixels: the desktop
// icon is the logo's prism.
int Icon(const char* path, const char* out, int left, int top, int side, int size) {
  std::string name = UseDirectoryOf(path);
  TImage* image = IMAGE_Load(name.c_str(), 32);
  if (!image || !image->Bits || image->Bpp != 32) return 1;
  // The whole square has to lie in the picture, because the averaging loops below read Bits
  // without further bounds checks. A square that touches the right or bottom edge is still
  // accepted.
  if (left < 0 || top < 0 || side <= 0 || left + side > image->Width || top + side > image->Height) {
    fprintf(stderr, "prismar-tool image: the square %d,%d,%d is not inside %s (%dx%d)\n", left, top, side,
            path, (int)image->Width, (int)image->Height);
    return 2;
  }
  // Three bytes per icon pixel, rows packed without padding; at the default size of 128 that is
  // 49152 bytes.
  std::vector<uint8_t> rgb((size_t)size * size * 3);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      // The source pixels whose centres fall in this icon pixel (at least one).
      int x0 = left + x * side / size, x1 = std::max(x0 + 1, left + (x + 1) * side / size);
      // Integer division spreads the source over the icon without gaps: with side 300 and size
      // 128, the first three pixels cover offsets 0-1, 2-3 and 4-6. When side is smaller than size
      // the range could be empty, so max() keeps one pixel; side 64 at size 128 shows each source
      // pixel twice.
      int y0 = top + y * side / size, y1 = std::max(y0 + 1, top + (y + 1) * side / size);
      uint32_t sum[3] = {0, 0, 0}, n = 0;
      for (int sy = y0; sy < y1; sy++)
        for (int sx = x0; sx < x1; sx++, n++) {
          // The record is 32-bit here, so pixels are 4 bytes apart. Memory order is blue, green,
          // red, and p[2 - c] turns it into red, green, blue for sum.
          const uint8_t* p = image->Bits + (size_t)sy * image->Pitch + 4 * (size_t)sx;
          for (int c = 0; c < 3; c++) sum[c] += p[2 - c];
        }
      // Adding n / 2 rounds to the nearest value: a sum of 11 over 4 pixels gives (11 + 2) / 4 =
      // 3, where plain division gives 2. n is at least 1, as both ranges hold at least one pixel.
      for (int c = 0; c < 3; c++) rgb[((size_t)y * size + x) * 3 + c] = (uint8_t)((sum[c] + n / 2) / n);
    }
  return EXPORT_WritePngRgb(out, rgb.data(), size, size, false) ? 0 : 1;
}

int ImageMain(int argc, char** argv) {
  // argv[0] is the command name "image", since main hands over its arguments shifted by one; the
  // subcommand is therefore argv[1].
  if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
    Usage(stdout);
    return 0;
  }
  if (argc == 3 && !strcmp(argv[1], "info")) return Info(argv[2]);
  if (argc == 4 && !strcmp(argv[1], "sheet")) return ImageSheetMain(argv[2], argv[3]);
  if ((argc == 6 || argc == 8) && !strcmp(argv[1], "icon") && !strcmp(argv[4], "--crop")) {
    int left, top, side, size = 128;
    char end;
    // The trailing %c catches leftover text: "10,20,64" converts 3 items, "10,20,64x" converts 4
    // and "10,20" converts 2, so 3 alone means a well-formed crop. The size is checked the same
    // way with a count of 1.
    if (sscanf(argv[5], "%d,%d,%d%c", &left, &top, &side, &end) != 3 ||
        (argc == 8 && (strcmp(argv[6], "--size") || sscanf(argv[7], "%d%c", &size, &end) != 1 || size < 16 ||
                       size > 1024))) {
      fprintf(stderr, "prismar-tool image: icon needs --crop LEFT,TOP,SIDE [--size 16..1024]\n");
      return 2;
    }
    return Icon(argv[2], argv[3], left, top, side, size);
  }
  if (argc >= 4 && !strcmp(argv[1], "topng")) {
    int depth = 32;
    for (int i = 4; i < argc; i++) {
      // The value is compared as text, so atoi below sees just "8" or "32". A --depth without a
      // value falls into the error branch, and when the option is repeated the last one counts.
      if (!strcmp(argv[i], "--depth") && i + 1 < argc &&
          (!strcmp(argv[i + 1], "8") || !strcmp(argv[i + 1], "32"))) {
        depth = atoi(argv[++i]);
      } else {
        fprintf(stderr, "prismar-tool image: bad option %s\n", argv[i]);
        Usage(stderr);
        return 2;
      }
    }
    return ToPng(argv[2], argv[3], depth);
  }
  Usage(stderr);
  return 2;
}

// Constructing this object is what adds the command to the list in main.cpp; nothing else refers
// to it.
ToolCommand reg("image", "inspect GIF/TGA/BMP pictures and convert them to PNG", ImageMain);

}  // namespace

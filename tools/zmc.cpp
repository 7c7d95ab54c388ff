// prismar-tool zmc: encodes frames into ".zmc" clips, tells what a clip holds, and writes its
// decoded frames out as grey PNGs.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/memory.h"
#include "base/tempfile.h"
#include "clip/clip.h"
#include "clip/zmc.h"
#include "export/png.h"
#include "files/diskread.h"
#include "image/image.h"
#include "tool.h"

namespace fs = std::filesystem;

namespace {

// Only prints: ZmcMain chooses the stream and the exit status, stdout with 0 when help was asked
// for and stderr with 2 for a wrong call.
void Usage(FILE* out) {
  fprintf(out,
          "usage: prismar-tool zmc encode OUT.zmc FRAME... [--dead-zone N]\n"
          "       prismar-tool zmc info FILE.zmc\n"
          "       prismar-tool zmc frames FILE.zmc DIR [--shift 1|2]\n"
          "\n"
          "encode: every FRAME is a 320 x 200 picture (PNG, GIF, TGA or BMP; colours are\n"
          "taken as grey) or a folder whose pictures are taken in name order. Frame 0 becomes\n"
          "the key frame, the others deltas; the 160 x 50 samples the player shows are\n"
          "exactly those the encoder reconstructs. --dead-zone N leaves a sample alone while\n"
          "it is within N of its target (smaller files, default 0).\n"
          "info: frame count, codes and whether the stream expands to exactly its frames.\n"
          "frames: decodes as the player does and writes DIR/frame0000.png ... as 320 x 200\n"
          "grey pictures (values times four, no noise); --shift is the odd-row shift\n"
          "(1 full rows, 2 scanlines; default 1).\n"
          "Exit status: 0 done, 1 a bad or unreadable clip or picture, 2 usage.\n");
}

// Reports a failure itself, so callers only have to return 1.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  if (FILE_ReadDisk(path.c_str(), out) == FILE_DISK_OK) return true;
  fprintf(stderr, "zmc: cannot read %s\n", path.c_str());
  return false;
}

// ext must be given in lower case with its dot, because only the path's side is folded: "A.PNG"
// matches ".png". The cast to unsigned char keeps tolower defined for bytes above 127.
bool HasExtension(const std::string& path, const char* ext) {
  std::string e = fs::path(path).extension().string();
  for (char& c : e) c = (char)tolower((unsigned char)c);
  return e == ext;
}

// A 320 x 200 grey picture from a PNG (libpng's own conversion) or one of the show's formats
// (loaded at 32 bits, grey = (77 R + 150 G + 29 B) >> 8).
bool LoadGrey(const std::string& path, std::vector<uint8_t>* grey) {
  int32_t w = 0, h = 0;
  if (HasExtension(path, ".png")) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
      fprintf(stderr, "zmc: %s is not a readable PNG\n", path.c_str());
      return false;
    }
    // The format has to be set before PNG_IMAGE_SIZE is used below, since that macro works the
    // buffer size out from it.
    image.format = PNG_FORMAT_GRAY;
    w = (int32_t)image.width;
    h = (int32_t)image.height;
    if (w != ZMC_ImageWidth || h != ZMC_ImageHeight) {
      // png_image_finish_read would release the read state, but a picture of the wrong size never
      // gets that far, so it is released here before falling through to the size message.
      png_image_free(&image);
    } else {
      grey->resize(PNG_IMAGE_SIZE(image));
      if (!png_image_finish_read(&image, nullptr, grey->data(), 0, nullptr)) {
        fprintf(stderr, "zmc: cannot decode %s\n", path.c_str());
        return false;
      }
      return true;
    }
  } else {
    std::vector<uint8_t> data;
    if (!ReadFile(path, &data)) return false;
    TImage* image = IMAGE_LoadMem(data.data(), (uint32_t)data.size(), path.c_str(), 32);
    if (!image || !image->Bits || image->Bpp != 32) {
      fprintf(stderr, "zmc: %s is not a picture the show's loaders read\n", path.c_str());
      return false;
    }
    w = image->Width;
    h = image->Height;
    if (w == ZMC_ImageWidth && h == ZMC_ImageHeight) {
      grey->resize((size_t)w * h);
      for (int32_t i = 0; i < w * h; ++i) {
        // The bytes lie blue, green, red, and the fourth is ignored. The weights add up to 256, so
        // white stays 255, while pure red gives 77 * 255 >> 8 = 76.
        const uint8_t* p = image->Bits + 4 * (size_t)i;
        (*grey)[i] = (uint8_t)((77 * p[2] + 150 * p[1] + 29 * p[0]) >> 8);
      }
      IMAGE_Free(image);
      return true;
    }
    IMAGE_Free(image);
  }
  // Both branches arrive here only with a picture of the wrong size; w and h still hold what it
  // measured.
  fprintf(stderr, "zmc: %s is %d x %d; clip frames are %d x %d\n", path.c_str(), w, h,
          ZMC_ImageWidth, ZMC_ImageHeight);
  return false;
}

// Filters the contents of folders only. A file named on the command line goes to LoadGrey whatever
// its extension.
bool IsPicture(const fs::path& p) {
  for (const char* ext : {".png", ".gif", ".tga", ".bmp"})
    if (HasExtension(p.string(), ext)) return true;
  return false;
}

int Encode(int argc, char** argv) {
  // argv: encode OUT FRAME... [--dead-zone N]
  ZMC_EncodeOptions options;
  std::vector<std::string> inputs;
  for (int i = 2; i < argc; ++i) {
    if (!strcmp(argv[i], "--dead-zone")) {
      char* end = nullptr;
      long v = i + 1 < argc ? strtol(argv[i + 1], &end, 10) : -1;
      // The order of these tests matters: with no value after the option, end is still null and
      // must not be dereferenced. *end refuses trailing text such as "12x".
      if (i + 1 >= argc || *end || v < 0 || v > 63) {
        fprintf(stderr, "zmc: --dead-zone takes a number 0..63\n");
        return 2;
      }
      options.deadZone = (int32_t)v;
      ++i;
    } else {
      inputs.push_back(argv[i]);
    }
  }
  if (inputs.empty()) {
    fprintf(stderr, "zmc: encode needs at least one frame\n");
    return 2;
  }
  std::vector<std::string> files;
  for (const std::string& in : inputs) {
    // With an error_code these calls report failure instead of throwing. A path that does not
    // exist counts as no folder, is kept as a file, and is reported when LoadGrey tries to read
    // it.
    std::error_code ec;
    if (fs::is_directory(in, ec)) {
      std::vector<std::string> found;
      for (const fs::directory_entry& e : fs::directory_iterator(in, ec))
        if (e.is_regular_file() && IsPicture(e.path())) found.push_back(e.path().string());
      // Directory iteration has no defined order, so the sort is what fixes the frame order. It
      // compares text, not numbers: "10.png" comes before "9.png" unless the names are
      // zero-padded. Separate arguments keep their command line order.
      std::sort(found.begin(), found.end());
      if (found.empty()) fprintf(stderr, "zmc: warning: no pictures in %s\n", in.c_str());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.push_back(in);
    }
  }
  // Checked before the sample buffer is sized from the number of files. An empty folder alone is
  // just a warning; it ends the run here only if no other argument gave a frame.
  if (files.empty() || files.size() > ZMC_MaxFrames) {
    fprintf(stderr, "zmc: a clip holds 1 to %u frames, not %zu\n", ZMC_MaxFrames, files.size());
    return 1;
  }
  // All frames sit in one block, frame f starting at f * ZMC_Samples, which is how ZMC_Encode
  // receives them. grey is scratch space reused for each picture.
  std::vector<uint8_t> samples(files.size() * ZMC_Samples), grey;
  for (size_t f = 0; f < files.size(); ++f) {
    if (!LoadGrey(files[f], &grey)) return 1;
    ZMC_SamplesFromImage(grey.data(), ZMC_ImageWidth, samples.data() + f * ZMC_Samples);
  }
  std::vector<uint8_t> file;
  ZMC_EncodeStats stats;
  if (!ZMC_Encode(samples.data(), (uint32_t)files.size(), options, &file, nullptr, &stats))
    return 1;
  // Whole or not at all, and a link at the name replaced, never written through.
  TEMPFILE_File out;
  // The steps run in order and stop at the first failure, so Commit is reached only after a
  // complete write. The message reads errno before Discard, which could change it.
  if (!TEMPFILE_Create(&out, argv[1]) || !TEMPFILE_Write(&out, file.data(), file.size()) || !TEMPFILE_Commit(&out)) {
    fprintf(stderr, "zmc: cannot write %s: %s\n", argv[1], strerror(errno));
    TEMPFILE_Discard(&out);
    return 1;
  }
  printf("%s: %zu frames, %zu bytes (%u literals, %u zero runs, %u value runs, largest "
         "sample error %u)\n",
         argv[1], files.size(), file.size(), stats.literals, stats.zeroRuns, stats.valueRuns,
         stats.maxError);
  return 0;
}

// Walks the code stream the way the decoder does, counting what it finds.
struct Census {
  uint64_t literals = 0, zeroRuns = 0, valueRuns = 0, keyFrames = 0;
  // counted is progress towards the frame total, expanded what the codes yield. They part at key
  // frames, where counted takes a whole frame and expanded two more than the nibbles really
  // copied.
  uint64_t counted = 0, expanded = 0;  // nibbles
  bool truncated = false;
  uint64_t codesLeft = 0;              // codes after the count is reached
};

// Needs at least the two bytes of the frame count in data, or the subtraction below wraps; Info
// checks this first.
Census Count(const std::vector<uint8_t>& data, uint32_t frames) {
  Census c;
  const uint64_t total = (data.size() - 2) * 2;
  uint64_t at = 0;
  // Hands out the low nibble of each byte first: 0xA3 gives 3, then 10. At the end it returns
  // false and leaves *v alone.
  auto next = [&](uint8_t* v) {
    if (at >= total) return false;
    uint8_t b = data[2 + (at >> 1)];
    *v = (at & 1) ? (uint8_t)(b >> 4) : (uint8_t)(b & 15);
    at++;
    return true;
  };
  const uint64_t want = (uint64_t)frames * ZMC_NibblesPerFrame;
  uint8_t code, c2, n;
  // Each pass reads at least one nibble, so the loop ends even on runs of length 0. A run may
  // carry counted past want: with 3 nibbles to go, a run of 5 ends 2 over.
  while (c.counted < want) {
    if (!next(&code)) {
      c.truncated = true;
      break;
    }
    if (code < ZMC_CodeZeroRun) {
      c.literals++;
      c.counted++;
      c.expanded++;
    } else if (code == ZMC_CodeZeroRun) {
      // A code cut off before its length is not counted; the next pass finds no nibble left and
      // sets truncated. The value run below ends the same way.
      if (!next(&n)) continue;
      c.zeroRuns++;
      c.counted += n;
      c.expanded += n;
    } else if (next(&c2)) {
      // The second nibble decides: ZMC_CodeEscape marks a key frame, whose codes follow directly,
      // and anything else is the value of a run whose length comes next.
      if (c2 == ZMC_CodeEscape) {
        c.keyFrames++;
        uint64_t copy = std::min<uint64_t>(ZMC_KeyFrameCodes, total - at);
        at += copy;
        // Has to be set here, because counted takes a full frame even for a short copy and the
        // loop may then end without another read.
        if (copy < (uint64_t)ZMC_KeyFrameCodes) c.truncated = true;
        c.counted += ZMC_NibblesPerFrame;
        c.expanded += 2 + copy;
      } else if (next(&n)) {
        c.valueRuns++;
        c.counted += n;
        c.expanded += n;
      }
    }
  }
  c.codesLeft = total - at;
  return c;
}

int Info(const char* path) {
  std::vector<uint8_t> data;
  if (!ReadFile(path, &data)) return 1;
  if (data.size() < 2) {
    fprintf(stderr, "zmc: %s is too short to hold a frame count\n", path);
    return 1;
  }
  // The count is stored low byte first: 0x2C 0x01 is 300 frames.
  uint32_t frames = (uint32_t)data[0] | (uint32_t)data[1] << 8;
  Census c = Count(data, frames);
  // Printed before the clip is opened, so a damaged file still shows its figures. expanded is
  // halved because it counts nibbles. With 0 frames Count reads nothing and the whole stream shows
  // up as codes left.
  printf("file %s\nbytes %zu\nframes %u\nkey frames %llu\nliterals %llu\nzero runs %llu\n"
         "value runs %llu\ncounted nibbles %llu of %llu\nexpanded bytes %llu of %u\n"
         "codes after the last frame %llu\n",
         path, data.size(), frames, (unsigned long long)c.keyFrames,
         (unsigned long long)c.literals, (unsigned long long)c.zeroRuns,
         (unsigned long long)c.valueRuns, (unsigned long long)c.counted,
         (unsigned long long)frames * ZMC_NibblesPerFrame, (unsigned long long)c.expanded / 2,
         frames ? ZMC_ExpandedSize(frames) : 0, (unsigned long long)c.codesLeft);
  TVideoClip clip;
  bool ok = CLIP_Init(&clip) && CLIP_OpenMem(&clip, data.data(), (uint32_t)data.size(), path);
  printf("state %s\n", ok ? "ok" : "damaged");
  return ok ? 0 : 1;
}

int Frames(const char* path, const char* dir, int32_t shift) {
  std::vector<uint8_t> data;
  if (!ReadFile(path, &data)) return 1;
  TVideoClip clip;
  // Opened before the folder is made, so a clip that fails to open leaves no new folder behind.
  if (!CLIP_Init(&clip) || !CLIP_OpenMem(&clip, data.data(), (uint32_t)data.size(), path))
    return 1;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // This test decides rather than the result of create_directories, so a folder that already
  // exists is accepted.
  if (!fs::is_directory(dir, ec)) {
    fprintf(stderr, "zmc: cannot make the folder %s\n", dir);
    return 1;
  }
  // Set before the first CLIP_Advance, so that it holds for every frame written.
  clip.rowShift = shift;
  std::vector<uint8_t> grey((size_t)ZMC_ImageWidth * ZMC_ImageHeight);
  for (int32_t f = 0; f < clip.frameCount; ++f) {
    // Called once per frame and in order: the frames after a key frame are deltas, so none can be
    // skipped.
    const uint8_t* image = CLIP_Advance(&clip);
    // Scales by four, so a sample of 63 becomes 252, not 255.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = (uint8_t)(image[i] << 2);
    char name[32];
    // Four digits keep name order equal to frame order up to frame 9999, which is the order encode
    // uses when given the folder.
    snprintf(name, sizeof name, "/frame%04d.png", (int)f);
    std::string out = std::string(dir) + name;
    // Stops at the first failure; pictures already written stay in the folder.
    if (!EXPORT_WritePngGray(out.c_str(), grey.data(), ZMC_ImageWidth, ZMC_ImageHeight,
                             ZMC_ImageWidth)) {
      fprintf(stderr, "zmc: cannot write %s\n", out.c_str());
      return 1;
    }
  }
  printf("%s: %d frames written to %s\n", path, (int)clip.frameCount, dir);
  return 0;
}

int ZmcMain(int argc, char** argv) {
  if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
    Usage(stdout);
    return 0;
  }
  // Shifts the arguments by one, so Encode sees "encode" as argv[0] and the output name as
  // argv[1]. Missing frames are left for Encode to report.
  if (argc >= 3 && !strcmp(argv[1], "encode")) return Encode(argc - 1, argv + 1);
  if (argc == 3 && !strcmp(argv[1], "info")) return Info(argv[2]);
  if ((argc == 4 || argc == 6) && !strcmp(argv[1], "frames")) {
    int32_t shift = 1;
    if (argc == 6) {
      // strcmp is nonzero on a difference, so just the exact texts "1" and "2" pass, and atoi
      // below never meets anything else.
      if (strcmp(argv[4], "--shift") || (strcmp(argv[5], "1") && strcmp(argv[5], "2"))) {
        Usage(stderr);
        return 2;
      }
      shift = atoi(argv[5]);
    }
    return Frames(argv[2], argv[3], shift);
  }
  Usage(stderr);
  return 2;
}

// The constructor runs during static initialisation, so the command registers itself without a
// call from elsewhere.
ToolCommand reg("zmc", "encode, inspect and decode \".zmc\" video clips", ZmcMain);

}  // namespace

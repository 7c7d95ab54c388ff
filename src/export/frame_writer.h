// PNG frames written by a pool of writer threads. Each writer keeps its deflate state and row
// buffers from one frame to the next and filters every row the same way, so a frame costs one
// copy on the drawing thread and the compression runs beside the show. A frame goes to a new
// temporary file beside NAME (base/tempfile) and is renamed to NAME once it is whole: nothing
// half-written carries a requested name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/deflate_runs.h"

// The row filters of PNG (types 0..4), one for every row of a picture.
enum EXPORT_RowFilter { EXPORT_FILTER_NONE, EXPORT_FILTER_SUB, EXPORT_FILTER_UP, EXPORT_FILTER_AVERAGE, EXPORT_FILTER_PAETH };

// How a picture is written. On the show's pictures (bench/png.cpp, bench/png_frames.sh) about
// one frame in six has at most 256 colours; written as palette indices it deflates in about a
// third of the time of its RGB rows and to two thirds of their size. Rows of palette indices
// deflate best unfiltered, RGB rows best after Paeth.
struct EXPORT_PngSettings {
  EXPORT_RowFilter filter = EXPORT_FILTER_PAETH;       // rows of RGB pictures
  bool runs = true;                                    // deflated by repeats (export/deflate_runs)
  int level = 1;                                       // else libdeflate's level, 0 (stored) to 12
  bool indexed = true;                                 // few colours as a palette
  EXPORT_RowFilter indexFilter = EXPORT_FILTER_NONE;   // rows of palette indices
  bool fused = true;  // Paeth RGB rows filtered straight from the pixels where the processor
                      // has SSSE3 (the same bytes as the plain conversion and filter)
};

// The writers' settings for frames of width x height: palettes where they fit; the view's own
// size (up to 320 x 240 pixels) deflated by repeats, which takes about half of libdeflate's
// level 1 time for files a little smaller (bench/png.cpp); bigger pictures are the view
// scaled, whose repeated pixels libdeflate's general matcher finds far better: level 1 up to
// 640 x 480 pixels and level 2 above. A picture scaled four times (1280 x 960) repeats itself
// in long runs that level 2 finds in less time than level 1, to files 6 % smaller.
EXPORT_PngSettings EXPORT_FrameSettings(int32_t width, int32_t height);

// One writer's reusable encoder: encodes 32-bit pixels (bytes blue, green, red, x; the x byte
// is not written) as a PNG into memory: RGB, or palette indices when the settings allow it
// and the picture has at most 256 colours. Either decodes to the same pixels.
class EXPORT_PngEncoder {
 public:
  explicit EXPORT_PngEncoder(const EXPORT_PngSettings& settings = EXPORT_PngSettings());
  ~EXPORT_PngEncoder();
  EXPORT_PngEncoder(const EXPORT_PngEncoder&) = delete;
  EXPORT_PngEncoder& operator=(const EXPORT_PngEncoder&) = delete;
  // The whole file in bytes(); false when the encoder failed.
  bool Encode(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
  const std::vector<uint8_t>& bytes() const { return out_; }
  // Whether the last picture went out as palette indices.
  bool indexed() const { return indexed_; }

 private:
  bool Index(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
  void Chunk(const char type[4], const uint8_t* data, size_t size);
  struct Stream;
  Stream* z_;
  EXPORT_RunDeflater runs_;
  EXPORT_PngSettings settings_;
  bool indexed_ = false;
  std::vector<uint8_t> prior_, row_, filtered_, out_, packed_;
  std::vector<uint32_t> zeros_;  // the row above the first
  std::vector<uint8_t> indices_;  // the last picture's palette indices, row after row
  std::vector<uint32_t> palette_;  // its colours, 0xRRGGBB, in the order they first came
};

// The memory the pool's frames may take: queued copies and the files the writers hold.
const uint64_t kFramesMemory = 1024ull << 20;
// How many writers and frame buffers a pool of pictures width x height gets when asked for
// threads writers: as asked (two buffers a writer) while (writers + buffers) whole frames fit
// in kFramesMemory, else fewer, down to one writer and two buffers.
struct EXPORT_FramesPlan {
  int writers;
  int buffers;
};
EXPORT_FramesPlan EXPORT_PlanFrames(int32_t width, int32_t height, int threads);
// The frames the pool has written whole under their names since it began (still known after
// EXPORT_FramesEnd).
uint64_t EXPORT_FramesWritten();
// Of them, the frames equal to the one handed in before them, written from its file without
// encoding again (each still a file of its own under its own name).
uint64_t EXPORT_FramesRepeated();

// Starts the pool (threads = 0: as many as suit the machine, at most 8). Frames are queued in
// a few fixed buffers; a full queue makes the caller wait for a writer.
bool EXPORT_FramesBegin(int32_t width, int32_t height, int threads = 0);
// Queues one frame under path (copied at once; the caller may draw on). False once any frame
// has failed: the message was reported and the run should stop.
bool EXPORT_FramesSubmit(const char* path, const uint32_t* pixels, int32_t pitch);
// Waits for every queued frame and stops the writers; false when any frame failed.
bool EXPORT_FramesEnd();

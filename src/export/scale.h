// The view scaled into a bigger (or smaller) picture for export: the 320 x 240 view lands in
// an area of the output (the presenter's Original Ratio viewport), the rest stays black.
// Nearest or bilinear, the two filters the presenter offers; the same scaler serves the video
// export and the scaled PNG frames.
#pragma once
#include <cstdint>
#include <vector>

struct EXPORT_Scaler {
  int32_t srcW = 0, srcH = 0;
  int32_t dstW = 0, dstH = 0;
  int32_t areaX = 0, areaY = 0, areaW = 0, areaH = 0;
  bool bilinear = false;
  bool cut = false;  // the asked-for area reached past the picture: area* is its visible part
  // Nearest: the source column / row of every area column / row.
  // Bilinear: the left/top source index, and the weight of the next one in 1/256.
  std::vector<int32_t> colIndex, rowIndex;
  std::vector<uint16_t> colWeight, rowWeight;
  // Bilinear: every weight a multiple of 2^weightShift (0, or 4 to 8: the rows are then weighed
  // in 16 bits throughout).
  int32_t weightShift = 0;
  // Nearest: the source column / row of every picture column / row; the bars outside the area
  // point one past the view (srcW, srcH), where the YUV path keeps a black edge.
  std::vector<int32_t> colFull, rowFull;
};

// Sets the scaler up for a src view into a dst picture with the view in the given area. The
// area may reach past the picture (or lie wholly outside it): the view is sampled as the whole
// area samples it and cut to the picture. False on sizes that make no picture.
bool EXPORT_ScalerSetup(EXPORT_Scaler* s, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH,
                        int32_t areaX, int32_t areaY, int32_t areaW, int32_t areaH, bool bilinear);
// Scales src (pitch in pixels) into dst (dstPitch in pixels), every pixel of dst written;
// pixels are 0x00RRGGBB (blue the low byte), the top byte of the result is 0.
// Nearest: output pixel (x, y) of the area takes source pixel (floor((x + 0.5) * srcW / areaW),
// likewise y), as a GL_NEAREST texture does. Bilinear: the source is sampled at
// ((x + 0.5) * srcW / areaW - 0.5) with weights in 1/256 and edges clamped (GL_LINEAR with
// clamp to edge); each channel is round-to-nearest of the weighted sum.
void EXPORT_ScalerRun(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* dst,
                      int32_t dstPitch);

// A rectangle of the picture, in pixels.
struct EXPORT_Rect {
  int32_t x, y, w, h;
};
// Scales again only what changed since dst was scaled from `shown` (the view's last copy,
// srcW x srcH, its pitch srcW; updated to src here): the rows of the area that read a source row
// that differs now, whole. The rectangles (at most maxRects, from top to bottom, apart) hold
// every pixel of dst that may have changed; their number is returned, 0 when none did
// (maxRects under 1: nothing is done). dst must
// hold the whole picture scaled from `shown` (EXPORT_ScalerRun); it then holds src's.
int32_t EXPORT_ScalerRunChanged(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* shown,
                                uint32_t* dst, int32_t dstPitch, EXPORT_Rect* rects, int32_t maxRects);

// 0x00RRGGBB pixels (even width and height) into YUV 4:2:0, BT.709 limited range:
// Y = 16 + 219 * (0.2126 R + 0.7152 G + 0.0722 B) / 255 per pixel; U and V from the mean
// R, G, B of each 2 x 2 block. Coefficients in 1/65536, each value rounded to nearest.
void EXPORT_ConvertYuv420(const uint32_t* src, int32_t pitch, int32_t width, int32_t height,
                          uint8_t* y, int32_t yPitch, uint8_t* u, int32_t uPitch, uint8_t* v,
                          int32_t vPitch);

// The scaled picture straight into YUV 4:2:0 (even output sizes): the same values as
// EXPORT_ScalerRun followed by EXPORT_ConvertYuv420, bit for bit. Nearest scaling converts the
// view's own pixels once and spreads them; bilinear goes through a 32-bit picture in scratch.
void EXPORT_ScalerRunYuv420(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch,
                            uint8_t* const planes[3], const int32_t pitches[3],
                            std::vector<uint32_t>* scratch);

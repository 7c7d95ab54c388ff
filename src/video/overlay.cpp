/*
 * Queues short text lines and draws them with a built-in font into a 32-bit frame. The adding
 * functions fill a fixed list under g_lock; OVERLAY_DrawAndClear paints the list and empties it,
 * so a line lasts for one drawing and must be added again to stay visible. The glyph and text
 * drawing functions use neither the list nor the lock, which lets OVERLAY_DrawAndClear call them
 * while it holds g_lock. The lock is not recursive: adding or clearing from inside that drawing
 * would deadlock.
 */
#include "video/overlay.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/window.h"

namespace {
// A 5 x 7 font of our own: each glyph is seven rows of five cells, 'X' lit. Lower-case letters
// are drawn with the capitals.
struct Glyph {
  char c;
  const char* rows;
};
// Each string must hold exactly 35 cells, top row first, because drawing reads all of them without
// checking the length. The '1' begins with the rows "..X..", ".XX.." and "..X..".
const Glyph kGlyphs[] = {
    {'0', ".XXX.X...XX..XXX.X.XXX..XX...X.XXX."}, {'1', "..X...XX....X....X....X....X...XXX."},
    {'2', ".XXX.X...X....X...X...X...X...XXXXX"}, {'3', "XXXX.....X....X.XXX.....X....XXXXX."},
    {'4', "...X...XX..X.X.X..X.XXXXX...X....X."}, {'5', "XXXXXX....XXXX.....X....XX...X.XXX."},
    {'6', "..XX..X...X....XXXX.X...XX...X.XXX."}, {'7', "XXXXX....X...X...X...X....X....X..."},
    {'8', ".XXX.X...XX...X.XXX.X...XX...X.XXX."}, {'9', ".XXX.X...XX...X.XXXX....X...X..XX.."},
    {'A', ".XXX.X...XX...XXXXXXX...XX...XX...X"}, {'B', "XXXX.X...XX...XXXXX.X...XX...XXXXX."},
    {'C', ".XXX.X...XX....X....X....X...X.XXX."}, {'D', "XXXX.X...XX...XX...XX...XX...XXXXX."},
    {'E', "XXXXXX....X....XXXX.X....X....XXXXX"}, {'F', "XXXXXX....X....XXXX.X....X....X...."},
    {'G', ".XXX.X...XX....X.XXXX...XX...X.XXXX"}, {'H', "X...XX...XX...XXXXXXX...XX...XX...X"},
    {'I', ".XXX...X....X....X....X....X...XXX."}, {'J', "..XXX...X....X....X....X.X..X..XX.."},
    {'K', "X...XX..X.X.X..XX...X.X..X..X.X...X"}, {'L', "X....X....X....X....X....X....XXXXX"},
    {'M', "X...XXX.XXX.X.XX.X.XX...XX...XX...X"}, {'N', "X...XX...XXX..XX.X.XX..XXX...XX...X"},
    {'O', ".XXX.X...XX...XX...XX...XX...X.XXX."}, {'P', "XXXX.X...XX...XXXXX.X....X....X...."},
    {'Q', ".XXX.X...XX...XX...XX.X.XX..X..XX.X"}, {'R', "XXXX.X...XX...XXXXX.X.X..X..X.X...X"},
    {'S', ".XXXXX....X.....XXX.....X....XXXXX."}, {'T', "XXXXX..X....X....X....X....X....X.."},
    {'U', "X...XX...XX...XX...XX...XX...X.XXX."}, {'V', "X...XX...XX...XX...XX...X.X.X...X.."},
    {'W', "X...XX...XX...XX.X.XX.X.XX.X.X.X.X."}, {'X', "X...XX...X.X.X...X...X.X.X...XX...X"},
    {'Y', "X...XX...X.X.X...X....X....X....X.."}, {'Z', "XXXXX....X...X...X...X...X....XXXXX"},
    {'.', "..............................XX..."}, {',', ".........................XX...X..X."},
    {':', ".....XX...XX.........XX...XX......."}, {'-', "...............XXX................."},
    {'(', "...X...X...X....X....X.....X.....X."}, {')', ".X.....X.....X....X....X...X...X..."},
    {'/', ".........X...X...X...X...X........."}, {'%', "XX...XX..X...X...X...X...X..XX...XX"},
    {'[', ".XXX..X....X....X....X....X....XXX."}, {']', ".XXX....X....X....X....X....X..XXX."},
    {'=', "..........XXXXX.....XXXXX.........."}, {'+', ".......X....X..XXXXX..X....X......."},
    {'!', "..X....X....X....X....X.........X.."}, {'?', ".XXX.X...X....X...X...X.........X.."},
    {'\'', "..X....X...X......................."}, {'_', "..............................XXXXX"},
    {'\\', "X....X.....X.....X.....X.....X....X"}, {'"', ".X.X..X.X.........................."},
    {'<', "...X...X...X...X.....X.....X.....X."}, {'>', ".X.....X.....X.....X...X...X...X..."},
    {';', "......XX...XX........XX....X...X..."}, {'#', ".X.X..X.X.XXXXX.X.X.XXXXX.X.X..X.X."},
    {'*', ".....X.X.X.XXX.XXXXX.XXX.X.X.X....."}, {'|', "..X....X....X....X....X....X....X.."},
    {'&', ".XX..X..X.X.X...X...X.X.XX..X..XX.X"}, {'@', ".XXX.X...XX.XXXX.X.XX.XXXX.....XXX."},
    {'$', "..X...XXXXX.X...XXX...X.XXXXX...X.."}, {'^', "..X...X.X.X...X...................."},
    {'~', "...........X...X.X.X...X..........."}, {'{', "...XX..X....X...X.....X....X.....XX"},
    {'}', "XX.....X....X.....X...X....X..XX..."}, {'`', ".X.....X.....X....................."},
};

// Gives nullptr for a character without a glyph, the space among them.
const char* GlyphRows(char c) {
  // toupper is undefined for negative values other than EOF, which a plain char above 127 can be;
  // hence the cast.
  char u = (char)toupper((unsigned char)c);
  for (const Glyph& g : kGlyphs)
    if (g.c == u) return g.rows;
  return nullptr;
}

// The position doubles as the key: no two queued lines share both x and y.
struct Line {
  int32_t x, y;
  uint32_t colour;
  char text[256];
};
std::mutex g_lock;
const int kMaxLines = 24;  // the frame counter, live mode's status and error lines
Line g_lines[kMaxLines];
int g_count = 0;
}  // namespace

void OVERLAY_Add(int32_t x, int32_t y, const char* text) { OVERLAY_AddColour(x, y, text, 0xFFFFFF); }

void OVERLAY_AddColour(int32_t x, int32_t y, const char* text, uint32_t colour) {
  std::lock_guard<std::mutex> g(g_lock);
  // A line printed again at the same place replaces the older one.
  int i = 0;
  while (i < g_count && !(g_lines[i].x == x && g_lines[i].y == y)) i++;
  if (i == g_count) {
    // With 24 lines queued a new position is dropped silently, while a queued position can still
    // be given new text.
    if (g_count == kMaxLines) return;
    g_count++;
  }
  g_lines[i].x = x;
  g_lines[i].y = y;
  g_lines[i].colour = colour;
  // strncpy writes no terminator when the text has 255 characters or more, so the last byte is set
  // by hand.
  strncpy(g_lines[i].text, text, 255);
  g_lines[i].text[255] = 0;
}

void OVERLAY_PrintAt(int32_t x, int32_t y, const char* format, ...) {
  if (PLATFORM_IsMinimized()) return;
  char line[256];
  va_list ap;
  va_start(ap, format);
  // Longer output is cut to 255 characters. The formatting is done before OVERLAY_Add takes the
  // lock, so other threads do not wait for it.
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  OVERLAY_Add(x, y, line);
}

bool OVERLAY_Empty() {
  // The answer holds only for this moment: another thread may add a line as soon as the lock is
  // released.
  std::lock_guard<std::mutex> g(g_lock);
  return g_count == 0;
}

void OVERLAY_Clear() {
  std::lock_guard<std::mutex> g(g_lock);
  g_count = 0;
}

void OVERLAY_DrawGlyphs(uint32_t* frame, int32_t width, int32_t height, int32_t pitch, int32_t x,
                        int32_t y, const char* text, uint32_t colour) {
  for (int32_t i = 0; text[i]; i++) {
    const char* rows = GlyphRows(text[i]);
    // A character without a glyph still takes its 6 pixels, since the position comes from i: in "A
    // B" the B starts at x + 12.
    if (!rows) continue;
    for (int r = 0; r < 7; r++)
      for (int c = 0; c < 5; c++) {
        // Five cells and one blank column make the step of 6. Clipping is done for each pixel, so
        // a line may start left of or above the frame and still show the rest.
        int32_t px = x + 6 * i + c, py = y + r;
        if (rows[r * 5 + c] == 'X' && px >= 0 && py >= 0 && px < width && py < height)
          frame[(size_t)py * pitch + px] = colour;
      }
  }
}

void OVERLAY_DrawText(uint32_t* frame, int32_t width, int32_t height, int32_t pitch, int32_t x,
                      int32_t y, const char* text) {
  OVERLAY_DrawTextColour(frame, width, height, pitch, x, y, text, 0xFFFFFF);
}

void OVERLAY_DrawTextColour(uint32_t* frame, int32_t width, int32_t height, int32_t pitch,
                            int32_t x, int32_t y, const char* text, uint32_t colour) {
  // For n characters the box is 6n + 1 pixels wide and 9 high, a margin of one around the glyphs.
  // An empty text still darkens one column at x - 1.
  int32_t n = (int32_t)strlen(text);
  // A dark box one cell wider than the text keeps the line readable over any picture.
  for (int32_t py = y - 1; py < y + 8; py++)
    for (int32_t px = x - 1; px < x + 6 * n; px++)
      if (px >= 0 && py >= 0 && px < width && py < height) {
        uint32_t& p = frame[(size_t)py * pitch + px];
        // Quarters all three channels at once; the mask removes the bits shifted in from the
        // neighbouring channel. 0xFF8040 becomes 0x3FE010 and then 0x3F2010.
        p = (p >> 2) & 0x3F3F3F;
      }
  // The glyphs come after the box, which would otherwise darken them too.
  OVERLAY_DrawGlyphs(frame, width, height, pitch, x, y, text, colour);
}

void OVERLAY_DrawAndClear(uint32_t* frame, int32_t width, int32_t height, int32_t pitch) {
  // The lock is held until the count is reset, so a line added meanwhile waits for the next frame
  // instead of being wiped undrawn.
  std::lock_guard<std::mutex> g(g_lock);
  // Lines are drawn in list order, so where two overlap the later entry's box darkens the earlier
  // text.
  for (int i = 0; i < g_count; i++)
    OVERLAY_DrawTextColour(frame, width, height, pitch, g_lines[i].x, g_lines[i].y, g_lines[i].text,
                           g_lines[i].colour);
  g_count = 0;
}

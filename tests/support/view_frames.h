// The 320 x 240 main view of the part tests and measures of the frames drawn into it, plus the
// public functions a part's registration step adds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct View;

// Makes the 320 x 240 main view (once per process) current and clears it to value.
View* UseMainView(uint32_t value = 0);
// Sets every pixel of the current view.
void ClearView(uint32_t value = 0);
// A copy of the current view.
std::vector<uint32_t> Snapshot();

// Pixels of rows y0..y1 (inclusive) of a 320-wide frame whose colour bytes are not all 0.
int LitPixels(const std::vector<uint32_t>& frame, int y0 = 0, int y1 = 239);
// Pixels that differ between two frames in the bits of mask (0xFFFFFF: the colour alone).
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
              uint32_t mask = 0xFFFFFFFFu);

// The names registerStep adds to the public functions after NOTHING, in order.
std::vector<std::string> RegisteredNames(void (*registerStep)());

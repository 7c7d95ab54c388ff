// The dialog's three pictures, drawn by code: the title lettering, the artwork beside the
// controls and the small emblem (also the About box's icon). Each writes packed RGB bytes,
// 3 per pixel, rows top to bottom, and gives the same picture on every call.
#pragma once
#include <cstdint>

namespace ostrel {

constexpr int kTitleW = 182, kTitleH = 18;
constexpr int kArtworkW = 257, kArtworkH = 233;
constexpr int kEmblemW = 25, kEmblemH = 32;

void DrawTitlePicture(uint8_t* rgb);    // kTitleW x kTitleH
void DrawArtworkPicture(uint8_t* rgb);  // kArtworkW x kArtworkH
void DrawEmblemPicture(uint8_t* rgb);   // kEmblemW x kEmblemH

}  // namespace ostrel

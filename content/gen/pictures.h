// The show's pictures, clips and palette, by group. Each function adds its members to the
// show and returns false (with a message) when a file cannot be made.
#pragma once
#include "show.h"

namespace art {

bool MakeFontAndNoise(Show& show);  // fontzm01, ruido1
bool MakeLogos(Show& show);         // tes_logo, tesfin, tesfin1, logscrll, txt1
bool MakeSprites(Show& show);       // the 64 x 64 flares, suns and particles
bool MakeTextures(Show& show);      // 256 x 256 textures and light maps
bool MakeScenes(Show& show);        // spray2, elite1/2, bruja, abel, quinface, new, alpha1, roto1
bool MakeCredits(Show& show);       // members, code and matrix textures, chips, prism captions
bool MakeClips(Show& show);         // the five ".zmc" clips and "data\video.col"

// Shared motifs.
// A triangular prism seen end-on: its outline as a triangle centred at (cx, cy), side s,
// pointing up, rotated by rot radians.
std::vector<Pt> PrismTriangle(float cx, float cy, float s, float rot = 0);
// Soft round glow: 1 at the centre falling to 0 at radius r, with the given exponent.
inline float Glow(float dx, float dy, float r, float power = 2.0f) {
  float d = std::sqrt(dx * dx + dy * dy) / r;
  return d >= 1 ? 0 : std::pow(1 - d, power);
}

}  // namespace art

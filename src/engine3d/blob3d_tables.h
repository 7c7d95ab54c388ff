// Marching-cubes tables of the Blob3D polygonizer.
#pragma once
#include <cstdint>

// Rows of edge triples ended by 255 (-1).
extern const uint8_t BLOB3D_TriTable[256][16];
// Bit e set when edge e joins a corner below the threshold to one at or above it.
extern const uint16_t BLOB3D_EdgeTable[256];
// The two corners of each edge (a, b).
extern const uint8_t BLOB3D_EdgeCorners[12][2];

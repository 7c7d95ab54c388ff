// GREETZ: greetings to other groups. The turning sphere map with the texture "data\wrd1.gif",
// smeared by inward light streaks, with names that pop up one after another at fixed places,
// each in white with a dark drop shadow and a film-grain noise layer.
#pragma once
#include "parts/part.h"
#include <cstdint>

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part GREETZ_Part;

struct GREETZ_Entry {
  int32_t X;
  int32_t Y;
  float Start;  // window in units of progress * 14
  float End;
  const char* Text;
};

const int32_t GREETZ_EntryCount = 12;

// Loads the texture "data\wrd1.gif" (32 bits, 256 x 256) and the text plane "data\new.gif"
// (8 bits, 320 x 240); false at the first failure. The start time becomes unset.
bool GREETZ_Init();
// Releases each loaded picture and forgets it.
void GREETZ_Free();
// Registers "GREETZ_Play" (sequence) and "GREETZ_Action1" (action).
void GREETZ_Register();

// "GREETZ_Play"(t): d = ms since the first call; the sphere map turned by
// (d / 5000, d / 3500 + pi/2, d / 2000) in rows 20 .. 219; WARP_PushAdd(GBL_Bits, 160, 120, 10);
// the noise picture into the text plane at column rand() % 35; each entry whose window holds
// u = 14t (and again each whose window holds v = 14.5t) drawn at
// (x + rand() % 2, y + rand() % 5) (the vertical jitter drawn first) with advance 16; the view
// darkened by the plane shifted one row and one pixel (70,400 pixels), lightened by the plane;
// GFX_Letterbox.
void GREETZ_Play(float t);
// WARP_MakePush(160, 120, 1.5): every interior pixel samples the point 1.5 pixels further out.
void GREETZ_Action1(float t);

// The greeting table, in order (tests read it).
const GREETZ_Entry* GREETZ_Entries();
// The text plane GREETZ_Play drew into last, or nullptr before GREETZ_Init.
const uint8_t* GREETZ_TextPlane();

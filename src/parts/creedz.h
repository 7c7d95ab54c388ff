// CREEDZ: the credits. One picture per group member, the group and the production shown as a
// flickering, film-grained grey image on black. Its load step also loads the member code,
// face and matrix pictures that CELULA displays (CREEDZ_Image gives them out).
#pragma once
#include "parts/part.h"
#include <cstdint>

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part CREEDZ_Part;

struct TImage;

// The twenty pictures, in load order.
enum CREEDZ_Picture {
  CREEDZ_WordTexture = 0,  // "data\wrd1.gif", 32 bits (loaded only)
  CREEDZ_PlaneA,           // "data\new.gif", 8 bits: work plane A (shared with CELULA)
  CREEDZ_PlaneB,           // "data\new.gif", 8 bits: work plane B
  CREEDZ_Fex,              // "data\fex.gif"
  CREEDZ_Jorvane,          // "data\jorvane.gif"
  CREEDZ_BrecTal,          // "data\brectal.gif"
  CREEDZ_Mireo,            // "data\mireo.gif"
  CREEDZ_Tobar,            // "data\tobar.gif"
  CREEDZ_Quintaris,        // "data\quintar.gif"
  CREEDZ_Group,            // "data\tessarin.gif"
  CREEDZ_Production,       // "data\prismar.gif"
  CREEDZ_FexCode,          // "data\fexTrack.gif"
  CREEDZ_JorvaneCode,      // "data\jorvcode.gif"
  CREEDZ_TobarCode,        // "data\tobacode.gif"
  CREEDZ_BrecCode,         // "data\breccode.gif"
  CREEDZ_MireoCode,        // "data\mireocod.gif"
  CREEDZ_QuintarisFace,    // "data\quinface.gif", 32 bits
  CREEDZ_Matrix1,          // "data\matrix1.gif"
  CREEDZ_Matrix2,          // "data\matrix2.gif"
  CREEDZ_Matrix3,          // "data\matrix3.gif"
  CREEDZ_PictureCount
};

// Loads the twenty pictures in the order above; false (reported) at the first that fails, the
// rest stay unloaded. The work planes and the eight credit pictures must be 320 x 240 at 8
// bits (whole-view planes); CELULA's pictures at least 256 x 256 texels (its textures).
bool CREEDZ_Init();
// Registers "CREEDZ_Play", then the actions "CREEDZ_ActionFex", "CREEDZ_ActionJorvane",
// "CREEDZ_ActionTobar", "CREEDZ_ActionBrec", "CREEDZ_ActionMireo", "CREEDZ_ActionQuintaris",
// "CREEDZ_ActionTessarin", "CREEDZ_ActionPrismar".
void CREEDZ_Register();
// Releases the twenty pictures; CREEDZ_Image then gives nullptr.
void CREEDZ_Free();

// One of the twenty pictures, or nullptr when it is not loaded.
TImage* CREEDZ_Image(CREEDZ_Picture which);

// The sequence: the current picture, its bright shapes shrunk by a flicker level that changes
// every 16 ms, plus scrolling noise, as grey on black. Draws nothing before an action has
// chosen a picture.
void CREEDZ_Play(float t);
// Each action clears the view and makes its picture current.
void CREEDZ_ActionFex(float t);
void CREEDZ_ActionJorvane(float t);
void CREEDZ_ActionTobar(float t);
void CREEDZ_ActionBrec(float t);
void CREEDZ_ActionMireo(float t);
void CREEDZ_ActionQuintaris(float t);
void CREEDZ_ActionTessarin(float t);
void CREEDZ_ActionPrismar(float t);

// Name-table helpers shared by the texture module's two files (texture.cpp and the loader in
// texture_add.cpp, which is kept apart so that users of TEXTURE_Alloc alone need no image code).
#pragma once
#include "engine3d/texture.h"

// The texture added under name (ignoring case) with its count raised, or null.
TW3D_Texture* TEXTURE_FindName(const char* name);
// Stores name with count 1 in the first free entry; reports "No more Texture slots!" when full.
bool TEXTURE_StoreName(const char* name, TW3D_Texture* texture);
// True once TEXTURE_Init made the tables.
bool TEXTURE_Ready();

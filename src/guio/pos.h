// The music position table: for every millisecond of the show, the module position that was
// heard then (0: no sample). Lets a show that starts late start its music at the right place.
#pragma once
#include <cstdint>

void POS_Alloc(int32_t seconds);
void POS_Load();
// Takes the table from the bytes of a GUI.POS file, as POS_Load does from the file.
void POS_LoadBytes(const uint8_t* data, int32_t size);
uint32_t POS_Lookup(int32_t time);
void POS_Save();
void POS_Record(int32_t until);

// Table access for tools and tests.
uint32_t* POS_Table();
int32_t POS_Capacity();
int32_t POS_Count();
bool POS_Loaded();
// Forgets the table (tests).
void POS_Reset();

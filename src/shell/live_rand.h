// Where the program's random sequence stands (RAND_Next(), which the parts draw from unseeded),
// kept and put back, so a jump in live mode draws the same numbers as a fresh start.
#pragma once

void LIVE_SaveRand();
void LIVE_RestoreRand();

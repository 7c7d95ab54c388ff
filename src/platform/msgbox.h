// Message boxes: shown only when a display is there and the run is interactive.
#pragma once
void PLATFORM_MessageBox(const char* caption, const char* text);

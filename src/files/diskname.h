// Disk names of the show: the program asks for files the way its original platform spelled
// them ("data\ruido1.gif", "DATA\PARTR.GIF"). On disk they live below the show directory.
#pragma once
#include <string>

// Maps name to a path below FILE_GetShowDir(): backslashes and slashes separate components,
// each component matches an existing entry without regard to case (the exact spelling wins,
// then the first in byte order); components that do not exist are kept as written, so a new
// file can be created. Refuses (false, with the reason in *problem) an empty name, an
// absolute name or drive letter, and any ".." component.
bool FILE_MapDiskName(const char* name, std::string* path, std::string* problem);

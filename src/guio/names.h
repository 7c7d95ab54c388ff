// Looking names up in the registry for messages: whether a script's name is registered, and
// the registered names nearest to a misspelt one.
#pragma once
#include <string>

// Case-insensitive, NOTHING included.
bool GUIO_IsRegistered(const char* name);
// Up to `count` registered names nearest to `name` (fewest letters to change, ignoring case),
// nearest first, joined by ", "; empty when nothing is near enough to be a likely typo.
std::string GUIO_NearestNames(const char* name, int count);

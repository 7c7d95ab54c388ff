// A part as the driver sees it: its loading, registration and release steps and the catalog
// records of the public functions it registers, in one record the part defines beside its code.
// The driver keeps the one list of these (shell/driver.cpp): loading and registration run down
// the list, release runs back up it.
#pragma once
#include <cstddef>

#include "guio/catalog.h"

struct PARTS_Part {
  const char* name;             // in the profile and in the message of a failed load
  bool (*load)();               // false after reporting with SYSWIN_Error; nullptr: nothing to load
  void (*enroll)();             // its GUIO_AddPublicFunction calls; nullptr: it registers none
  void (*release)();            // frees what load took, also after a load that failed half-way
  const GUIO_Info* records;     // one per name enroll registers
  size_t recordCount;
};

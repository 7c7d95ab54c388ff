// The records of every public function of the show (kind, part, what it does, what it needs).
#pragma once
#include "guio/catalog.h"

// Hands the table to the registry; called before the registration chain.
void PARTS_UseCatalog();

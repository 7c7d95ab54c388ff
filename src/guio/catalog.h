// What each public function is, for the demo maker: one record per name, held by the registry
// beside the function, so the tool's listing and the script checks read what is registered.
#pragma once

enum GUIO_Kind { GUIO_SEQUENCE = 'S', GUIO_ACTION = 'A' };

// The `needs` of a function that loads nothing.
constexpr char GUIO_NO_DATA[] = "nothing";

struct GUIO_Info {
  const char* name;
  char kind;          // GUIO_SEQUENCE or GUIO_ACTION
  const char* part;   // the part that registers it (its loading step loads `needs`)
  const char* what;   // what it draws or changes
  const char* needs;  // the data its part loads for it
  const char* after;  // actions of which one must have run before it ("A|B"), or ""
};

// The table the registry attaches to the names it registers (set before the registrations).
void GUIO_SetCatalog(const GUIO_Info* table, int count);
// The record of a registered name (ignoring case), or nullptr when the table has none.
const GUIO_Info* GUIO_FindInfo(const char* name);
// The table set last, and its size (0 before any).
const GUIO_Info* GUIO_Catalog();
int GUIO_CatalogSize();
// The records of the registry's own names: NOTHING and the window's functions.
extern const GUIO_Info GUIO_OwnRecords[];
extern const int GUIO_OwnRecordCount;

/*
 * Looks names up without regard to case, by linear walks over the registry list and over a table
 * of function records handed in by the caller. GUIO_SetCatalog keeps the table's address, not a
 * copy, and points the registry records into it, so the table must outlive them. Suggestions for a
 * misspelt name come from its edit distance to the registered ones.
 */
#include "guio/names.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

#include "guio/catalog.h"
#include "guio/timeline.h"

namespace {
const GUIO_Info* g_catalog = nullptr;
int g_catalogCount = 0;

// Letters to insert, remove or change to turn a into b, ignoring case (Levenshtein distance).
size_t Distance(const char* a, const char* b) {
  size_t n = strlen(a), m = strlen(b);
  // After pass i, row[j] is the distance from the first i letters of a to the first j of b, so one
  // row is enough.
  std::vector<size_t> row(m + 1);
  for (size_t j = 0; j <= m; j++) row[j] = j;
  for (size_t i = 1; i <= n; i++) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= m; j++) {
      // Saved before the overwrite, as the next column's diagonal: for "cat" and "cut", a against
      // u gives 0 + 1, and the matching t carries that 1 to the result.
      size_t up = row[j];
      bool same = tolower((unsigned char)a[i - 1]) == tolower((unsigned char)b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[m];
}
}  // namespace

bool GUIO_IsRegistered(const char* name) {
  if (!name) return false;
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next)
    if (strcasecmp(((GUIO_Registry*)n->Payload())->name, name) == 0) return true;
  return false;
}

std::string GUIO_NearestNames(const char* name, int count) {
  if (!name || count <= 0) return "";
  struct Near {
    size_t distance;
    const char* name;
  };
  std::vector<Near> found;
  // A likely typo changes at most a third of the name (and at least two letters are allowed).
  size_t limit = std::max<size_t>(2, strlen(name) / 3);
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next) {
    const char* candidate = ((GUIO_Registry*)n->Payload())->name;
    size_t d = Distance(name, candidate);
    bool duplicate = false;
    // Names equal but for case are offered once, in the spelling met first.
    for (const Near& f : found) duplicate |= strcasecmp(f.name, candidate) == 0;
    if (d <= limit && !duplicate) found.push_back({d, candidate});
  }
  // Stable, so equally near names stay in list order.
  std::stable_sort(found.begin(), found.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
  std::string out;
  for (int i = 0; i < count && i < (int)found.size(); i++) out += (i ? ", " : "") + std::string(found[i].name);
  return out;
}

void GUIO_SetCatalog(const GUIO_Info* table, int count) {
  g_catalog = table;
  // A null table gives count 0, so every lookup below misses and resets info to nullptr.
  g_catalogCount = table ? count : 0;
  // Names registered before the table came (NOTHING) get their records now.
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next) {
    GUIO_Registry* r = (GUIO_Registry*)n->Payload();
    r->info = GUIO_FindInfo(r->name);
  }
}

const GUIO_Info* GUIO_Catalog() { return g_catalog; }
int GUIO_CatalogSize() { return g_catalogCount; }

const GUIO_Info* GUIO_FindInfo(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < g_catalogCount; i++)
    if (strcasecmp(g_catalog[i].name, name) == 0) return &g_catalog[i];
  return nullptr;
}

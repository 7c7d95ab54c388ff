// The catalog and the registry hold each other: every registered name has its record with the
// kind it is used as, and every record names a registered function; the nearest-name lookup
// behind the script checks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <strings.h>

#include "guio/catalog.h"
#include "guio/guio.h"
#include "guio/names.h"
#include "guio/timeline.h"
#include "shell/driver.h"

namespace {
class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GUIO_Close();
    GUIO_Init();
    DEMO_RegisterAll();
  }
  void TearDown() override { GUIO_Close(); }
};

TEST_F(CatalogTest, EveryRegisteredNameHasItsRecordAndEveryRecordIsRegistered) {
  std::set<std::string> registered;
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next) {
    const GUIO_Registry* r = (const GUIO_Registry*)n->Payload();
    registered.insert(r->name);
    ASSERT_NE(r->info, nullptr) << r->name << " has no catalog record";
    EXPECT_STRCASEEQ(r->info->name, r->name);
    EXPECT_TRUE(r->info->kind == GUIO_SEQUENCE || r->info->kind == GUIO_ACTION) << r->name;
    EXPECT_NE(*r->info->what, 0) << r->name;
    // What must run first is an action that is registered.
    std::string after = r->info->after;
    for (size_t at = 0; !after.empty() && at <= after.size();) {
      size_t bar = after.find('|', at);
      std::string need = after.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
      const GUIO_Info* ni = GUIO_FindInfo(need.c_str());
      ASSERT_NE(ni, nullptr) << r->name << " needs " << need;
      EXPECT_EQ(ni->kind, GUIO_ACTION) << r->name << " needs " << need;
      EXPECT_TRUE(GUIO_IsRegistered(need.c_str())) << need;
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
  }
  // And the other way round: every record of the parts' list names a registered function.
  ASSERT_GT(GUIO_CatalogSize(), 0);
  for (int i = 0; i < GUIO_CatalogSize(); i++)
    EXPECT_EQ(registered.count(GUIO_Catalog()[i].name), 1u) << GUIO_Catalog()[i].name << " is not registered";
  EXPECT_EQ(registered.size(), (size_t)GUIO_CatalogSize());
}

TEST_F(CatalogTest, NearestNames) {
  struct Case {
    const char* typed;
    const char* want;
  };
  const Case cases[] = {
      {"SCENA_PLASMAN", "SCENA_PLASMAIN"},
      {"fade_anegro", "FADE_ANegro"},
      {"ECPMC_Runeando3", "ECPMC_Runeando1, ECPMC_Runeando2"},
      {"CELULA_RTZI_Action8", "CELULA_RTZI_Action1, CELULA_RTZI_Action2"},
      {"COMPLETELY_DIFFERENT", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GUIO_NearestNames(c.typed, 2), c.want) << c.typed;
  EXPECT_TRUE(GUIO_IsRegistered("nothing"));
  EXPECT_FALSE(GUIO_IsRegistered("SCENA_PLASMAN"));
}
}  // namespace

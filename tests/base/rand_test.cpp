// The program's generator against the C library it was taken from (this build's glibc), from
// the unseeded start and from seeds at the edges, and a kept state played back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "base/rand.h"

namespace {

TEST(Rand, UnseededItStartsWhereTheCLibraryStarts) {
  // The numbers the parts' pictures were drawn with, as printed by a fresh glibc process.
  RAND_Seed(1);
  const int32_t first[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
  for (int32_t want : first) EXPECT_EQ(RAND_Next(), want);
}

TEST(Rand, EverySeedFollowsTheCLibrary) {
  const uint32_t seeds[] = {0, 1, 7, 127773, 2147483646, 2147483647, 2147483648u, 4294967295u};
  for (uint32_t seed : seeds) {
    srand(seed);
    RAND_Seed(seed);
    for (int i = 0; i < 2000; ++i) {
      const int want = rand();
      ASSERT_EQ(RAND_Next(), want) << "seed " << seed << ", number " << i;
    }
  }
}

TEST(Rand, AKeptStatePlaysTheSameNumbersAgain) {
  RAND_Seed(42);
  for (int i = 0; i < 45; ++i) RAND_Next();  // past one turn of the table
  const RandState kept = RAND_Save();
  int32_t first[100];
  for (int32_t& n : first) n = RAND_Next();
  RAND_Restore(kept);
  for (int32_t n : first) EXPECT_EQ(RAND_Next(), n);
  // A state with its read positions outside the table is not taken.
  RandState spoilt = kept;
  spoilt.front = 31;
  const RandState before = RAND_Save();
  RAND_Restore(spoilt);
  const int32_t after = RAND_Next();
  RAND_Restore(before);
  EXPECT_EQ(after, RAND_Next());
}

}  // namespace

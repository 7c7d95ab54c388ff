// The position table as the show uses it: recorded offline, read as "GUI.POS", looked up at
// the start time, and handed to the player.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "files/file.h"
#include "guio/pos.h"
#include "music/it_builder.h"
#include "music/music_fixture.h"
#include "music/render.h"

using namespace musictest;

namespace {
// Writes "GUI.POS" (N, then the entries) into a show directory of its own and loads it into a
// table of the given capacity in seconds.
void LoadTable(const char* dir, int32_t n, const std::vector<uint32_t>& entries, int32_t seconds) {
  std::vector<uint8_t> bytes(4 + entries.size() * 4);
  memcpy(bytes.data(), &n, 4);
  if (!entries.empty()) memcpy(bytes.data() + 4, entries.data(), entries.size() * 4);
  std::string show = TempDir() + "/" + dir;
  mkdir(show.c_str(), 0755);
  FILE* f = fopen((show + "/GUI.POS").c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  FILE_SetShowDir(show.c_str());
  POS_Reset();
  POS_Alloc(seconds);
  POS_Load();
}

class PosTableTest : public MusicTest {
 protected:
  void TearDown() override {
    POS_Reset();
    FILE_SetShowDir(nullptr);
    MusicTest::TearDown();
  }
};
}  // namespace

TEST_F(PosTableTest, ARecordedTableStartsTheMusicWhereTheShowStarts) {
  std::vector<uint8_t> it = ittest::BuildIt(ittest::TwoOrderSong());
  MUSIC_Render* r = MUSIC_RenderOpenMemory(it.data(), it.size(), "two.it");
  std::vector<uint32_t> table(4000);
  int32_t n = MUSIC_RenderPositions(r, 44100, table.data(), 4000);
  MUSIC_RenderClose(r);
  table.resize(size_t(n));
  LoadTable("recorded", n, table, 300);
  EXPECT_EQ(n, POS_Count());
  for (int32_t t = 2000; t < n; t += 7) ASSERT_EQ(table[size_t(t)], POS_Lookup(t)) << t;
  // Past the music's end the last row is found.
  EXPECT_EQ(1u | (31u << 16), POS_Lookup(250000));

  ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
  ASSERT_TRUE(MUSIC_LoadMemory(it.data(), it.size(), "two.it"));
  MUSIC_PlayFrom(POS_Lookup(2525));  // order 1, row 18
  std::vector<float> out(512 * 2);
  MUSIC_Mix(out.data(), 512);
  EXPECT_EQ(1u | (18u << 16), MUSIC_GetPosition());
}

TEST_F(PosTableTest, LookupEdgeCases) {
  // A table sampled frame by frame, every 16 or 17 ms, with a value at every sample.
  std::vector<uint32_t> frames(5000, 0);
  for (int32_t ms = 0, k = 0; ms < 5000; ms += (k++ % 3 == 2) ? 17 : 16) frames[size_t(ms)] = uint32_t(ms / 100 + 1);
  LoadTable("frames", 5000, frames, 300);
  // Below 2000 ms the music starts at its beginning, though the table holds positions there.
  int32_t sampled = 1999;
  while (!frames[size_t(sampled)]) --sampled;
  for (int32_t t : {0, 1, 1500, sampled, 1999}) EXPECT_EQ(0u, POS_Lookup(t)) << t;
  // At 2000 and later: the last sampled millisecond at or before the time.
  for (int32_t t = 2000; t < 2100; ++t) {
    int32_t i = t;
    while (frames[size_t(i)] == 0) --i;
    ASSERT_EQ(frames[size_t(i)], POS_Lookup(t)) << t;
  }

  // The first sample after the start time: nothing before it, so the beginning.
  std::vector<uint32_t> late(4000, 0);
  late[3000] = 7;
  LoadTable("late", 4000, late, 300);
  EXPECT_EQ(0u, POS_Lookup(2500));
  EXPECT_EQ(7u, POS_Lookup(3500));

  // N larger than the table: only the capacity is read, and a lookup past it walks back from
  // the table's last entry.
  std::vector<uint32_t> big(3000, 0);
  big[500] = 5;
  big[999] = 9;
  big[1000] = 10;  // beyond a 1-second table
  LoadTable("big", 3000, big, 1);
  EXPECT_EQ(1000, POS_Capacity());
  EXPECT_EQ(9u, POS_Lookup(2500));

  // N larger than the file: the entries that are there.
  std::vector<uint32_t> cut(2600, 0);
  cut[2100] = 4;
  LoadTable("short", 100000, cut, 300);
  EXPECT_EQ(4u, POS_Lookup(2200));
  EXPECT_EQ(4u, POS_Lookup(90000));
}

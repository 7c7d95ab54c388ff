// prismar-tool pos record / dump, run as the demo maker runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "music/it_builder.h"
#include "music/music_fixture.h"
#include "music/render.h"

using namespace musictest;

namespace {
// status is the tool's exit code, or -1 when it did not exit normally, which matches none of the
// codes expected here.
struct ToolRun {
  int status;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The shell splits args at spaces, so paths go in unquoted and must hold none. Each run overwrites
// tool.out and tool.err, which is why both are read into the result before returning.
ToolRun Tool(const std::string& args) {
  std::string out = TempDir() + "/tool.out", err = TempDir() + "/tool.err";
  std::string command = std::string(PRISMAR_TOOL) + " " + args + " >" + out + " 2>" + err;
  int raw = system(command.c_str());
  ToolRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// The number of entries comes from the file's size, not from the stored N, so callers can compare
// the two. A file too short for N gives -1 and an empty table.
std::vector<uint32_t> ReadTable(const std::string& path, int32_t* n) {
  std::string bytes = Slurp(path);
  std::vector<uint32_t> table;
  *n = -1;
  if (bytes.size() < 4) return table;
  memcpy(n, bytes.data(), 4);
  table.resize((bytes.size() - 4) / 4);
  if (!table.empty()) memcpy(table.data(), bytes.data() + 4, table.size() * 4);
  return table;
}

// N is written as given, whatever the number of entries, so a test can build a table whose count
// is wrong or negative.
std::string WriteTable(const std::string& name, int32_t n, const std::vector<uint32_t>& entries) {
  std::vector<uint8_t> bytes(4 + entries.size() * 4);
  memcpy(bytes.data(), &n, 4);
  if (!entries.empty()) memcpy(bytes.data() + 4, entries.data(), entries.size() * 4);
  return WriteFile(name, bytes);
}
}  // namespace

TEST_F(MusicTest, PosRecordWritesTheTableOfTheWholeModule) {
  std::vector<uint8_t> it = ittest::BuildIt(ittest::TwoOrderSong());
  std::string module = WriteFile("song.it", it), table = TempDir() + "/GUI.POS";
  ToolRun r = Tool("pos record " + module + " " + table);
  ASSERT_EQ(0, r.status) << r.err;
  // Two orders of 32 rows at 50 ms each make 3200 entries, one per millisecond.
  EXPECT_NE(std::string::npos, r.out.find("3200 entries")) << r.out;
  int32_t n;
  std::vector<uint32_t> entries = ReadTable(table, &n);
  ASSERT_EQ(3200, n);
  ASSERT_EQ(size_t(n), entries.size());
  // The same table the renderer gives in process, so non-decreasing and row-exact.
  MUSIC_Render* render = MUSIC_RenderOpenMemory(it.data(), it.size(), "song.it");
  std::vector<uint32_t> expect(4000);
  ASSERT_EQ(n, MUSIC_RenderPositions(render, 44100, expect.data(), 4000));
  MUSIC_RenderClose(render);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(expect[size_t(i)], entries[size_t(i)]) << i;

  // dump: N, then where each row starts.
  ToolRun d = Tool("pos dump " + table);
  ASSERT_EQ(0, d.status) << d.err;
  std::istringstream lines(d.out);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ("N\t3200", first);
  int ms, order, row, k = 1;  // order 0 row 0 is 0, "no sample": the runs start at row 1
  while (lines >> ms >> order >> row) {
    // For example, k = 33 must start at 1650 ms as order 1, row 1.
    EXPECT_EQ(k * 50, ms);
    EXPECT_EQ(k / 32, order);
    EXPECT_EQ(k % 32, row);
    ++k;
  }
  // Rows 1 to 63 were listed, each raising k by one from its start at 1.
  EXPECT_EQ(64, k);

  // --seconds cuts the table; --rate changes only the mixing rate.
  r = Tool("pos record " + module + " " + table + " --seconds 2 --rate 22050");
  ASSERT_EQ(0, r.status) << r.err;
  entries = ReadTable(table, &n);
  EXPECT_EQ(2000, n);
  EXPECT_EQ(2000u, entries.size());
  // 1990 / 50 is step 39, which is 32 + 7: order 1, row 7.
  EXPECT_EQ(1u | (7u << 16), entries[1990]);
}

TEST_F(MusicTest, PosDumpReadsWhatAShortOrOddFileHolds) {
  // N larger than the entries that follow: those are shown, and the damage reported.
  std::string path = WriteTable("short.pos", 1000, {0, 0, 5u << 16, 5u << 16, 0, 6u << 16, 1});
  ToolRun d = Tool("pos dump " + path);
  EXPECT_EQ(1, d.status);
  EXPECT_NE(std::string::npos, d.err.find("only 7 entries")) << d.err;
  // The header's N is shown as stored. Entries 2 and 3 are equal and make one run, entry 5 starts
  // row 6, and the last value, 1, is order 1, row 0.
  EXPECT_EQ("N\t1000\n2\t0\t5\n5\t0\t6\n6\t1\t0\n", d.out);

  // Zeros between samples (a table recorded frame by frame) do not start a new run.
  path = WriteTable("frames.pos", 6, {0, 3, 0, 0, 3, 4});
  d = Tool("pos dump " + path);
  EXPECT_EQ(0, d.status) << d.err;
  // The value 3 at 1 and again at 4 is one run across the zeros; only the 4 at index 5 starts
  // another.
  EXPECT_EQ("N\t6\n1\t3\t0\n5\t4\t0\n", d.out);

  path = WriteTable("empty.pos", 0, {});
  d = Tool("pos dump " + path);
  EXPECT_EQ(0, d.status);
  EXPECT_EQ("N\t0\n", d.out);

  // A negative N, a file shorter than N itself and a missing file each end with status 1.
  EXPECT_EQ(1, Tool("pos dump " + WriteTable("neg.pos", -5, {1, 2})).status);
  EXPECT_EQ(1, Tool("pos dump " + WriteFile("tiny.pos", {1, 0})).status);
  EXPECT_EQ(1, Tool("pos dump " + TempDir() + "/missing.pos").status);
}

TEST_F(MusicTest, PosRefusesBadModulesAndBadUsage) {
  std::string out = TempDir() + "/never.pos";
  ToolRun r = Tool("pos record " + WriteFile("junk.it", {'j', 'u', 'n', 'k'}) + " " + out);
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("Could not load module")) << r.err;
  // This is a valid WAV of 0.1 s, so it is refused for being a stream and not for failing to load.
  std::vector<int16_t> tone(2205, 1000);
  r = Tool("pos record " + WriteFile("tone.wav", ittest::BuildWav(22050, 1, tone)) + " " + out);
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("stream")) << r.err;
  std::string module = WriteFile("ok.it", ittest::BuildIt(ittest::TwoOrderSong()));
  EXPECT_EQ(1, Tool("pos record " + module + " /no/such/dir/GUI.POS").status);
  // Neither refused recording may leave an output file behind.
  EXPECT_FALSE(std::ifstream(out).good());

  const char* usage[] = {"pos", "pos frobnicate", "pos record", "pos record a.it",
                         "pos record a.it b c", "pos record a.it b --seconds",
                         "pos record a.it b --seconds 0", "pos record a.it b --seconds 2x",
                         "pos record a.it b --rate 100", "pos record a.it b --loud",
                         "pos dump", "pos dump a b"};
  // Status 2 marks wrong usage, as against 1 for files that cannot be used. No test here creates
  // a.it, so the arguments have to be judged before the module is opened.
  for (const char* u : usage) EXPECT_EQ(2, Tool(u).status) << u;
  ToolRun help = Tool("pos --help");
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.out.find("pos record MODULE OUT"));
}

// prismar-tool tdf and cox, run as a demo maker runs them.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "files/concat.h"
#include "files/file.h"
#include "files_fixture.h"
#include "tool_runs.h"

using namespace files_test;

namespace {

// stdout and stderr together.
CommandRun Tool(const std::string& args) {
  // The program path is quoted for the shell, but args goes in as it stands, so callers quote
  // their own paths with Q.
  return RunCommand(std::string("'") + PRISMAR_TOOL_PATH + "' " + args + " 2>&1");
}

// Single quotes stop the shell from interpreting spaces and backslashes. The text must not contain
// a single quote itself.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Whether one line of text holds both a and b.
bool LineWith(const std::string& text, const std::string& a, const std::string& b) {
  // Both texts must fall on the same line, which ties a reason to the member it was given for. A
  // last line without a newline is still checked, as the end of the text then stands in for it.
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(at, eol - at);
    if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
    at = eol + 1;
  }
  return false;
}

// The tool runs in a child process, so TearDown only has to undo what a test sets in this one when
// it opens the archive itself.
class ToolTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CONCAT_Free();
    FILE_SetShowDir(nullptr);
  }
  TempDir dir;
  ErrorCapture errors;
};

TEST_F(ToolTest, PackListVerifyExtract) {
  // The contents steer the chunk kinds: noise does not shrink and ends up stored, while the long
  // text compresses. At 2,600,000 bytes the text needs three chunks, two full ones and one of
  // 600,000.
  const Bytes gif = Noise(3000, 1), tga = Picture(320, 240), tgf = Text(2600000), pos = Noise(9, 2);
  ASSERT_TRUE(WriteFile(dir / "src/data/ruido1.gif", gif));
  ASSERT_TRUE(WriteFile(dir / "src/DATA2/Bruja.TGA", tga));
  ASSERT_TRUE(WriteFile(dir / "src/prismar.tgf", tgf));
  ASSERT_TRUE(WriteFile(dir / "src/GUI.POS", pos));
  // The archive inside the folder it packs is left out of itself.
  CommandRun pack = Tool("tdf pack " + Q(dir / "src/orvale.tdf") + " " + Q(dir / "src"));
  ASSERT_EQ(pack.status, 0) << pack.out;
  // On this second run the archive from the first already lies in the source folder. A count of 4
  // members shows it was not packed along with the four files.
  CommandRun again = Tool("tdf pack " + Q(dir / "src/orvale.tdf") + " " + Q(dir / "src"));
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("4 members"), std::string::npos) << again.out;

  CommandRun list = Tool("tdf list " + Q(dir / "src/orvale.tdf"));
  ASSERT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("data\\ruido1.gif"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("DATA2\\Bruja.TGA"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("2600000  3 compressed"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("1 stored"), std::string::npos) << list.out;  // the noise

  CommandRun verify = Tool("tdf verify " + Q(dir / "src/orvale.tdf"));
  EXPECT_EQ(verify.status, 0) << verify.out;

  // The program finds the members under the names it asks for.
  FILE_SetShowDir((dir / "src").c_str());
  CONCAT_Init("orvale.tdf", true);
  ASSERT_TRUE(CONCAT_IsOpen());
  FileHandle f = nullptr;
  // Asked for in capitals although it was packed as data\ruido1.gif, so the lookup has to ignore
  // case.
  ASSERT_TRUE(FILE_Open(&f, "DATA\\RUIDO1.GIF", "rb"));
  Bytes back(FILE_Size(f));
  FILE_Read(back.data(), 1, (uint32_t)back.size(), f);
  EXPECT_EQ(back, gif);
  // Chunks of at most 1,000,000 input bytes.
  for (uint32_t i = 0; i < CONCAT_Count(); ++i) {
    CONCAT_BlockInfo info;
    ASSERT_TRUE(CONCAT_InspectMember(i, &info));
    // Rounds the size up to whole chunks: 3000 bytes give 1, and 2,600,000 give 3. Stored and
    // compressed chunks count alike.
    EXPECT_EQ(info.storedChunks + info.compressedChunks, (info.decodedSize + 999999) / 1000000)
        << CONCAT_GetMember(i)->name;
  }
  CONCAT_Free();

  // The target folder does not exist yet, so extract has to create it along with the member
  // folders.
  CommandRun extract = Tool("tdf extract " + Q(dir / "src/orvale.tdf") + " " + Q(dir / "out"));
  ASSERT_EQ(extract.status, 0) << extract.out;
  const struct {
    const char* path;
    const Bytes& data;
  } files[] = {{"out/data/ruido1.gif", gif}, {"out/DATA2/Bruja.TGA", tga}, {"out/prismar.tgf", tgf},
               {"out/GUI.POS", pos}};
  for (const auto& file : files) {
    Bytes got;
    ASSERT_TRUE(ReadFile(dir / file.path, &got)) << file.path;
    EXPECT_TRUE(got == file.data) << file.path;
  }
}

// Names extract refuses or skips: list and verify warn about each (control characters shown
// escaped, never raw) and exit 1; extract writes only the safe member.
TEST_F(ToolTest, UnsafeMemberNames) {
  // The field shown is the name as it must be printed, and why is a part of the reason on the same
  // line. In the fifth case the first backslash is the separator and the second begins the escape
  // \x1b; ordinary backslashes are not doubled.
  const struct {
    const char* name;
    const char* shown;
    const char* why;
  } cases[] = {
      {"..\\evil.txt", "..\\evil.txt", "a '..' component"},
      {"/tmp/abs.txt", "/tmp/abs.txt", "it is absolute"},
      {"data\\..\\..\\deep.txt", "data\\..\\..\\deep.txt", "a '..' component"},
      {"c:\\x.txt", "c:\\x.txt", "it names a drive"},
      {"data\\\x1b]2;owned\a.txt", "data\\\\x1b]2;owned\\x07.txt", "control characters"},
      {"DATA\\GOOD.TXT", "DATA\\GOOD.TXT", "the same name but for case"},
  };
  // The good member comes first, so DATA\GOOD.TXT is the later of the two equal names and the one
  // that is refused.
  std::vector<Entry> members = {Member("data\\good.txt", FromText("yes"))};
  for (const auto& c : cases) members.push_back(Member(c.name, FromText("no")));
  ASSERT_TRUE(WriteFile(dir / "bad.tdf", Archive(members)));
  for (const char* command : {"list", "verify", "extract"}) {
    SCOPED_TRACE(command);
    std::string args = std::string("tdf ") + command + " " + Q(dir / "bad.tdf");
    // Extraction goes one folder deeper than out, so that ..\evil.txt, if followed, would land in
    // out/evil.txt, where the check below looks.
    if (!strcmp(command, "extract")) args += " " + Q(dir / "out/inner");
    CommandRun r = Tool(args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
    EXPECT_EQ(r.out.find('\a'), std::string::npos);
    for (const auto& c : cases) EXPECT_TRUE(LineWith(r.out, c.shown, c.why)) << c.shown << "\n" << r.out;
  }
  Bytes good;
  ASSERT_TRUE(ReadFile(dir / "out/inner/data/good.txt", &good));
  EXPECT_EQ(good, FromText("yes"));
  EXPECT_FALSE(Exists(dir / "out/evil.txt"));
  EXPECT_FALSE(Exists(dir / "deep.txt"));
  // The skipped duplicate must not even leave its folder behind.
  EXPECT_FALSE(Exists(dir / "out/inner/DATA"));
}

TEST_F(ToolTest, DamageAndUsage) {
  // The member bad declares 10 decoded bytes but stores 20. The directory can still be read, so
  // the damage has to be found in the member and reported by its name.
  Bytes archive = Archive({Member("ok", FromText("fine")), Entry{"bad", 10, {Stored(Noise(20, 3))}}});
  ASSERT_TRUE(WriteFile(dir / "damaged.tdf", archive));
  CommandRun verify = Tool("tdf verify " + Q(dir / "damaged.tdf"));
  EXPECT_EQ(verify.status, 1);
  EXPECT_NE(verify.out.find("CONCAT: damaged member bad"), std::string::npos) << verify.out;
  EXPECT_EQ(Tool("tdf list " + Q(dir / "damaged.tdf")).status, 1);
  ASSERT_TRUE(WriteFile(dir / "not.tdf", FromText("hello")));
  CommandRun notArchive = Tool("tdf verify " + Q(dir / "not.tdf"));
  // Status 1 means the input was bad, whereas a malformed command line gives 2, as the loop below
  // expects.
  EXPECT_EQ(notArchive.status, 1);
  EXPECT_NE(notArchive.out.find("not a readable CONCAT v3.0 archive"), std::string::npos);
  EXPECT_EQ(Tool("tdf verify " + Q(dir / "missing.tdf")).status, 1);

  for (const char* usage : {"tdf", "tdf pack onlyone", "tdf frobnicate x", "cox", "cox compress a",
                            "cox expand --size -3 a b", "cox expand --size"})
    EXPECT_EQ(Tool(usage).status, 2) << usage;
  EXPECT_EQ(Tool("tdf --help").status, 0);
  EXPECT_EQ(Tool("cox --help").status, 0);
}

TEST_F(ToolTest, CoxStreams) {
  ASSERT_TRUE(WriteFile(dir / "abc", FromText("abc")));
  ASSERT_EQ(Tool("cox compress " + Q(dir / "abc") + " " + Q(dir / "abc.cox")).status, 0);
  Bytes stream;
  ASSERT_TRUE(ReadFile(dir / "abc.cox", &stream));
  // Each letter is a 1 bit followed by its eight bits, highest first: 1 01100001, 1 01100010, 1
  // 01100011. Those 27 bits, filled up with five zeros, make B0 D8 AC 60. The zeros read as a
  // match flag with too few bits left for a position, which ends the stream.
  EXPECT_EQ(stream, (Bytes{0xB0, 0xD8, 0xAC, 0x60}));

  const Bytes text = Text(300000);
  ASSERT_TRUE(WriteFile(dir / "text", text));
  ASSERT_EQ(Tool("cox compress " + Q(dir / "text") + " " + Q(dir / "text.cox")).status, 0);
  CommandRun exact = Tool("cox expand --size 300000 " + Q(dir / "text.cox") + " " + Q(dir / "text.out"));
  ASSERT_EQ(exact.status, 0) << exact.out;
  Bytes back;
  ASSERT_TRUE(ReadFile(dir / "text.out", &back));
  EXPECT_TRUE(back == text);
  ASSERT_EQ(Tool("cox expand " + Q(dir / "text.cox") + " " + Q(dir / "text.out2")).status, 0);
  ASSERT_TRUE(ReadFile(dir / "text.out2", &back));
  EXPECT_TRUE(back == text);
  // One byte less than the text needs, so expansion must fail instead of cutting the output short.
  CommandRun small = Tool("cox expand --size 299999 " + Q(dir / "text.cox") + " " + Q(dir / "x"));
  EXPECT_EQ(small.status, 1);
  EXPECT_NE(small.out.find("expands to more than 299999 bytes"), std::string::npos) << small.out;

  // The largest --size takes no more room than the stream can fill: a few runs at once must
  // not each take 2 GiB. The children's peak resident size shows what the tool took.
  CommandRun huge = Tool("cox expand --size 2147483647 " + Q(dir / "abc.cox") + " " + Q(dir / "abc.out"));
  ASSERT_EQ(huge.status, 0) << huge.out;
  ASSERT_TRUE(ReadFile(dir / "abc.out", &back));
  EXPECT_EQ(back, FromText("abc"));
  struct rusage usage;
  // Covers the children already waited for and gives the largest peak among them, not a sum, so
  // the earlier tool runs count too. Linux reports it in kilobytes, which makes the limit 512 MiB.
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 512L * 1024) << "kilobytes at the peak of a child";
}

}  // namespace

// prismar-tool tdf and cox, run as a demo maker runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "capture.h"
#include "files/concat.h"
#include "files/file.h"
#include "files_fixture.h"

using namespace files_test;

namespace {

struct ToolRun {
  int code;
  std::string output;  // stdout and stderr together
};

ToolRun Tool(const std::string& args) {
  std::string cmd = std::string("'") + PRISMAR_TOOL_PATH + "' " + args + " 2>&1";
  ToolRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Q(const std::string& s) { return "'" + s + "'"; }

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
  const Bytes gif = Noise(3000, 1), tga = Picture(320, 240), tgf = Text(2600000), pos = Noise(9, 2);
  ASSERT_TRUE(WriteFile(dir / "src/data/ruido1.gif", gif));
  ASSERT_TRUE(WriteFile(dir / "src/DATA2/Bruja.TGA", tga));
  ASSERT_TRUE(WriteFile(dir / "src/prismar.tgf", tgf));
  ASSERT_TRUE(WriteFile(dir / "src/GUI.POS", pos));
  // The archive inside the folder it packs is left out of itself.
  ToolRun pack = Tool("tdf pack " + Q(dir / "src/orvale.tdf") + " " + Q(dir / "src"));
  ASSERT_EQ(pack.code, 0) << pack.output;
  ToolRun again = Tool("tdf pack " + Q(dir / "src/orvale.tdf") + " " + Q(dir / "src"));
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_NE(again.output.find("4 members"), std::string::npos) << again.output;

  ToolRun list = Tool("tdf list " + Q(dir / "src/orvale.tdf"));
  ASSERT_EQ(list.code, 0) << list.output;
  EXPECT_NE(list.output.find("data\\ruido1.gif"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("DATA2\\Bruja.TGA"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("2600000  3 compressed"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("1 stored"), std::string::npos) << list.output;  // the noise

  ToolRun verify = Tool("tdf verify " + Q(dir / "src/orvale.tdf"));
  EXPECT_EQ(verify.code, 0) << verify.output;

  // The program finds the members under the names it asks for.
  FILE_SetShowDir((dir / "src").c_str());
  CONCAT_Init("orvale.tdf", true);
  ASSERT_TRUE(CONCAT_IsOpen());
  FileHandle f = nullptr;
  ASSERT_TRUE(FILE_Open(&f, "DATA\\RUIDO1.GIF", "rb"));
  Bytes back(FILE_Size(f));
  FILE_Read(back.data(), 1, (uint32_t)back.size(), f);
  EXPECT_EQ(back, gif);
  // Chunks of at most 1,000,000 input bytes.
  for (uint32_t i = 0; i < CONCAT_Count(); ++i) {
    CONCAT_BlockInfo info;
    ASSERT_TRUE(CONCAT_InspectMember(i, &info));
    EXPECT_EQ(info.storedChunks + info.compressedChunks, (info.decodedSize + 999999) / 1000000)
        << CONCAT_GetMember(i)->name;
  }
  CONCAT_Free();

  ToolRun extract = Tool("tdf extract " + Q(dir / "src/orvale.tdf") + " " + Q(dir / "out"));
  ASSERT_EQ(extract.code, 0) << extract.output;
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

TEST_F(ToolTest, ExtractRefusesNamesThatLeaveTheFolder) {
  Bytes archive = Archive({Member("..\\evil.txt", FromText("no")), Member("/tmp/abs.txt", FromText("no")),
                           Member("data\\..\\..\\deep.txt", FromText("no")), Member("c:\\x.txt", FromText("no")),
                           Member("data\\good.txt", FromText("yes"))});
  ASSERT_TRUE(WriteFile(dir / "bad.tdf", archive));
  ToolRun r = Tool("tdf extract " + Q(dir / "bad.tdf") + " " + Q(dir / "out/inner"));
  EXPECT_EQ(r.code, 1) << r.output;
  for (const char* name : {"..\\evil.txt", "/tmp/abs.txt", "data\\..\\..\\deep.txt", "c:\\x.txt"})
    EXPECT_NE(r.output.find(std::string("refusing member ") + name), std::string::npos) << r.output;
  Bytes good;
  ASSERT_TRUE(ReadFile(dir / "out/inner/data/good.txt", &good));
  EXPECT_EQ(good, FromText("yes"));
  EXPECT_FALSE(Exists(dir / "out/evil.txt"));
  EXPECT_FALSE(Exists(dir / "deep.txt"));
}

TEST_F(ToolTest, DamageAndUsage) {
  Bytes archive = Archive({Member("ok", FromText("fine")), Entry{"bad", 10, {Stored(Noise(20, 3))}}});
  ASSERT_TRUE(WriteFile(dir / "damaged.tdf", archive));
  ToolRun verify = Tool("tdf verify " + Q(dir / "damaged.tdf"));
  EXPECT_EQ(verify.code, 1);
  EXPECT_NE(verify.output.find("CONCAT: damaged member bad"), std::string::npos) << verify.output;
  EXPECT_EQ(Tool("tdf list " + Q(dir / "damaged.tdf")).code, 1);
  ASSERT_TRUE(WriteFile(dir / "not.tdf", FromText("hello")));
  ToolRun notArchive = Tool("tdf verify " + Q(dir / "not.tdf"));
  EXPECT_EQ(notArchive.code, 1);
  EXPECT_NE(notArchive.output.find("not a readable CONCAT v3.0 archive"), std::string::npos);
  EXPECT_EQ(Tool("tdf verify " + Q(dir / "missing.tdf")).code, 1);

  for (const char* usage : {"tdf", "tdf pack onlyone", "tdf frobnicate x", "cox", "cox compress a",
                            "cox expand --size -3 a b", "cox expand --size"})
    EXPECT_EQ(Tool(usage).code, 2) << usage;
  EXPECT_EQ(Tool("tdf --help").code, 0);
  EXPECT_EQ(Tool("cox --help").code, 0);
}

TEST_F(ToolTest, CoxStreams) {
  ASSERT_TRUE(WriteFile(dir / "abc", FromText("abc")));
  ASSERT_EQ(Tool("cox compress " + Q(dir / "abc") + " " + Q(dir / "abc.cox")).code, 0);
  Bytes stream;
  ASSERT_TRUE(ReadFile(dir / "abc.cox", &stream));
  EXPECT_EQ(stream, (Bytes{0xB0, 0xD8, 0xAC, 0x60}));

  const Bytes text = Text(300000);
  ASSERT_TRUE(WriteFile(dir / "text", text));
  ASSERT_EQ(Tool("cox compress " + Q(dir / "text") + " " + Q(dir / "text.cox")).code, 0);
  ToolRun exact = Tool("cox expand --size 300000 " + Q(dir / "text.cox") + " " + Q(dir / "text.out"));
  ASSERT_EQ(exact.code, 0) << exact.output;
  Bytes back;
  ASSERT_TRUE(ReadFile(dir / "text.out", &back));
  EXPECT_TRUE(back == text);
  ASSERT_EQ(Tool("cox expand " + Q(dir / "text.cox") + " " + Q(dir / "text.out2")).code, 0);
  ASSERT_TRUE(ReadFile(dir / "text.out2", &back));
  EXPECT_TRUE(back == text);
  ToolRun small = Tool("cox expand --size 299999 " + Q(dir / "text.cox") + " " + Q(dir / "x"));
  EXPECT_EQ(small.code, 1);
  EXPECT_NE(small.output.find("expands to more than 299999 bytes"), std::string::npos) << small.output;
}

}  // namespace

// prismar-tool image, run as a program: what it prints, the PNGs it writes, its exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "helpers.h"
#include "tool_runs.h"

namespace {

const std::string kTool = std::string(PRISMAR_TEST_BINARY_DIR) + "/tools/prismar-tool";

CommandRun Tool(const std::string& args) {
  return RunCommand(kTool + " image " + args + " 2>/dev/null");
}

class ImageTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::string(PRISMAR_TEST_BINARY_DIR) + "/image-tool-" + std::to_string(getpid());
    ASSERT_EQ(system(("mkdir -p " + dir_).c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf " + dir_).c_str()), 0); }
  std::string Write(const std::string& name, const Bytes& data) {
    std::string path = dir_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    return path;
  }
  std::string dir_;
};

TEST_F(ImageTool, InfoShowsTheRecordAsDecoded) {
  const GiflibFile f = OneImageGif(5, 3, RandomBytes(15, 2, 4), RandomMap(4, 1));
  CommandRun r = Tool("info " + Write("a.gif", GiflibWrite(f)));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "width 5\nheight 3\nbpp 8\npalette yes\n");
  r = Tool("info " + Write("b.tga", MakeTga(2, 4, 32, Bytes(32))));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "width 2\nheight 4\nbpp 32\npalette no\n");
}

TEST_F(ImageTool, TopngWritesTheRowsAndColoursOfTheRecord) {
  // A 2 x 2 GIF at 8 bits: a palette PNG whose colours are the six-bit values times four.
  RawGif g = CodedGif(2, 2, 2, {0, 1, 2, 3});
  g.screenPacked = 0x81;
  g.globalMap = {255, 0, 0, 0, 130, 0, 0, 0, 7, 9, 9, 9};
  std::string gif = Write("p.gif", BuildGif(g));
  ASSERT_EQ(Tool("topng " + gif + " " + dir_ + "/p8.png --depth 8").status, 0);
  // Read back as 8-bit RGB (the palette expanded), rows top first in the file.
  PngPicture p8;
  ASSERT_TRUE(ReadPng(dir_ + "/p8.png", PNG_FORMAT_RGB, &p8));
  EXPECT_TRUE(p8.colourMap);
  EXPECT_EQ(p8.bytes, (Bytes{252, 0, 0, 0, 128, 0, 0, 0, 4, 8, 8, 8}));
  // The default depth of 32: RGB from the blue, green, red bytes, same colours.
  ASSERT_EQ(Tool("topng " + gif + " " + dir_ + "/p32.png").status, 0);
  PngPicture p32;
  ASSERT_TRUE(ReadPng(dir_ + "/p32.png", PNG_FORMAT_RGB, &p32));
  EXPECT_FALSE(p32.colourMap);
  EXPECT_EQ(p32.bytes, p8.bytes);

  // A TGA keeps its stored row order (bottom row first in the file, first in the PNG).
  std::string tga = Write("t.tga", MakeTga(1, 2, 24, {1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(Tool("topng " + tga + " " + dir_ + "/t.png").status, 0);
  PngPicture t;
  ASSERT_TRUE(ReadPng(dir_ + "/t.png", PNG_FORMAT_RGB, &t));
  EXPECT_EQ(t.bytes, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST_F(ImageTool, TopngReplacesALinkAtItsNameAndLeavesItsTargetAlone) {
  std::string tga = Write("t.tga", MakeTga(1, 2, 24, {1, 2, 3, 4, 5, 6}));
  std::string target = Write("target.txt", {'k', 'e', 'e', 'p'});
  const std::string link = dir_ + "/l.png";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(Tool("topng " + tga + " " + link).status, 0);
  EXPECT_EQ(RunCommand("cat " + target).out, "keep");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  PngPicture t;
  ASSERT_TRUE(ReadPng(link, PNG_FORMAT_RGB, &t));
  EXPECT_EQ(t.bytes, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST_F(ImageTool, FailuresAndUsageHaveTheirExitCodes) {
  std::string tga = Write("t.tga", MakeTga(1, 1, 24, {1, 2, 3}));
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"info " + dir_ + "/missing.gif", 1},
      {"info " + Write("bad.gif", {'G', 'I', 'F'}), 1},
      {"topng " + tga + " " + dir_ + "/x.png --depth 8", 1},  // no conversion to 8 bits
      {"topng " + tga + " " + dir_ + "/no/such/dir/x.png", 1},
      {"", 2},
      {"info", 2},
      {"topng " + tga, 2},
      {"topng " + tga + " " + dir_ + "/x.png --depth 24", 2},
      {"resize " + tga, 2},
      {"--help", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Tool(c.args).status, c.status) << c.args;
}

}  // namespace

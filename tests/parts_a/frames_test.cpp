// The whole program renders a script of the opening parts headless (--frames) on the generated
// show: every scene is drawn (not black where it draws) and moves from frame to frame. Skipped
// when the build has no show or no program yet.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool ReadFrame(const std::string& path, std::vector<uint8_t>* rgb) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  if (image.width != 320 || image.height != 240) {
    png_image_free(&image);
    return false;
  }
  rgb->resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

// One scene of the script: its first and last frame at 10 fps, whether it moves.
struct Scene {
  const char* name;
  int first, last;
  bool moves;
};

const char* kScript =
    "Version 2.0;\n"
    "GUIO_AppendSequence(START_Scene1,0.5,0,0);\n"
    "GUIO_InsertAction(LOGOINI_Action1,0);\n"
    "GUIO_AppendSequence(LOGOINI_IN,2,0,0);\n"
    "GUIO_AppendSequence(LOGOINI_LUZ,2,0,0);\n"
    "GUIO_InsertLayerSequence(LOGOINI_SpritesGrow,1,0,2,0,0);\n"
    "GUIO_AppendSequence(LOGOINI_OUT,1,0,0);\n"
    "GUIO_AppendSequence(SCENA_PLASMAIN,2,0,0);\n"
    "GUIO_AppendSequence(SCENA_SCROLLLEFT,2,0,0);\n"
    "GUIO_AppendSequence(SCENA_SCROLLUP,2,0,0);\n"
    "GUIO_InsertAction(SCENA_ActionInit,1.99);\n"
    "GUIO_AppendSequence(SCENA_SCROLLOUT,1,0,0);\n"
    "GUIO_AppendSequence(TXT2_Caption3,1,0,0);\n"
    "GUIO_AppendSequence(CREEDZ_Play,1,0,0);\n"
    "GUIO_InsertAction(CREEDZ_ActionMireo,0);\n"
    "GUIO_AppendSequence(START_Scene1,2,0,0);\n"
    "GUIO_InsertLayerSequence(Particles_Scene,1,0,2,0,0);\n"
    "GUIO_End(0);\n";

const Scene kScenes[] = {
    {"LOGOINI_IN", 6, 24, true},        {"LOGOINI_LUZ", 26, 44, true},
    {"LOGOINI_OUT", 46, 54, true},      {"SCENA_PLASMAIN", 56, 74, true},
    {"SCENA_SCROLLLEFT", 76, 94, true}, {"SCENA_SCROLLUP", 96, 114, true},
    {"SCENA_SCROLLOUT", 116, 124, true}, {"TXT2_Caption3", 126, 134, true},
    {"CREEDZ_Play", 136, 144, true},    {"Particles_Scene", 146, 164, true},
};

TEST(PartsFrames, OpeningScenesDrawAndMoveInTheWholeProgram) {
  const std::string program = std::string(PRISMAR_TEST_BINARY_DIR) + "/prismar";
  std::string show = getenv("PRISMAR_SHOW") ? getenv("PRISMAR_SHOW")
                                            : std::string(PRISMAR_TEST_BINARY_DIR) + "/show";
  if (!Exists(program)) GTEST_SKIP() << "no program at " << program;
  if (!Exists(show + "/orvale.tdf")) GTEST_SKIP() << "no generated show at " << show;

  char templ[] = "/tmp/prismar_parts_a_frames_XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  std::ofstream(dir + "/opening.tgf") << kScript;
  const std::string log = dir + "/log.txt";
  const std::string command = "SDL_AUDIODRIVER=dummy '" + program + "' --data '" + show +
                              "' --script '" + dir + "/opening.tgf' --frames '" + dir +
                              "/frames' --fps 10 --from 0 --to 16.6 > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream out;
  out << std::ifstream(log).rdbuf();
  if (status != 0 && out.str().find("loading ") != std::string::npos &&
      out.str().find("failed") != std::string::npos) {
    const std::string text = out.str();
    fs::remove_all(dir);
    bool ours = false;
    for (const char* p : {"GBL", "WARP", "START", "LOGOINI", "SCENA", "TXT2", "CREEDZ", "Particles"})
      ours |= text.find(std::string("loading ") + p + " failed") != std::string::npos;
    ASSERT_FALSE(ours) << text;
    GTEST_SKIP() << "another part of the show does not load yet:\n" << text;
  }
  ASSERT_EQ(status, 0) << out.str();

  for (const Scene& s : kScenes) {
    SCOPED_TRACE(s.name);
    std::vector<uint8_t> previous;
    int moved = 0;
    for (int f = s.first; f <= s.last; f++) {
      char name[64];
      snprintf(name, sizeof name, "/frames/frame_%06d.png", f);
      std::vector<uint8_t> rgb;
      ASSERT_TRUE(ReadFrame(dir + name, &rgb)) << name;
      int lit = 0;
      for (int y = 20; y < 220; y++)
        for (int x = 0; x < 320; x++) {
          const uint8_t* p = &rgb[(y * 320 + x) * 3];
          lit += (p[0] | p[1] | p[2]) > 8;
        }
      EXPECT_GT(lit, 3000) << name;
      if (!previous.empty() && previous != rgb) moved++;
      previous = rgb;
    }
    if (s.moves) {
      EXPECT_GE(moved, (s.last - s.first) / 2);
    }
  }
  fs::remove_all(dir);
}

}  // namespace

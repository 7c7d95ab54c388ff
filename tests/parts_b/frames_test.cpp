// The whole program renders a script of ROTOALPHA, ELITE, BRUJA, ESTEL, Cristall and CELULA
// headless (--frames) on the generated show: every scene draws (not black where it draws) and
// the moving ones move from frame to frame. Skipped when the build has no show or no program.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// At 10 frames per second: frame 10 s is the picture at s seconds.
const char* kScript =
    "Version 2.0;\n"
    "GUIO_AppendSequence(ROTOALPHA_Scene1,4,0,0);\n"                 // 0 .. 4
    "GUIO_InsertLayerSequence(ROTOALPHA_SolsGrow,1,0,4,0,0);\n"
    "GUIO_InsertLayerSequence(ROTOALPHA_Layer2,1,0,4,0,0);\n"
    "GUIO_InsertLayerSequence(ROTOALPHA_Flares2,2,0,4,0,0);\n"
    "GUIO_InsertLayerSequence(ROTOALPHA_Sols,3,0,4,0,0);\n"
    "GUIO_AppendSequence(ELITE_Scene1,1,0,0);\n"                     // 4 .. 5
    "GUIO_AppendSequence(ELITE_Scene2,2,0,0);\n"                     // 5 .. 7
    "GUIO_AppendSequence(ELITE_Scene3,1,0,0);\n"                     // 7 .. 8
    "GUIO_AppendSequence(BRUJA_IN,2,0,0);\n"                         // 8 .. 10
    "GUIO_AppendSequence(BRUJA_PS,3,0,0);\n"                         // 10 .. 13
    "GUIO_InsertLayerSequence(BRUJA_Layer2,1,0,1,0,0);\n"
    "GUIO_AppendSequence(ESTEL_Scene,2,0,0);\n"                      // 13 .. 15
    "GUIO_InsertLayerSequence(ESTEL_Scene1,1,0,2,0,0);\n"
    "GUIO_AppendSequence(ESTEL_SceneRGB,2,0,0);\n"                   // 15 .. 17
    "GUIO_InsertLayerSequence(ESTEL_Logo,1,0,2,0,0);\n"
    "GUIO_AppendSequence(VIDEOS_ROTO1,3,0,0);\n"                     // 17 .. 20
    "GUIO_InsertLayerSequence(Cristall_Scene1,1,0,3,0,0);\n"
    "GUIO_AppendSequence(CREEDZ_Play,1,0,0);\n"                      // 20 .. 21
    "GUIO_InsertAction(CREEDZ_ActionFex,0);\n"
    "GUIO_AppendSequence(CELULA_Play,2,0,0);\n"                      // 21 .. 23
    "GUIO_InsertAction(CELULA_ActionFex,0);\n"
    "GUIO_AppendSequence(CELULA_PlayMtx,2,0,0);\n"                   // 23 .. 25
    "GUIO_InsertAction(CELULA_ActionTessarin,0);\n"
    "GUIO_AppendSequence(CELULA_PlayQuin,1,0,0);\n"                  // 25 .. 26
    "GUIO_InsertAction(CELULA_ActionQuintaris,0);\n"
    "GUIO_AppendSequence(CELULA_RTZI,2,0,0);\n"                      // 26 .. 28
    "GUIO_InsertAction(CELULA_RTZI_Action1,0);\n"
    "GUIO_AppendSequence(CELULA_RTZI,2,0,0);\n"                      // 28 .. 30
    "GUIO_InsertAction(CELULA_RTZI_Action4,0);\n"
    "GUIO_End(0);\n";

// One scene of the script: its first and last frame, whether it moves.
struct Scene {
  const char* name;
  int first, last;
  bool moves;
};

const Scene kScenes[] = {
    {"ROTOALPHA", 2, 38, true},       {"ELITE_Scene1", 42, 48, false},
    {"ELITE_Scene2", 52, 68, true},   {"ELITE_Scene3", 72, 78, false},
    {"BRUJA_IN", 82, 98, true},       {"BRUJA_PS", 102, 128, true},
    {"ESTEL_Scene", 132, 148, true},  {"ESTEL_SceneRGB", 152, 168, true},
    {"Cristall_Scene1", 172, 198, true}, {"CELULA_Play", 212, 228, true},
    {"CELULA_PlayMtx", 232, 248, true},  {"CELULA_PlayQuin", 252, 258, true},
    {"CELULA_RTZI", 262, 278, true},     {"CELULA_RTZI chip 3", 282, 298, true},
};

TEST(PartsBFrames, ScenesDrawAndMoveInTheWholeProgram) {
  const std::string program = std::string(PRISMAR_TEST_BINARY_DIR) + "/prismar";
  std::string show = getenv("PRISMAR_SHOW") ? getenv("PRISMAR_SHOW")
                                            : std::string(PRISMAR_TEST_BINARY_DIR) + "/show";
  if (!Exists(program)) GTEST_SKIP() << "no program at " << program;
  if (!Exists(show + "/orvale.tdf")) GTEST_SKIP() << "no generated show at " << show;

  char templ[] = "/tmp/prismar_parts_b_frames_XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  std::ofstream(dir + "/parts_b.tgf") << kScript;
  const std::string log = dir + "/log.txt";
  const std::string command = "SDL_AUDIODRIVER=dummy '" + program + "' --data '" + show +
                              "' --script '" + dir + "/parts_b.tgf' --frames '" + dir +
                              "/frames' --fps 10 --from 0 --to 30 > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream out;
  out << std::ifstream(log).rdbuf();
  const std::string text = out.str();
  if (status != 0 && text.find("loading ") != std::string::npos &&
      text.find("failed") != std::string::npos) {
    fs::remove_all(dir);
    bool ours = false;
    for (const char* p : {"ROTOALPHA", "ELITE", "CELULA", "BRUJA", "Cristall", "ESTEL"})
      ours |= text.find(std::string("loading ") + p + " failed") != std::string::npos;
    ASSERT_FALSE(ours) << text;
    GTEST_SKIP() << "another part of the show does not load yet:\n" << text;
  }
  ASSERT_EQ(status, 0) << text;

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
      EXPECT_GT(lit, 10000) << name;
      if (!previous.empty() && previous != rgb) moved++;
      previous = rgb;
    }
    if (s.moves) {
      EXPECT_GE(moved, (s.last - s.first) * 3 / 4);
    } else {
      EXPECT_EQ(moved, 0);
    }
  }
  fs::remove_all(dir);
}

}  // namespace

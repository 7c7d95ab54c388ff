// The whole program renders a script of the opening parts headless (--frames) on the generated
// show: every scene is drawn (not black where it draws) and moves from frame to frame. Skipped
// when the build has no show or no program yet.
#include <gtest/gtest.h>

#include "program_frames.h"

namespace {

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

// Every scene of the script moves; frames at 10 fps.
const std::vector<FramesScene> kScenes = {
    {"LOGOINI_IN", 6, 24, true},        {"LOGOINI_LUZ", 26, 44, true},
    {"LOGOINI_OUT", 46, 54, true},      {"SCENA_PLASMAIN", 56, 74, true},
    {"SCENA_SCROLLLEFT", 76, 94, true}, {"SCENA_SCROLLUP", 96, 114, true},
    {"SCENA_SCROLLOUT", 116, 124, true}, {"TXT2_Caption3", 126, 134, true},
    {"CREEDZ_Play", 136, 144, true},    {"Particles_Scene", 146, 164, true},
};

TEST(PartsFrames, OpeningScenesDrawAndMoveInTheWholeProgram) {
  // More than 3000 pixels lit in every frame; a scene changes in at least half its frames.
  const FramesRun run = {"prismar_parts_a_frames_", "opening.tgf", kScript, "16.6",
                         {"GBL", "WARP", "START", "LOGOINI", "SCENA", "TXT2", "CREEDZ", "Particles"},
                         3000, 1, 2};
  CheckProgramFrames(run, kScenes);
}

}  // namespace

// The whole program renders a script of ROTOALPHA, ELITE, BRUJA, ESTEL, Cristall and CELULA
// headless (--frames) on the generated show: every scene draws (not black where it draws) and
// the moving ones move from frame to frame. Skipped when the build has no show or no program.
#include <gtest/gtest.h>

#include "program_frames.h"

namespace {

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

const std::vector<FramesScene> kScenes = {
    {"ROTOALPHA", 2, 38, true},       {"ELITE_Scene1", 42, 48, false},
    {"ELITE_Scene2", 52, 68, true},   {"ELITE_Scene3", 72, 78, false},
    {"BRUJA_IN", 82, 98, true},       {"BRUJA_PS", 102, 128, true},
    {"ESTEL_Scene", 132, 148, true},  {"ESTEL_SceneRGB", 152, 168, true},
    {"Cristall_Scene1", 172, 198, true}, {"CELULA_Play", 212, 228, true},
    {"CELULA_PlayMtx", 232, 248, true},  {"CELULA_PlayQuin", 252, 258, true},
    {"CELULA_RTZI", 262, 278, true},     {"CELULA_RTZI chip 3", 282, 298, true},
};

TEST(PartsBFrames, ScenesDrawAndMoveInTheWholeProgram) {
  // More than 10000 pixels lit in every frame; a moving scene changes in at least three
  // quarters of its frames, a still one in none.
  const FramesRun run = {"prismar_parts_b_frames_", "parts_b.tgf", kScript, "30",
                         {"ROTOALPHA", "ELITE", "CELULA", "BRUJA", "Cristall", "ESTEL"},
                         10000, 3, 4};
  CheckProgramFrames(run, kScenes);
}

}  // namespace

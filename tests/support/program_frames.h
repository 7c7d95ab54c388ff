// The whole program run headless on the generated show: a timeline script rendered with
// --frames at 10 frames per second (frame 10 s is the picture at s seconds), and the scenes it
// shows checked frame by frame.
#pragma once
#include <vector>

// One scene of the script: its first and last frame, whether it moves.
struct FramesScene {
  const char* name;
  int first, last;
  bool moves;
};

struct FramesRun {
  const char* folder;  // the temporary folder: /tmp/<folder>XXXXXX
  const char* scriptName;
  const char* script;
  const char* to;                  // the last second rendered, from 0
  std::vector<const char*> parts;  // the parts the run shows
  int minLit;                      // pixels every frame lights in rows 20..219, at least + 1
  int movedTimes, movedPer;        // a moving scene changes in (last - first) * times / per frames
};

// Runs the program (beside the test binaries, on PRISMAR_SHOW or the build's show) and checks
// each scene: every frame has more than minLit pixels brighter than 8 in rows 20..219; a moving
// scene changes from frame to frame at least as often as asked, a still one never. Skips the
// test when the build has no program or no generated show yet.
void CheckProgramFrames(const FramesRun& run, const std::vector<FramesScene>& scenes);

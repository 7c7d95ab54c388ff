// Paced playback: one present per display refresh. Where the driver honours a swap interval of
// 1 the swap itself waits for the refresh; elsewhere the loop sleeps after each present so that
// frames start one refresh period apart on a fixed grid. A frame that comes late is shown at
// once and the next one starts so that it is shown about a period after it: a slow frame is
// shown late, never followed by a burst of quick ones. The show's clock follows real time either way, so the
// picture never drifts from the music.
#pragma once
#include <cstdint>

struct PACE_State {
  int64_t period;       // counter ticks per refresh
  int64_t wake;         // when the current frame was due to start drawing; 0 before the first
  int64_t typicalDraw;  // drawing time of the last frame that came in time
  int64_t lastPresent;  // counter at the previous present; 0 before the first
  bool swapWaits;       // the swap was asked to wait for the refresh
  int32_t measured;     // presents measured to see whether it really does
  int64_t measuredSpan; // their total interval
  bool decided;         // whether the swap waits is settled
  int64_t presents;     // presents seen
  int64_t late;         // presents that came more than a period and a half after the one
                        // before: at least one refresh showed the old picture again
};

// A pacer for a display of hz refreshes a second (60 when 0 or unknown) on a counter of
// `frequency` ticks a second; swapWaits: a swap interval of 1 was accepted.
void PACE_Init(PACE_State* s, double hz, int64_t frequency, bool swapWaits);
// Called right after a present at counter value now: returns the counter value to sleep until
// before the next frame is drawn (now or earlier: no sleep).
int64_t PACE_AfterPresent(PACE_State* s, int64_t now);
// Whether the loop sleeps to pace (the swap does not wait, or that is not known yet).
bool PACE_Sleeps(const PACE_State* s);

// The presenter's pacer: set up when the window's OpenGL context is made, used by FRAME_End.
void VIDEO_PaceInit(bool swapWaits);
// presentBegan: the counter when the frame's present was called; showMs: the frame's show
// time. A late present is traced with where its time went: the wake after the sleep, the
// drawing and the present itself.
void VIDEO_Pace(int64_t presentBegan, int32_t showMs);
// The presenter's presents and late presents since its window was made (F12, --trace).
int64_t VIDEO_PacePresents();
int64_t VIDEO_PaceLate();
// The process's processor time (all its threads) from the first paced present to now, and the
// real time between them, in seconds; false before a second present. Start-up and a run-up to
// a start time (whose presents are not paced) are left out.
bool VIDEO_PaceProcessorTime(double* processorSeconds, double* realSeconds);

// The music player over the renderer and the platform's audio device.
//
// Threads: the demo thread loads and starts the music; the audio callback mixes it; the main
// thread reads and sets the volume (F9). The renderer (a libopenmpt module is not
// thread-safe) is touched only under the player's lock, which the callback holds while it
// mixes. The volume, the heard position and the flags are atomics, so F9 and the position
// reads never wait for the mixer.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/memory.h"
#include "music/mixer.h"
#include "music/music.h"
#include "music/render.h"
#include "platform/audio.h"

namespace {
struct Player {
  std::atomic<int32_t> soundOn{0};
  bool offline = false;
  bool device = false;  // the audio device is open
  std::atomic<int32_t> frequency{0};
  std::atomic<int32_t> channels{0};

  std::mutex lock;                 // guards render and playing
  MUSIC_Render* render = nullptr;  // the loaded music, or nullptr
  bool playing = false;
  bool quiet = false;              // render is mixed quiet (the volume is 0)

  std::atomic<bool> stream{false};    // the music is a stream: positions are not used
  std::atomic<bool> finished{false};  // the music played to its end
  std::atomic<bool> paused{false};    // held where it is: the mixer gives silence
  std::atomic<uint32_t> heard{0};     // position at the start of the last mixed buffer
  std::atomic<int32_t> volume{255};   // global volume 0..255
  std::atomic<int64_t> mixed{0};      // frames of music mixed since the last start
};
Player P;

// Device buffer: about 11.6 ms at every rate (512 frames at 44.1 kHz), a power of two.
uint16_t BufferFrames(int32_t frequency) {
  uint16_t frames = 128;
  while (frames < 1024 && frames * 2 <= frequency / 80) frames *= 2;
  return frames;
}

// Renders the next frames of the music into out and applies the volume. Called by the audio
// callback and by MUSIC_Mix.
void MixFrames(float* out, size_t frames) {
  int32_t channels = P.channels.load();
  size_t values = frames * size_t(channels);
  size_t n = 0;
  const int32_t volume = P.volume.load();
  {
    std::lock_guard<std::mutex> hold(P.lock);
    // Muted (F9 brings it in), the music is mixed on, to be where the show is when it comes in,
    // but quiet: about a third of the mixing's cost.
    if (P.render && P.quiet != (volume == 0)) {
      P.quiet = volume == 0;
      MUSIC_RenderQuiet(P.render, P.quiet);
    }
    if (P.playing && P.render && !P.paused) {
      if (!P.stream) P.heard = MUSIC_RenderGetPosition(P.render);
      n = MUSIC_RenderRead(P.render, P.frequency, channels, out, frames);
      P.mixed += (int64_t)n;
      if (n < frames) {
        P.playing = false;
        P.finished = true;
      }
    }
  }
  if (volume == 0) n = 0;  // silence, every value +0
  std::fill(out + n * size_t(channels), out + values, 0.0f);
  // gain = volume / 255, then clip to the device's full scale
  float gain = float(volume) * (1.0f / 255.0f);
  for (size_t i = 0; i < n * size_t(channels); ++i)
    out[i] = std::max(-1.0f, std::min(1.0f, out[i] * gain));
}

void AudioCallback(void*, float* out, int frames) {
  if (frames <= 0 || P.channels.load() <= 0) return;
  MixFrames(out, size_t(frames));
}

bool ValidFrequency(int32_t frequency) { return frequency >= 4000 && frequency <= 192000; }

void StartState(int32_t frequency, int32_t flags, bool offline) {
  P.offline = offline;
  P.frequency = frequency;
  P.channels = (flags & 2) ? 1 : 2;  // 2: mono; 4 ("3D") has no effect here
  P.volume = 255;
  P.heard = 0;
  P.finished = false;
  P.stream = false;
}

// Puts a new renderer in place; the old one (if any) is closed outside the lock so the mixer
// never waits for it.
void Replace(MUSIC_Render* render) {
  MUSIC_Render* old;
  {
    std::lock_guard<std::mutex> hold(P.lock);
    old = P.render;
    P.render = render;
    P.quiet = false;  // a new renderer mixes as it is made
    P.playing = false;
    P.stream = MUSIC_RenderIsStream(render);
    P.finished = false;
    P.heard = 0;
  }
  MUSIC_RenderClose(old);
}

bool FinishLoad(MUSIC_Render* render, const char* name) {
  if (!render) return false;  // the renderer has reported "Could not load module %s"
  Replace(render);
  if (MUSIC_RenderIsStream(render)) return true;
  SYSWIN_Trace("Module %s loaded OK!", name);
  return true;
}
}  // namespace

bool MUSIC_Init(int32_t frequency, int32_t flags) {
  if (P.soundOn) MUSIC_Free();
  if (!ValidFrequency(frequency)) {
    SYSWIN_Error("Could not initialize the sound device (no device runs at %d Hz): the show goes on silent",
                 frequency);
    return false;
  }
  StartState(frequency, flags, false);
  PLATFORM_AudioFormat have{};
  char why[256];
  if (!PLATFORM_OpenAudio(frequency, P.channels.load(), BufferFrames(frequency), AudioCallback,
                          nullptr, &have, why, sizeof why)) {
    P.channels = 0;
    P.frequency = 0;
    SYSWIN_Error("Could not initialize the sound device (%s): the show goes on silent", why);
    return false;
  }
  P.device = true;
  SYSWIN_Trace("sound: %s at %d Hz, %d channels, %d-frame buffers", have.driver, have.frequency,
               have.channels, have.bufferFrames);
  P.soundOn = 1;
  PLATFORM_PauseAudio(false);
  return true;
}

bool MUSIC_InitOffline(int32_t frequency, int32_t flags) {
  if (P.soundOn) MUSIC_Free();
  if (!ValidFrequency(frequency)) {
    SYSWIN_Error("Could not mix the music offline at %d Hz: no device runs at that rate", frequency);
    return false;
  }
  StartState(frequency, flags, true);
  P.soundOn = 1;
  return true;
}

bool MUSIC_Load(const char* fileName) {
  if (!P.soundOn) return true;
  SYSWIN_Trace("Loading module %s", fileName ? fileName : "(null)");
  return FinishLoad(MUSIC_RenderOpen(fileName), fileName);
}

bool MUSIC_LoadOpened(MUSIC_Render* render, const char* fileName) {
  if (!P.soundOn) {
    MUSIC_RenderClose(render);
    return true;
  }
  return FinishLoad(render, fileName ? fileName : "(null)");
}

bool MUSIC_LoadMemory(const void* data, size_t size, const char* name) {
  if (!P.soundOn) return true;
  if (!name) name = "(memory)";
  SYSWIN_Trace("Loading module %s", name);
  return FinishLoad(MUSIC_RenderOpenMemory(data, size, name), name);
}

void MUSIC_PlayFrom(uint32_t position) {
  if (!P.soundOn) return;
  std::lock_guard<std::mutex> hold(P.lock);
  if (!P.render) return;
  // A stream plays on from where it is; the position is not used.
  if (!P.stream) {
    MUSIC_RenderSetPosition(P.render, position);
    P.heard = MUSIC_RenderGetPosition(P.render);
  }
  P.playing = !MUSIC_RenderEnded(P.render);
  P.finished = !P.playing;
  P.mixed = 0;
}

double MUSIC_MixedSeconds() {
  const int32_t rate = P.frequency.load();
  return P.soundOn && rate > 0 ? (double)P.mixed.load() / rate : 0.0;
}

uint32_t MUSIC_GetPosition() {
  if (!P.soundOn || P.stream) return 0;
  return P.heard;
}

int32_t MUSIC_GetVolume() { return P.soundOn ? P.volume.load() : 0; }

void MUSIC_SetVolume(int32_t volume) {
  if (P.soundOn) P.volume = std::max(0, std::min(255, volume));
}

void MUSIC_Pause(bool paused) { P.paused = paused; }
bool MUSIC_Paused() { return P.paused; }

bool MUSIC_Finished() { return P.soundOn && P.finished; }

size_t MUSIC_Mix(float* out, size_t frames) {
  if (!P.soundOn || !P.offline || !out) return 0;
  MixFrames(out, frames);
  return frames;
}

int32_t MUSIC_GetFrequency() { return P.soundOn ? P.frequency.load() : 0; }
int32_t MUSIC_GetChannels() { return P.soundOn ? P.channels.load() : 0; }

void MUSIC_Free() {
  if (!P.soundOn) return;
  // Closing the device waits for a running callback; after it nothing mixes any more.
  if (P.device) {
    PLATFORM_CloseAudio();
    P.device = false;
  }
  // Released as the device is: the operations are no-ops again afterwards.
  P.soundOn = 0;
  Replace(nullptr);
  P.channels = 0;
  P.frequency = 0;
  P.offline = false;
}

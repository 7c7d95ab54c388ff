#include "platform/audio.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/memory.h"

namespace {
struct AudioState {
  SDL_AudioDeviceID device = 0;
  int channels = 0;
  PLATFORM_AudioCallback callback = nullptr;
  void* user = nullptr;
};
AudioState g_audio;

// SDL hands over bytes; the callback gets whole frames of floats.
void SdlCallback(void*, Uint8* stream, int len) {
  int channels = g_audio.channels;
  if (len <= 0 || channels <= 0 || !g_audio.callback) return;
  int frames = int(size_t(len) / (sizeof(float) * size_t(channels)));
  g_audio.callback(g_audio.user, reinterpret_cast<float*>(stream), frames);
}

// While the drivers are tried, what the sound libraries print themselves (ALSA's "cannot find
// card" lines, one for each device it probes) is held back from the terminal: the outcome is
// said once, by the caller. The lines go to the trace.
class HeldBackStderr {
 public:
  HeldBackStderr() {
    fflush(stderr);
    file_ = tmpfile();
    saved_ = file_ ? dup(2) : -1;
    if (saved_ >= 0 && dup2(fileno(file_), 2) < 0) {
      close(saved_);
      saved_ = -1;
    }
  }
  ~HeldBackStderr() {
    if (saved_ >= 0) {
      fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
    }
    if (!file_) return;
    rewind(file_);
    char line[512];
    while (fgets(line, sizeof line, file_)) {
      std::string text = line;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (!text.empty()) SYSWIN_Trace("sound: %s", text.c_str());
    }
    fclose(file_);
  }
  HeldBackStderr(const HeldBackStderr&) = delete;
  HeldBackStderr& operator=(const HeldBackStderr&) = delete;

 private:
  FILE* file_ = nullptr;
  int saved_ = -1;
};
}  // namespace

bool PLATFORM_OpenAudio(int32_t frequency, int32_t channels, int32_t bufferFrames,
                        PLATFORM_AudioCallback callback, void* user, PLATFORM_AudioFormat* have,
                        char* why, int whySize) {
  PLATFORM_CloseAudio();
  if (channels < 1 || channels > 255 || bufferFrames < 1 || bufferFrames > 65535 || !callback) {
    snprintf(why, whySize, "no device takes %d channels in %d-frame buffers", channels,
             bufferFrames);
    return false;
  }
  HeldBackStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    snprintf(why, whySize, "%s", SDL_GetError());
    return false;
  }
  g_audio.channels = channels;
  g_audio.callback = callback;
  g_audio.user = user;
  SDL_AudioSpec want{}, got{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = uint8_t(channels);
  want.samples = uint16_t(bufferFrames);
  want.callback = SdlCallback;
  // No changes allowed: SDL converts to whatever the hardware takes.
  g_audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (!g_audio.device) {
    snprintf(why, whySize, "%s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_audio = AudioState();
    return false;
  }
  if (have) {
    have->frequency = got.freq;
    have->channels = got.channels;
    have->bufferFrames = got.samples;
    const char* driver = SDL_GetCurrentAudioDriver();
    have->driver = driver ? driver : "(null)";
  }
  return true;
}

void PLATFORM_PauseAudio(bool paused) {
  if (g_audio.device) SDL_PauseAudioDevice(g_audio.device, paused ? 1 : 0);
}

void PLATFORM_CloseAudio() {
  if (!g_audio.device) return;
  SDL_CloseAudioDevice(g_audio.device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_audio = AudioState();
}

bool PLATFORM_AudioOpen() { return g_audio.device != 0; }

// Video export: the rendered views of a run, scaled, encoded as H.264 with the music as AAC,
// muxed into MP4 or Matroska.
//
// The caller (the demo thread) hands over one view per frame and goes on rendering the next;
// scaling and colour conversion run on worker threads, the picture is encoded on an encoder
// thread, the music rendered and encoded on an audio thread, both writing into the muxer. Frames wait in a fixed set of slots, so memory stays bounded and a slow
// stage holds the renderer back instead of piling frames up. The music of frame n is the
// samples SPAN_Sample(n) .. SPAN_Sample(n + 1) - 1 (base/span), counted, never summed.
//
// The file is written under a temporary name beside the requested one and renamed when it is
// complete; a stop (Ctrl-C) still finishes a playable file, a failure leaves nothing.
#pragma once
#include <cstdint>

struct MUSIC_Render;
struct EXPORT_Video;

struct EXPORT_VideoSettings {
  const char* path = nullptr;  // ".mp4" or ".mkv"
  int32_t width = 1280, height = 960;
  int32_t areaX = 0, areaY = 0, areaW = 1280, areaH = 960;  // where the view lands, black around
  bool bilinear = false;
  double fps = 60.0;
  double crf = 20;
  const char* preset = "ultrafast";
  const char* x264Params = nullptr;    // libx264 settings over the preset; nullptr: none
  int32_t audioRate = 48000;           // 0: no audio stream
  const char* audioPath = nullptr;     // also write the music there (.wav / .flac)
  int32_t encoderThreads = 0;          // 0: the encoder's own choice
  int32_t scaleThreads = 0;            // 0: one or two, by the machine
  bool serial = false;                 // every stage on the caller's thread, one encoder thread
  const char* videoEncoder = nullptr;  // an H.264 encoder by name (else libx264, else the best)
  const char* audioEncoder = nullptr;  // an AAC encoder by name (else libavcodec's own)
};

// Seconds each stage was busy; render is the caller's time between frames.
struct EXPORT_VideoStats {
  int64_t frames = 0;
  int64_t samples = 0;
  double render = 0, scale = 0, encode = 0, audio = 0, mux = 0;
  double wall = 0;    // from the first frame to the closed file (loading the show is not counted)
  double waited = 0;  // the renderer waiting for a free slot
};

// Checks the name and sizes (reports and returns nullptr when they make no file), opens the
// temporary file, the encoders and the threads.
EXPORT_Video* EXPORT_VideoOpen(const EXPORT_VideoSettings& s);
// The music of the export, taken over; it must stand at the first sample of frame 0. Set
// before the first frame (without it the sound track is silent).
void EXPORT_VideoSetMusic(EXPORT_Video* v, MUSIC_Render* music);
// The names of the encoders in use ("libx264 and aac").
const char* EXPORT_VideoEncoders(const EXPORT_Video* v);
// Hands over the next frame (the 320 x 240 view, 32-bit pixels, pitch in pixels; another size
// is cut or padded to it); it is copied. area (x, y, width, height), when given, is where the
// view lands in the picture for this frame instead of the settings' area: it may reach past
// the picture or lie wholly outside it (a black picture), but it has a size. False once the
// export has failed (the report is made): the caller stops.
bool EXPORT_VideoFrame(EXPORT_Video* v, const uint32_t* view, int32_t width, int32_t height,
                       int32_t pitch, const int32_t* area = nullptr);
// Finishes the file and renames it (keep) or throws it away; frees everything. True when a
// complete file stands under the requested name.
bool EXPORT_VideoClose(EXPORT_Video* v, bool keep, EXPORT_VideoStats* stats);

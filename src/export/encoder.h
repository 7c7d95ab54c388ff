// The FFmpeg side of the video export: H.264 and AAC encoders, the sample conversion, and
// the MP4 / Matroska muxer, all writing into one (temporary) file. The functions live in the
// export module (export/module/), which the program opens on the first call
// (export/encoder_loader.cpp); a missing or foreign module is reported and the call fails. Used by the
// export pipeline: the video calls on one thread, the audio calls on another (the muxer is
// shared under a lock), open and close on either with both idle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct AVFrame;
struct EXPORT_Encoder;

struct EXPORT_EncoderSettings {
  const char* path;          // the file written (the temporary name)
  const char* name;          // the name the messages give (the requested one)
  const char* container;     // "mp4" or "matroska"
  int32_t width, height;     // even
  double fps;
  double crf;                // 0..51, lower is better
  const char* preset;        // libx264 preset
  const char* x264Params;    // libx264 settings over the preset ("key=value:..."); nullptr: none
  int32_t threads;           // encoder threads; 0: libavcodec decides
  int32_t audioRate;         // 0: no audio stream
  const char* videoEncoder;  // nullptr: libx264, else the best H.264 encoder there is
  const char* audioEncoder;  // an AAC encoder by name; nullptr: libavcodec's own
};

// Opens encoders and muxer and writes the header. nullptr after a report.
EXPORT_Encoder* EXPORT_EncoderOpen(const EXPORT_EncoderSettings& s);
// The encoders' names ("libx264", "aac").
const char* EXPORT_EncoderNames(EXPORT_Encoder* e);
// Encodes one picture (pts = its frame number, from 0) and muxes what comes out. Seconds
// spent encoding and muxing are added to the counters. False after a report.
bool EXPORT_EncoderVideo(EXPORT_Encoder* e, AVFrame* yuv, int64_t frame, double* encodeSeconds,
                         double* muxSeconds);
// Appends interleaved stereo float samples to the audio stream.
bool EXPORT_EncoderAudio(EXPORT_Encoder* e, const float* stereo, size_t frames, double* encodeSeconds,
                         double* muxSeconds);
// Drains the encoders and writes the trailer (finish), or just closes; frees everything.
// False when finishing failed (after a report).
bool EXPORT_EncoderClose(EXPORT_Encoder* e, bool finish, double* encodeSeconds, double* muxSeconds);

// A YUV 4:2:0 picture of width x height for the encoder (BT.709, limited range, the
// conversion is export/scale's own: libswscale's path from 32-bit RGB took about ten times as
// long at 1280 x 960).
AVFrame* EXPORT_FrameNew(int32_t width, int32_t height);
void EXPORT_FrameFree(AVFrame* frame);
// The planes to write the next picture into (a copy is made first if the encoder still holds
// the old one). False when out of memory.
bool EXPORT_FramePlanes(AVFrame* frame, uint8_t* planes[3], int32_t pitches[3]);

// The FFmpeg side of the video export: H.264 and AAC encoders, the colour conversion to
// YUV 4:2:0, and the MP4 / Matroska muxer, all writing into one (temporary) file. Used by the
// export pipeline; each call runs on the thread the pipeline gives it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct AVFrame;
struct EXPORT_Encoder;
struct EXPORT_Converter;

struct EXPORT_EncoderSettings {
  const char* path;          // the file written (the temporary name)
  const char* container;     // "mp4" or "matroska"
  int32_t width, height;     // even
  double fps;
  int32_t crf;               // 0..51, lower is better
  const char* preset;        // libx264 preset
  int32_t threads;           // encoder threads; 0: libavcodec decides
  int32_t audioRate;         // 0: no audio stream
  const char* videoEncoder;  // nullptr: libx264, else the best H.264 encoder there is
};

// Opens encoders and muxer and writes the header. nullptr after a report.
EXPORT_Encoder* EXPORT_EncoderOpen(const EXPORT_EncoderSettings& s);
// The encoders' names ("libx264", "aac").
std::string EXPORT_EncoderNames(const EXPORT_Encoder* e);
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

// A YUV 4:2:0 picture of width x height for the encoder, and the conversion of a 0x00RRGGBB
// picture into it (BT.709, limited range). One converter per thread.
AVFrame* EXPORT_FrameNew(int32_t width, int32_t height);
void EXPORT_FrameFree(AVFrame* frame);
EXPORT_Converter* EXPORT_ConverterNew(int32_t width, int32_t height);
void EXPORT_ConverterFree(EXPORT_Converter* c);
// False when the frame's buffer could not be made writable.
bool EXPORT_ConverterRun(EXPORT_Converter* c, const uint32_t* bgrx, int32_t pitch, AVFrame* yuv);

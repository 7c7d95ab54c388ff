// Reading an exported video back with libavformat and libavcodec, as a player would.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MediaInfo {
  bool opened = false;
  int videoStreams = 0, audioStreams = 0;
  std::string videoCodec, audioCodec;
  int width = 0, height = 0;
  double frameRate = 0;      // the video stream's average frame rate
  int videoProfile = -99;    // the codec's profile number (H.264: 66 baseline, 77 main, 100 high)
  int reorderDelay = 0;      // pictures a decoder holds back: more than 0 with B-frames
  int64_t frames = 0;        // pictures decoded
  int sampleRate = 0, channels = 0;
  std::vector<float> audio;  // every decoded sample, stereo interleaved
  double audioEnd = 0;       // where the decoded music ends on the file's clock, in seconds
  double videoEnd = 0;       // where the last picture's time ends (its stamp plus 1 / frameRate)
  std::vector<std::vector<uint8_t>> rgb;  // the pictures asked for (width * height * 3 each)
  std::string error;
};

// Decodes the whole file; keeps the pictures numbered in keep as RGB (BT.709 limited range, as
// the stream is tagged), in that order.
MediaInfo ReadMedia(const std::string& path, const std::vector<int64_t>& keep = {});

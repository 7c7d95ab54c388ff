#include "export/encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/memory.h"
#include "base/progress.h"

struct EXPORT_Encoder {
  std::string path;  // the requested name, for the messages
  std::string names;  // the encoders' names, made when asked
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwrContext* resampler = nullptr;  // interleaved float to the audio encoder's sample format
  AVAudioFifo* fifo = nullptr;      // converted samples waiting for a whole encoder frame
  AVFrame* audioFrame = nullptr;   // one encoder frame's buffer, reused from frame to frame
  uint8_t* converted[2] = {nullptr, nullptr};  // the converter's output, kept for the next call
  int convertedCapacity = 0;        // samples it holds
  AVPacket* videoPacket = nullptr;  // one packet per stream: the two are drained on two threads
  AVPacket* audioPacket = nullptr;
  int64_t audioSent = 0;            // samples handed to the audio encoder
  bool headerWritten = false;
  std::mutex muxLock;               // the picture and the sound are encoded on two threads
};


namespace {
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// libavcodec's own lines stay out of the way: errors only, and through the trace.
void QuietLog(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR || !SYSWIN_TraceEnabled()) return;
  char line[1024];
  vsnprintf(line, sizeof line, format, args);
  size_t n = strlen(line);
  if (n && line[n - 1] == '\n') line[n - 1] = 0;
  SYSWIN_Trace("libav: %s", line);
}

void SetVideoOptions(AVCodecContext* c, const AVCodec* codec, const EXPORT_EncoderSettings& s) {
  AVRational rate = av_d2q(s.fps, 1000000);
  c->width = s.width;
  c->height = s.height;
  c->framerate = rate;
  c->time_base = av_inv_q(rate);
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->sample_aspect_ratio = AVRational{1, 1};
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->thread_count = s.threads;
  if (!strcmp(codec->name, "libx264")) {
    av_opt_set(c->priv_data, "preset", s.preset ? s.preset : "ultrafast", 0);
    av_opt_set_double(c->priv_data, "crf", s.crf, 0);
    if (s.x264Params) av_opt_set(c->priv_data, "x264-params", s.x264Params, 0);
  } else {
    // Encoders without a constant-quality mode get a bit rate that keeps the picture clean.
    c->bit_rate = (int64_t)((double)s.width * s.height * s.fps * 0.1);
  }
}

// libx264 when there, else the first software H.264 encoder that opens; or the one asked for.
AVCodecContext* OpenVideo(const EXPORT_EncoderSettings& s, bool globalHeader) {
  std::vector<const AVCodec*> candidates;
  if (s.videoEncoder) {
    const AVCodec* c = avcodec_find_encoder_by_name(s.videoEncoder);
    if (c && c->id == AV_CODEC_ID_H264) candidates.push_back(c);
  } else {
    if (const AVCodec* x = avcodec_find_encoder_by_name("libx264")) candidates.push_back(x);
    void* it = nullptr;
    while (const AVCodec* c = av_codec_iterate(&it))
      if (av_codec_is_encoder(c) && c->id == AV_CODEC_ID_H264 && !(c->capabilities & AV_CODEC_CAP_HARDWARE) &&
          strcmp(c->name, "libx264") != 0)
        candidates.push_back(c);
  }
  for (const AVCodec* codec : candidates) {
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) continue;
    SetVideoOptions(c, codec, s);
    if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) == 0) {
      if (strcmp(codec->name, "libx264") != 0)
        fprintf(stderr, "prismar: libx264 is not available; encoding H.264 with %s\n", codec->name);
      return c;
    }
    SYSWIN_Trace("the %s encoder did not open", codec->name);
    avcodec_free_context(&c);
  }
  if (s.videoEncoder)
    SYSWIN_Error("Can't export %s: no H.264 encoder named %s in this libavcodec", s.name, s.videoEncoder);
  else
    SYSWIN_Error("Can't export %s: this libavcodec has no H.264 encoder that works", s.name);
  return nullptr;
}

// libavcodec's AAC encoder, or the one asked for.
AVCodecContext* OpenAudio(const EXPORT_EncoderSettings& s, bool globalHeader) {
  const AVCodec* codec = nullptr;
  if (s.audioEncoder) {
    codec = avcodec_find_encoder_by_name(s.audioEncoder);
    if (codec && (codec->id != AV_CODEC_ID_AAC || !av_codec_is_encoder(codec))) codec = nullptr;
  } else {
    codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  }
  if (!codec) {
    if (s.audioEncoder)
      SYSWIN_Error("Can't export %s: no AAC encoder named %s in this libavcodec", s.name, s.audioEncoder);
    else
      SYSWIN_Error("Can't export %s: this libavcodec has no AAC encoder", s.name);
    return nullptr;
  }
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  c->sample_rate = s.audioRate;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&c->ch_layout, &stereo);
  c->bit_rate = 192000;
  c->time_base = AVRational{1, s.audioRate};
  if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // libavcodec's own AAC encoder with its default coder ("twoloop"): measured here, its "fast"
  // coder took twice as long.
  int rc = avcodec_open2(c, codec, nullptr);
  if (rc < 0) {
    SYSWIN_Error("Can't export %s: the AAC encoder refused %d Hz stereo (%s)", s.name, s.audioRate,
                 AvError(rc).c_str());
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

// Moves every packet the encoder has ready into the muxer. False on a write error.
bool Drain(EXPORT_Encoder* e, AVCodecContext* c, AVStream* st, double* encodeSeconds, double* muxSeconds) {
  AVPacket* packet = c == e->video ? e->videoPacket : e->audioPacket;
  for (;;) {
    double t0 = PROGRESS_Now();
    int rc = avcodec_receive_packet(c, packet);
    *encodeSeconds += PROGRESS_Now() - t0;
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      SYSWIN_Error("Can't export %s: encoding failed (%s)", e->path.c_str(), AvError(rc).c_str());
      return false;
    }
    // The last audio frame is padded to the encoder's frame size. MP4 trims it by the packet's
    // duration; Matroska only by a discard padding, which the muxer writes from the packet's
    // skip-samples data: the music then ends with the pictures there too.
    if (c == e->audio && c->frame_size > 0 && packet->duration > 0 && packet->duration < c->frame_size) {
      if (uint8_t* skip = av_packet_new_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, 10)) {
        const uint32_t padding = (uint32_t)(c->frame_size - packet->duration);
        memset(skip, 0, 10);
        for (int i = 0; i < 4; i++) skip[4 + i] = (uint8_t)(padding >> (8 * i));
      }
    }
    av_packet_rescale_ts(packet, c->time_base, st->time_base);
    packet->stream_index = st->index;
    t0 = PROGRESS_Now();
    {
      std::lock_guard<std::mutex> hold(e->muxLock);
      rc = av_interleaved_write_frame(e->format, packet);
    }
    *muxSeconds += PROGRESS_Now() - t0;
    if (rc < 0) {
      SYSWIN_Error("Can't write %s: %s", e->path.c_str(), AvError(rc).c_str());
      return false;
    }
  }
}

bool Send(EXPORT_Encoder* e, AVCodecContext* c, AVStream* st, AVFrame* frame, double* encodeSeconds,
          double* muxSeconds) {
  double t0 = PROGRESS_Now();
  int rc = avcodec_send_frame(c, frame);
  *encodeSeconds += PROGRESS_Now() - t0;
  if (rc < 0 && rc != AVERROR_EOF) {
    SYSWIN_Error("Can't export %s: encoding failed (%s)", e->path.c_str(), AvError(rc).c_str());
    return false;
  }
  return Drain(e, c, st, encodeSeconds, muxSeconds);
}

// Sends whole encoder frames from the FIFO; with last, also the short remainder.
bool SendAudio(EXPORT_Encoder* e, bool last, double* encodeSeconds, double* muxSeconds) {
  const int size = e->audio->frame_size > 0 ? e->audio->frame_size : 1024;
  while (av_audio_fifo_size(e->fifo) >= size || (last && av_audio_fifo_size(e->fifo) > 0)) {
    int n = std::min(size, av_audio_fifo_size(e->fifo));
    AVFrame* f = e->audioFrame;
    // The buffer is made once; the encoder has let go of it by the time the next frame comes
    // (every packet was drained), else av_frame_make_writable gives the frame a copy.
    if (!f->buf[0]) {
      f->nb_samples = size;
      f->format = e->audio->sample_fmt;
      f->sample_rate = e->audio->sample_rate;
      av_channel_layout_copy(&f->ch_layout, &e->audio->ch_layout);
      if (av_frame_get_buffer(f, 0) < 0) return false;
    }
    f->nb_samples = size;
    if (av_frame_make_writable(f) < 0) return false;
    f->nb_samples = n;  // the last one may be short
    av_audio_fifo_read(e->fifo, (void**)f->data, n);
    f->pts = e->audioSent;
    e->audioSent += n;
    if (!Send(e, e->audio, e->audioStream, f, encodeSeconds, muxSeconds)) return false;
  }
  return true;
}

void FreeAll(EXPORT_Encoder* e) {
  avcodec_free_context(&e->video);
  avcodec_free_context(&e->audio);
  swr_free(&e->resampler);
  if (e->fifo) av_audio_fifo_free(e->fifo);
  av_frame_free(&e->audioFrame);
  av_freep(&e->converted[0]);
  av_packet_free(&e->videoPacket);
  av_packet_free(&e->audioPacket);
  if (e->format) {
    if (e->format->pb) avio_closep(&e->format->pb);
    avformat_free_context(e->format);
  }
  delete e;
}
}  // namespace

EXPORT_Encoder* EXPORT_EncoderOpen(const EXPORT_EncoderSettings& s) {
  av_log_set_callback(QuietLog);
  EXPORT_Encoder* e = new EXPORT_Encoder;
  e->path = s.name ? s.name : s.path;
  int rc = avformat_alloc_output_context2(&e->format, nullptr, s.container, s.path);
  if (rc < 0 || !e->format) {
    SYSWIN_Error("Can't export %s: no %s muxer in this libavformat", e->path.c_str(), s.container);
    FreeAll(e);
    return nullptr;
  }
  bool globalHeader = (e->format->oformat->flags & AVFMT_GLOBALHEADER) != 0;
  e->videoPacket = av_packet_alloc();
  e->audioPacket = av_packet_alloc();
  e->video = OpenVideo(s, globalHeader);
  if (!e->video || !e->videoPacket || !e->audioPacket) {
    FreeAll(e);
    return nullptr;
  }
  e->videoStream = avformat_new_stream(e->format, nullptr);
  avcodec_parameters_from_context(e->videoStream->codecpar, e->video);
  e->videoStream->time_base = e->video->time_base;
  e->videoStream->avg_frame_rate = e->video->framerate;
  e->videoStream->r_frame_rate = e->video->framerate;
  if (s.audioRate > 0) {
    e->audio = OpenAudio(s, globalHeader);
    if (!e->audio) {
      FreeAll(e);
      return nullptr;
    }
    e->audioStream = avformat_new_stream(e->format, nullptr);
    avcodec_parameters_from_context(e->audioStream->codecpar, e->audio);
    e->audioStream->time_base = e->audio->time_base;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&e->resampler, &stereo, e->audio->sample_fmt, s.audioRate, &stereo,
                            AV_SAMPLE_FMT_FLT, s.audioRate, 0, nullptr) < 0 ||
        swr_init(e->resampler) < 0) {
      SYSWIN_Error("Can't export %s: the sample converter did not start", e->path.c_str());
      FreeAll(e);
      return nullptr;
    }
    e->fifo = av_audio_fifo_alloc(e->audio->sample_fmt, 2, 4096);
    e->audioFrame = av_frame_alloc();
  }
  rc = avio_open(&e->format->pb, s.path, AVIO_FLAG_WRITE);
  if (rc < 0) {
    SYSWIN_Error("Can't write %s: %s", e->path.c_str(), AvError(rc).c_str());
    FreeAll(e);
    return nullptr;
  }
  AVDictionary* options = nullptr;
  if (!strcmp(s.container, "mp4")) av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(e->format, &options);
  av_dict_free(&options);
  if (rc < 0) {
    SYSWIN_Error("Can't write %s: %s", e->path.c_str(), AvError(rc).c_str());
    FreeAll(e);
    return nullptr;
  }
  e->headerWritten = true;
  return e;
}

const char* EXPORT_EncoderNames(EXPORT_Encoder* e) {
  e->names = e->video->codec->name;
  if (e->audio) e->names += std::string(" and ") + e->audio->codec->name;
  return e->names.c_str();
}

bool EXPORT_EncoderVideo(EXPORT_Encoder* e, AVFrame* yuv, int64_t frame, double* encodeSeconds,
                         double* muxSeconds) {
  yuv->pts = frame;
  return Send(e, e->video, e->videoStream, yuv, encodeSeconds, muxSeconds);
}

bool EXPORT_EncoderAudio(EXPORT_Encoder* e, const float* stereo, size_t frames, double* encodeSeconds,
                         double* muxSeconds) {
  if (!e->audio || frames == 0) return true;
  double t0 = PROGRESS_Now();
  // The converter's buffer grows to the longest call and stays (a frame's music is the same
  // length, give or take a sample, all the way).
  if ((int)frames > e->convertedCapacity) {
    av_freep(&e->converted[0]);
    e->convertedCapacity = 0;
    if (av_samples_alloc(e->converted, nullptr, 2, (int)frames, e->audio->sample_fmt, 0) < 0) return false;
    e->convertedCapacity = (int)frames;
  }
  const uint8_t* in[1] = {(const uint8_t*)stereo};
  int n = swr_convert(e->resampler, e->converted, (int)frames, in, (int)frames);
  if (n > 0 && av_audio_fifo_write(e->fifo, (void**)e->converted, n) < n) n = -1;
  *encodeSeconds += PROGRESS_Now() - t0;
  return n >= 0 && SendAudio(e, false, encodeSeconds, muxSeconds);
}

bool EXPORT_EncoderClose(EXPORT_Encoder* e, bool finish, double* encodeSeconds, double* muxSeconds) {
  if (!e) return false;
  bool ok = true;
  if (finish && e->headerWritten) {
    ok = Send(e, e->video, e->videoStream, nullptr, encodeSeconds, muxSeconds);
    if (ok && e->audio)
      ok = SendAudio(e, true, encodeSeconds, muxSeconds) &&
           Send(e, e->audio, e->audioStream, nullptr, encodeSeconds, muxSeconds);
    double t0 = PROGRESS_Now();
    int rc = ok ? av_write_trailer(e->format) : 0;
    if (rc < 0) {
      SYSWIN_Error("Can't write %s: %s", e->path.c_str(), AvError(rc).c_str());
      ok = false;
    }
    if (e->format->pb) {
      if (e->format->pb->error < 0) ok = false;
      if (avio_closep(&e->format->pb) < 0) ok = false;
      if (!ok && rc >= 0) SYSWIN_Error("Can't write %s", e->path.c_str());
    }
    *muxSeconds += PROGRESS_Now() - t0;
  }
  FreeAll(e);
  return ok && finish;
}

AVFrame* EXPORT_FrameNew(int32_t width, int32_t height) {
  AVFrame* f = av_frame_alloc();
  if (!f) return nullptr;
  f->format = AV_PIX_FMT_YUV420P;
  f->width = width;
  f->height = height;
  f->color_range = AVCOL_RANGE_MPEG;
  f->colorspace = AVCOL_SPC_BT709;
  f->color_primaries = AVCOL_PRI_BT709;
  f->color_trc = AVCOL_TRC_BT709;
  if (av_frame_get_buffer(f, 0) < 0) av_frame_free(&f);
  return f;
}

void EXPORT_FrameFree(AVFrame* frame) { av_frame_free(&frame); }

bool EXPORT_FramePlanes(AVFrame* frame, uint8_t* planes[3], int32_t pitches[3]) {
  if (av_frame_make_writable(frame) < 0) return false;
  for (int i = 0; i < 3; i++) {
    planes[i] = frame->data[i];
    pitches[i] = frame->linesize[i];
  }
  return true;
}

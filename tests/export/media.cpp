/*
 * Demuxes a media file, decodes it from start to end and gathers what a test wants to check:
 * stream parameters, picture count, chosen pictures as RGB, sound samples and the end time of each
 * stream. ReadMedia first fills the parameters from the stream headers, then feeds packets to one
 * video and one audio decoder. After each packet it takes out whatever frames are ready, and once
 * the file ends it drains both decoders. Failing to open the file or find its streams returns
 * early with the error text set and opened still false.
 */
#include "media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
// Gives null when no decoder exists or opening fails, since avcodec_free_context also clears the
// pointer; otherwise the caller frees the context.
AVCodecContext* OpenDecoder(AVStream* st) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(c, st->codecpar);
  c->thread_count = 1;
  if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
  return c;
}

void TakePicture(AVFrame* f, std::vector<uint8_t>* rgb) {
  SwsContext* sws = sws_getContext(f->width, f->height, (AVPixelFormat)f->format, f->width, f->height,
                                   AV_PIX_FMT_RGB24, SWS_POINT | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, nullptr,
                                   nullptr, nullptr);
  if (!sws) return;
  // The 0 marks the source as limited range and the 1 the output as full range, so luma 16 becomes
  // 0 and 235 becomes 255. The two 1 << 16 are contrast and saturation of 1.0 in 16.16 fixed
  // point.
  sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 0, sws_getCoefficients(SWS_CS_ITU709), 1, 0,
                           1 << 16, 1 << 16);
  rgb->assign((size_t)f->width * f->height * 3, 0);
  uint8_t* dst[1] = {rgb->data()};
  int stride[1] = {f->width * 3};
  sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
  sws_freeContext(sws);
}

void TakeSamples(MediaInfo* m, AVFrame* f) {
  int ch = f->ch_layout.nb_channels;
  for (int i = 0; i < f->nb_samples; i++)
    for (int c = 0; c < 2 && c < ch; c++) {
      float v = 0;
      // Planar audio has one array per channel; packed audio has one array, where sample 3 of
      // channel 1 in stereo is at 3 * 2 + 1 = 7.
      if (f->format == AV_SAMPLE_FMT_FLTP) v = ((const float*)f->extended_data[c])[i];
      else if (f->format == AV_SAMPLE_FMT_FLT) v = ((const float*)f->data[0])[i * ch + c];
      m->audio.push_back(v);
    }
}
}  // namespace

MediaInfo ReadMedia(const std::string& path, const std::vector<int64_t>& keep) {
  MediaInfo m;
  m.rgb.resize(keep.size());
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
    m.error = "can't open " + path;
    return m;
  }
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    m.error = "no stream info";
    avformat_close_input(&fmt);
    return m;
  }
  m.opened = true;
  int vi = -1, ai = -1;
  for (unsigned i = 0; i < fmt->nb_streams; i++) {
    AVCodecParameters* p = fmt->streams[i]->codecpar;
    // With several streams of a kind, the last one is described and decoded, while the counter
    // still counts them all.
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
      m.videoStreams++;
      vi = (int)i;
      m.videoCodec = avcodec_get_name(p->codec_id);
      m.width = p->width;
      m.height = p->height;
      m.frameRate = av_q2d(fmt->streams[i]->avg_frame_rate);
      m.videoProfile = p->profile;
      m.reorderDelay = p->video_delay;
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
      m.audioStreams++;
      ai = (int)i;
      m.audioCodec = avcodec_get_name(p->codec_id);
      m.sampleRate = p->sample_rate;
      m.channels = p->ch_layout.nb_channels;
    }
  }
  AVCodecContext* vd = vi >= 0 ? OpenDecoder(fmt->streams[vi]) : nullptr;
  AVCodecContext* ad = ai >= 0 ? OpenDecoder(fmt->streams[ai]) : nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  auto receive = [&](AVCodecContext* c, bool video) {
    while (avcodec_receive_frame(c, f) == 0) {
      if (video) {
        // No early exit: a number listed twice in keep fills both slots, and one past the last
        // picture leaves its slot empty.
        for (size_t k = 0; k < keep.size(); k++)
          if (keep[k] == m.frames) TakePicture(f, &m.rgb[k]);
        m.frames++;
        const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (ts != AV_NOPTS_VALUE && m.frameRate > 0) {
          // With a time base of 1/12800 and 25 pictures a second, stamp 512 ends at 0.04 + 0.04 =
          // 0.08 s.
          const double end = ts * av_q2d(fmt->streams[vi]->time_base) + 1.0 / m.frameRate;
          if (end > m.videoEnd) m.videoEnd = end;
        }
      } else {
        TakeSamples(&m, f);
        const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (ts != AV_NOPTS_VALUE && f->sample_rate > 0) {
          const double end = ts * av_q2d(fmt->streams[ai]->time_base) + (double)f->nb_samples / f->sample_rate;
          if (end > m.audioEnd) m.audioEnd = end;
        }
      }
      av_frame_unref(f);
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == vi && vd) {
      avcodec_send_packet(vd, pkt);
      receive(vd, true);
    } else if (pkt->stream_index == ai && ad) {
      avcodec_send_packet(ad, pkt);
      receive(ad, false);
    }
    av_packet_unref(pkt);
  }
  if (vd) {
    // A null packet starts draining; without it the pictures held back for reordering would be
    // missing from the count.
    avcodec_send_packet(vd, nullptr);
    receive(vd, true);
  }
  if (ad) {
    avcodec_send_packet(ad, nullptr);
    receive(ad, false);
  }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&vd);
  avcodec_free_context(&ad);
  avformat_close_input(&fmt);
  return m;
}

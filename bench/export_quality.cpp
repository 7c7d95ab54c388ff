// The picture quality of an exported video against the PNG frames of the same span, as a
// viewer's eye is measured: every decoded picture (or every STEP-th) is turned into RGB (BT.709
// limited range, as the stream is tagged) and compared with frame_NNNNNN.png: the RGB PSNR of
// the mean squared error over all compared pictures, and the mean SSIM of the three channels
// over 8 x 8 windows four pixels apart.
// Usage: bench_export_quality VIDEO FRAMES_DIR [STEP]
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Only a PNG of exactly w x h passes, so Compare can walk both buffers with one index. libpng
// converts whatever the file holds to 8-bit RGB, the layout swscale writes for the decoded
// picture.
bool ReadRgbPng(const std::string& path, int w, int h, std::vector<uint8_t>* rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  if ((int)image.width != w || (int)image.height != h) {
    // The finishing read releases libpng's state itself; leaving before it means releasing it
    // here.
    png_image_free(&image);
    return false;
  }
  rgb->resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, w * 3 bytes each.
  return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

// Sum of squared differences, and the SSIM summed over the windows of each channel.
void Compare(const uint8_t* a, const uint8_t* b, int w, int h, double* squares, double* ssimSum, double* windows) {
  // All three results are added to the caller's totals, so the averages are taken once over every
  // compared picture and not per picture.
  double sq = 0;
  for (size_t i = 0; i < (size_t)w * h * 3; i++) {
    const int d = (int)a[i] - (int)b[i];
    sq += d * d;
  }
  *squares += sq;
  // These come to about 6.5 and 58.5. They keep the quotient defined where a window is flat or
  // black in both pictures, and two equal windows then score exactly 1.
  const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  for (int c = 0; c < 3; c++)
    for (int y = 0; y + 8 <= h; y += 4)
      for (int x = 0; x + 8 <= w; x += 4) {
        // Plain sums, from which the means, variances and covariance follow in one pass. Windows
        // start every 4 pixels and must fit whole: a width of 320 gives x = 0 to 312, 79 windows a
        // row.
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        for (int j = 0; j < 8; j++)
          for (int i = 0; i < 8; i++) {
            // Channels are interleaved: with w = 320, x = 4, y = 0, j = 1, i = 0 and c = 2, k is
            // (320 + 4) * 3 + 2 = 974.
            const size_t k = ((size_t)(y + j) * w + x + i) * 3 + c;
            const double pa = a[k], pb = b[k];
            sa += pa;
            sb += pb;
            saa += pa * pa;
            sbb += pb * pb;
            sab += pa * pb;
          }
        const double n = 64, ma = sa / n, mb = sb / n;
        const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
        *ssimSum += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
        *windows += 1;
      }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s VIDEO FRAMES_DIR [STEP]\n", argv[0]);
    return 2;
  }
  const int step = argc > 3 ? atoi(argv[3]) : 1;
  // atoi gives 0 for text that isn't a number, so this rejects that too, and it keeps the modulo
  // in take from dividing by zero.
  if (step < 1) {
    fprintf(stderr, "STEP must be 1 or more\n");
    return 2;
  }
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, argv[1], nullptr, nullptr) < 0 || avformat_find_stream_info(fmt, nullptr) < 0) {
    fprintf(stderr, "can't read %s\n", argv[1]);
    return 1;
  }
  const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vs < 0) {
    fprintf(stderr, "%s has no video\n", argv[1]);
    return 1;
  }
  const AVCodec* codec = avcodec_find_decoder(fmt->streams[vs]->codecpar->codec_id);
  AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!dec || avcodec_parameters_to_context(dec, fmt->streams[vs]->codecpar) < 0) return 1;
  // 0 lets libavcodec choose the number of threads. Threaded decoding may hold pictures back,
  // which the drain after the read loop collects.
  dec->thread_count = 0;
  if (avcodec_open2(dec, codec, nullptr) < 0) {
    fprintf(stderr, "no decoder for %s\n", argv[1]);
    return 1;
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<uint8_t> mine, want;
  int64_t n = 0, compared = 0;
  double squares = 0, ssimSum = 0, windows = 0;
  bool missing = false;
  // Called once for each decoded picture, in the order the decoder hands them out. n counts
  // skipped pictures too, so the PNG number is the picture's place in the stream: with STEP 5,
  // pictures 0, 5 and 10 meet frame_000000, frame_000005 and frame_000010.
  auto take = [&](AVFrame* f) {
    if (n++ % step) return;
    const int w = f->width, h = f->height;
    mine.resize((size_t)w * h * 3);
    SwsContext* sws = sws_getContext(w, h, (AVPixelFormat)f->format, w, h, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    // Limited-range BT.709 in, full-range RGB out; brightness 0 and the two 1 << 16 (1.0 in 16.16
    // fixed point) leave the picture unadjusted.
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 0, sws_getCoefficients(SWS_CS_ITU709), 1, 0,
                             1 << 16, 1 << 16);
    uint8_t* dst[1] = {mine.data()};
    int stride[1] = {w * 3};
    sws_scale(sws, f->data, f->linesize, 0, h, dst, stride);
    sws_freeContext(sws);
    char name[64];
    snprintf(name, sizeof name, "/frame_%06lld.png", (long long)(n - 1));
    if (!ReadRgbPng(argv[2] + std::string(name), w, h, &want)) {
      // Set for a PNG that can't be read as well as for one of another size. Decoding goes on, so
      // the final message has full counts, but the run then fails.
      missing = true;
      return;
    }
    Compare(mine.data(), want.data(), w, h, &squares, &ssimSum, &windows);
    compared++;
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == vs && avcodec_send_packet(dec, pkt) >= 0)
      while (avcodec_receive_frame(dec, frame) == 0) take(frame);
    av_packet_unref(pkt);
  }
  // A null packet starts the drain: the decoder gives up the pictures it still holds, without
  // which the last ones would go uncompared.
  avcodec_send_packet(dec, nullptr);
  while (avcodec_receive_frame(dec, frame) == 0) take(frame);
  if (!compared || missing) {
    fprintf(stderr, "%s: %lld pictures decoded, %lld compared%s\n", argv[1], (long long)n, (long long)compared,
                missing ? ", some without a PNG of their size" : "");
    return 1;
  }
  // mine keeps the size of the last compared picture, so this mean relies on all of them having
  // the same dimensions. The floor of 1e-12 below turns identical pictures into about 168 dB
  // instead of infinity.
  const double mse = squares / ((double)compared * mine.size());
  printf("%lld pictures, %lld compared: RGB PSNR %.2f dB, SSIM %.4f\n", (long long)n, (long long)compared,
         10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12)), ssimSum / windows);
  return 0;
}

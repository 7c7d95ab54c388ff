#include "export/video.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/cpus.h"
#include "base/memory.h"
#include "base/progress.h"
#include "base/span.h"
#include "export/audiofile.h"
#include "export/encoder.h"
#include "export/outfile.h"
#include "export/scale.h"
#include "music/render.h"

namespace {
// A queue of slot numbers in a fixed ring: at most every slot waits in it at once, so it never
// allocates once the export runs.
class SlotQueue {
 public:
  void Reserve(size_t n) { ring_.assign(n, -1); }
  bool empty() const { return size_ == 0; }
  int front() const { return ring_[head_]; }
  void pop_front() {
    head_ = (head_ + 1) % ring_.size();
    size_--;
  }
  void push_back(int k) {
    ring_[(head_ + size_) % ring_.size()] = k;
    size_++;
  }

 private:
  std::vector<int> ring_;
  size_t head_ = 0, size_ = 0;
};

// A frame on its way: the rendered view, then its YUV picture.
struct Slot {
  std::vector<uint32_t> view;
  int32_t width = 0, height = 0;
  AVFrame* yuv = nullptr;
  int64_t frame = 0;
  bool ownArea = false;  // the view lands in area, not in the settings' area
  int32_t area[4] = {0, 0, 0, 0};
};

// A worker's scaler for frames with an area of their own (a window swelling): set up again only
// when the area changes.
struct AreaScaler {
  EXPORT_Scaler scaler;
  int32_t area[4] = {0, 0, 0, 0};
  bool ready = false;
};
}  // namespace

struct EXPORT_Video {
  EXPORT_VideoSettings s;
  std::string path, audioPath, names;
  EXPORT_OutFile out;
  EXPORT_Encoder* encoder = nullptr;
  EXPORT_AudioFile* audioFile = nullptr;
  MUSIC_Render* music = nullptr;
  EXPORT_Scaler scaler;  // read-only once set up: shared by the workers

  std::vector<Slot> slots;
  std::vector<std::vector<uint32_t>> scratch;  // one per worker, for the scaler
  std::vector<AreaScaler> areaScalers;          // one per worker
  std::vector<float> samples;

  std::mutex lock;  // guards the queues, the flags and the stage times below
  std::condition_variable freed, toScaleReady, scaledReady, audioWanted;
  SlotQueue freeSlots, toScale;
  // Scaled frames waiting for the encoder: the slot of frame n at n % slots, -1 for none. The
  // frames that hold a slot are consecutive and fewer than the slots, so no two share a place.
  std::vector<int> scaledSlots;
  bool closing = false;
  bool failed = false;
  int64_t submitted = 0;
  int64_t encoded = 0;

  std::vector<std::thread> workers;
  std::thread encoderThread, audioThread;

  EXPORT_VideoStats stats;
  double opened = 0, lastReturn = 0;
};

namespace {
bool Failed(EXPORT_Video* v) {
  std::lock_guard<std::mutex> hold(v->lock);
  return v->failed;
}

void Fail(EXPORT_Video* v) {
  {
    std::lock_guard<std::mutex> hold(v->lock);
    v->failed = true;
  }
  v->freed.notify_all();
  v->toScaleReady.notify_all();
  v->scaledReady.notify_all();
  v->audioWanted.notify_all();
}

// Scale and convert: the view of the slot into its YUV picture.
bool Convert(EXPORT_Video* v, int worker, Slot* slot) {
  uint8_t* planes[3];
  int32_t pitches[3];
  if (!EXPORT_FramePlanes(slot->yuv, planes, pitches)) return false;
  const EXPORT_Scaler* scaler = &v->scaler;
  if (slot->ownArea) {
    AreaScaler& a = v->areaScalers[(size_t)worker];
    if (!a.ready || memcmp(a.area, slot->area, sizeof a.area) != 0) {
      if (!EXPORT_ScalerSetup(&a.scaler, v->scaler.srcW, v->scaler.srcH, v->s.width, v->s.height, slot->area[0],
                              slot->area[1], slot->area[2], slot->area[3], v->s.bilinear))
        return false;
      memcpy(a.area, slot->area, sizeof a.area);
      a.ready = true;
    }
    scaler = &a.scaler;
  }
  EXPORT_ScalerRunYuv420(scaler, slot->view.data(), slot->width, planes, pitches, &v->scratch[(size_t)worker]);
  return true;
}

// The picture of a frame into the encoder.
bool EncodeVideo(EXPORT_Video* v, Slot* slot) {
  double encode = 0, mux = 0;
  bool ok = EXPORT_EncoderVideo(v->encoder, slot->yuv, slot->frame, &encode, &mux);
  std::lock_guard<std::mutex> hold(v->lock);
  v->stats.encode += encode;
  v->stats.mux += mux;
  return ok;
}

// The music that plays during frame n: rendered, encoded, and written to the audio file.
bool EncodeAudio(EXPORT_Video* v, int64_t n) {
  if (v->s.audioRate <= 0) return true;
  double t0 = PROGRESS_Now(), mux = 0, encode = 0;
  int64_t a = SPAN_Sample(n, v->s.audioRate, v->s.fps);
  int64_t b = SPAN_Sample(n + 1, v->s.audioRate, v->s.fps);
  size_t count = (size_t)(b - a);
  v->samples.resize(count * 2);
  size_t got = v->music ? MUSIC_RenderRead(v->music, v->s.audioRate, 2, v->samples.data(), count) : 0;
  std::fill(v->samples.begin() + (ptrdiff_t)(got * 2), v->samples.end(), 0.0f);  // after the end: silence
  bool ok = EXPORT_EncoderAudio(v->encoder, v->samples.data(), count, &encode, &mux);
  if (ok && v->audioFile) ok = EXPORT_AudioFileWrite(v->audioFile, v->samples.data(), count);
  std::lock_guard<std::mutex> hold(v->lock);
  v->stats.audio += PROGRESS_Now() - t0 - mux;
  v->stats.mux += mux;
  v->stats.samples += (int64_t)count;
  return ok;
}

void WorkerLoop(EXPORT_Video* v, int worker) {
  for (;;) {
    int k;
    {
      std::unique_lock<std::mutex> hold(v->lock);
      v->toScaleReady.wait(hold, [&] { return !v->toScale.empty() || v->closing || v->failed; });
      if (v->toScale.empty() || v->failed) return;
      k = v->toScale.front();
      v->toScale.pop_front();
    }
    double t0 = PROGRESS_Now();
    bool ok = Convert(v, worker, &v->slots[(size_t)k]);
    double spent = PROGRESS_Now() - t0;
    if (!ok) {
      SYSWIN_Error("Can't export %s: out of memory", v->path.c_str());
      Fail(v);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(v->lock);
      v->stats.scale += spent;
      v->scaledSlots[(size_t)(v->slots[(size_t)k].frame % (int64_t)v->slots.size())] = k;
    }
    v->scaledReady.notify_all();
  }
}

void EncoderLoop(EXPORT_Video* v) {
  for (int64_t next = 0;; next++) {
    int k;
    {
      std::unique_lock<std::mutex> hold(v->lock);
      int& waiting = v->scaledSlots[(size_t)(next % (int64_t)v->slots.size())];
      v->scaledReady.wait(hold, [&] { return v->failed || waiting >= 0 || (v->closing && next >= v->submitted); });
      if (v->failed || waiting < 0) return;
      k = waiting;
      waiting = -1;
    }
    if (!EncodeVideo(v, &v->slots[(size_t)k])) {
      Fail(v);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(v->lock);
      v->freeSlots.push_back(k);
      v->encoded++;
    }
    v->freed.notify_one();
  }
}

// The sound follows the frames handed over, on its own thread, never ahead of them: a stop
// leaves picture and sound of the same length.
void AudioLoop(EXPORT_Video* v) {
  for (int64_t next = 0;; next++) {
    {
      std::unique_lock<std::mutex> hold(v->lock);
      v->audioWanted.wait(hold, [&] { return v->failed || next < v->submitted || v->closing; });
      if (v->failed || next >= v->submitted) return;
    }
    if (!EncodeAudio(v, next)) {
      Fail(v);
      return;
    }
  }
}

void FreeVideo(EXPORT_Video* v) {
  for (Slot& s : v->slots) EXPORT_FrameFree(s.yuv);
  MUSIC_RenderClose(v->music);
  delete v;
}
}  // namespace

EXPORT_Video* EXPORT_VideoOpen(const EXPORT_VideoSettings& s) {
  EXPORT_Video* v = new EXPORT_Video;
  v->s = s;
  v->path = s.path ? s.path : "";
  std::string ext = EXPORT_Extension(s.path);
  const char* container = ext == "mp4" ? "mp4" : ext == "mkv" ? "matroska" : nullptr;
  if (!container) {
    SYSWIN_Error("Can't export %s: the video is written as .mp4 or .mkv", v->path.c_str());
    FreeVideo(v);
    return nullptr;
  }
  if (s.width < 16 || s.height < 16 || s.width > 8192 || s.height > 8192 || (s.width | s.height) & 1 ||
      !(s.fps > 0) || !EXPORT_ScalerSetup(&v->scaler, 320, 240, s.width, s.height, s.areaX, s.areaY,
                                          s.areaW, s.areaH, s.bilinear)) {
    SYSWIN_Error("Can't export %s: a %dx%d picture can't be encoded (even sizes from 16x16 to 8192x8192)",
                 v->path.c_str(), s.width, s.height);
    FreeVideo(v);
    return nullptr;
  }
  v->s.path = v->path.c_str();
  if (s.audioPath) {
    v->audioPath = s.audioPath;
    v->s.audioPath = v->audioPath.c_str();
  }
  if (!EXPORT_OutBegin(&v->out, v->path.c_str())) {
    FreeVideo(v);
    return nullptr;
  }
  const int cpus = BASE_UsableCpus();
  EXPORT_EncoderSettings es{};
  es.path = v->out.temp.c_str();
  es.name = v->path.c_str();
  es.container = container;
  es.width = s.width;
  es.height = s.height;
  es.fps = s.fps;
  es.crf = s.crf;
  es.preset = s.preset;
  es.x264Params = s.x264Params;
  // The encoder's own choice would be half as many threads again as the processors.
  es.threads = s.encoderThreads > 0 ? s.encoderThreads : s.serial ? 1 : cpus;
  es.audioRate = s.audioRate;
  es.videoEncoder = s.videoEncoder;
  es.audioEncoder = s.audioEncoder;
  v->encoder = EXPORT_EncoderOpen(es);
  if (v->encoder && s.audioPath && s.audioRate > 0) v->audioFile = EXPORT_AudioFileOpen(s.audioPath, s.audioRate);
  if (!v->encoder || (s.audioPath && !v->audioFile)) {
    if (v->encoder) EXPORT_EncoderClose(v->encoder, false, &v->stats.encode, &v->stats.mux);
    EXPORT_OutDiscard(&v->out);
    FreeVideo(v);
    return nullptr;
  }
  v->names = EXPORT_EncoderNames(v->encoder);

  int workers = s.serial ? 1 : s.scaleThreads > 0 ? s.scaleThreads : cpus >= 4 ? 2 : 1;
  size_t slotCount = s.serial ? 1 : (size_t)workers + 3;
  v->slots.resize(slotCount);
  v->freeSlots.Reserve(slotCount);
  v->toScale.Reserve(slotCount);
  v->scaledSlots.assign(slotCount, -1);
  bool ok = true;
  for (size_t i = 0; i < slotCount; i++) {
    v->slots[i].yuv = EXPORT_FrameNew(s.width, s.height);
    ok = ok && v->slots[i].yuv;
    v->freeSlots.push_back((int)i);
  }
  v->scratch.resize((size_t)workers);
  v->areaScalers.resize((size_t)workers);
  if (!ok) {
    SYSWIN_Error("Can't export %s: out of memory", v->path.c_str());
    EXPORT_EncoderClose(v->encoder, false, &v->stats.encode, &v->stats.mux);
    if (v->audioFile) EXPORT_AudioFileClose(v->audioFile, false);
    EXPORT_OutDiscard(&v->out);
    FreeVideo(v);
    return nullptr;
  }
  if (!s.serial) {
    for (int i = 0; i < workers; i++) v->workers.emplace_back(WorkerLoop, v, i);
    v->encoderThread = std::thread(EncoderLoop, v);
    v->audioThread = std::thread(AudioLoop, v);
  }
  v->opened = v->lastReturn = PROGRESS_Now();
  return v;
}

void EXPORT_VideoSetMusic(EXPORT_Video* v, MUSIC_Render* music) {
  // The encoder thread reads the music only for frames handed over after this.
  std::lock_guard<std::mutex> hold(v->lock);
  MUSIC_RenderClose(v->music);
  v->music = music;
}

const char* EXPORT_VideoEncoders(const EXPORT_Video* v) { return v->names.c_str(); }

bool EXPORT_VideoFrame(EXPORT_Video* v, const uint32_t* view, int32_t width, int32_t height,
                       int32_t pitch, const int32_t* area) {
  double t0 = PROGRESS_Now();
  // The clock starts with the first frame: loading the show is not the export's time.
  if (v->submitted == 0) v->opened = v->lastReturn = t0;
  v->stats.render += t0 - v->lastReturn;
  if (!view || width <= 0 || height <= 0 || pitch < width) {
    SYSWIN_Error("Can't export %s: no view to take the frame from", v->path.c_str());
    Fail(v);
  }
  if (Failed(v)) return false;
  int k;
  if (v->s.serial) {
    k = 0;
  } else {
    std::unique_lock<std::mutex> hold(v->lock);
    v->freed.wait(hold, [&] { return !v->freeSlots.empty() || v->failed; });
    if (v->failed) return false;
    k = v->freeSlots.front();
    v->freeSlots.pop_front();
  }
  double t1 = PROGRESS_Now();
  // The scaler takes the 320 x 240 of the presented view; a view of another size is cut or
  // padded with black to it, as nothing else than the main view is ever presented.
  Slot& slot = v->slots[(size_t)k];
  slot.width = v->scaler.srcW;
  slot.height = v->scaler.srcH;
  slot.view.resize((size_t)slot.width * slot.height);
  int32_t w = std::min(width, slot.width), h = std::min(height, slot.height);
  if (w < slot.width || h < slot.height) std::fill(slot.view.begin(), slot.view.end(), 0u);
  for (int32_t y = 0; y < h; y++)
    memcpy(&slot.view[(size_t)y * slot.width], view + (size_t)y * pitch, (size_t)w * 4);
  slot.frame = v->submitted;
  slot.ownArea = area != nullptr;
  if (area) memcpy(slot.area, area, sizeof slot.area);
  if (v->s.serial) {
    bool ok = Convert(v, 0, &slot);
    double t2 = PROGRESS_Now();
    v->stats.scale += t2 - t1;
    ok = ok && EncodeVideo(v, &slot) && EncodeAudio(v, slot.frame);
    v->submitted++;
    v->encoded++;
    if (!ok) Fail(v);
  } else {
    {
      std::lock_guard<std::mutex> hold(v->lock);
      v->stats.waited += t1 - t0;
      v->toScale.push_back(k);
      v->submitted++;
    }
    v->toScaleReady.notify_one();
    v->audioWanted.notify_one();
  }
  v->lastReturn = PROGRESS_Now();
  return !Failed(v);
}

bool EXPORT_VideoClose(EXPORT_Video* v, bool keep, EXPORT_VideoStats* stats) {
  if (!v) return false;
  {
    std::lock_guard<std::mutex> hold(v->lock);
    v->closing = true;
  }
  v->toScaleReady.notify_all();
  v->scaledReady.notify_all();
  v->audioWanted.notify_all();
  for (std::thread& t : v->workers) t.join();
  if (v->encoderThread.joinable()) v->encoderThread.join();
  if (v->audioThread.joinable()) v->audioThread.join();
  bool failed = Failed(v);
  double encode = 0, mux = 0;
  bool ok = EXPORT_EncoderClose(v->encoder, keep && !failed, &encode, &mux);
  v->stats.encode += encode;
  v->stats.mux += mux;
  if (v->audioFile) ok = EXPORT_AudioFileClose(v->audioFile, ok) && ok;
  if (ok)
    ok = EXPORT_OutCommit(&v->out);
  else
    EXPORT_OutDiscard(&v->out);
  v->stats.frames = v->encoded;
  v->stats.wall = PROGRESS_Now() - v->opened;
  if (stats) *stats = v->stats;
  FreeVideo(v);
  return ok;
}

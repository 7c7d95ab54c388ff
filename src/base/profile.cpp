/*
 * Collects timings in memory while profiling is on and turns them into totals, means, medians and
 * 99th percentiles on request. Calls and frames add microsecond samples to series in one state
 * record; a whole-run profile keeps them all, while the per-second mode summarises and empties
 * them at PROFILE_Tick. Starting clears the earlier results, and stopping leaves them readable.
 * Samples have no lock, so recording, ticking and reading them belong on one thread; startup
 * steps, decoding time and the on/off request may come from others. The end of the file works out
 * how long the process had existed before this module's launch time was taken.
 */
#include "base/profile.h"

#include <algorithm>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

// The kernel's task statistics over generic netlink (Linux; not in the browser).
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && __has_include(<linux/taskstats.h>)
#define PRISMAR_TASKSTATS 1
#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/taskstats.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <cstddef>
#else
#define PRISMAR_TASKSTATS 0
#endif

std::atomic<bool> PROFILE_Active{false};

namespace {
constexpr size_t kSlots = 512;          // open addressing: far more than the registry holds
constexpr size_t kSecondSamples = 4096;  // calls of one function kept within one second
constexpr size_t kSteps = 64;

// One run of samples, used for a function, the frames or a base sequence. In the function table a
// null key marks a free slot; start is set only for base sequences. Summaries reorder samples, so
// nothing may rely on their order.
struct Series {
  const void* key = nullptr;
  int32_t start = -1;
  char name[64] = {0};
  std::vector<float> samples;
  PROFILE_Figures last = {};  // the last whole second (KEEP_SECOND)
};

// The module's state, in one place.
struct State {
  PROFILE_Keep keep = PROFILE_KEEP_ALL;
  PROFILE_Namer namer = nullptr;
  Series functions[kSlots];
  size_t functionCount = 0;
  Series frames;
  std::vector<Series> bases;  // KEEP_ALL only, in order of first appearance
  // Index into bases of the sequence the previous frame belonged to, which spares a search while
  // the same one goes on.
  size_t lastBase = 0;
  PROFILE_StartupStep steps[kSteps];
  size_t stepCount = 0;
  std::mutex stepLock;  // steps come from the parts' loading beside the show too
  std::atomic<int64_t> decodingNs{0};
  int64_t firstFrameNs = -1;
  int64_t secondBegan = 0;
  std::atomic<bool> requested{false};
  std::atomic<bool> taking{false};  // steps and decoding, between PROFILE_Start and PROFILE_Stop
};
State g;

// Taken while static objects are initialised, before main. Startup time counts forward from here
// and loader time backward.
const int64_t g_launch = PROFILE_Now();

void Name(Series* s, const void* key) {
  // Copying at most 63 characters leaves the last byte at its initial zero, so a longer name is
  // cut but still terminated.
  const char* n = g.namer ? g.namer(key) : nullptr;
  strncpy(s->name, n ? n : "?", sizeof s->name - 1);
}

void Add(Series* s, float us) {
  // Within a second the storage is the one reserved: a burst beyond it is not kept.
  if (g.keep == PROFILE_KEEP_SECOND && s->samples.size() >= kSecondSamples) return;
  s->samples.push_back(us);
}

Series* Slot(const void* key) {
  // The low four bits go first because aligned addresses barely differ there; the multiplication
  // spreads the rest, and the shift takes the well-mixed upper half.
  size_t h = ((uintptr_t)key >> 4) * 0x9E3779B97F4A7C15ull >> 32;
  for (size_t i = 0; i < kSlots; i++) {
    Series& s = g.functions[(h + i) % kSlots];
    if (s.key == key) return &s;
    if (!s.key) {
      // At most 511 of the 512 slots are filled, so a probe for an unknown key ends at an empty
      // one. With the table full a new function gets nullptr and its samples are dropped, while
      // known functions still record.
      if (g.functionCount + 1 >= kSlots) return nullptr;
      s.key = key;
      Name(&s, key);
      s.samples.reserve(g.keep == PROFILE_KEEP_SECOND ? kSecondSamples : 1024);
      g.functionCount++;
      return &s;
    }
  }
  return nullptr;
}

// Closes the current second. A function that was not called in it gets figures with zero calls,
// which PROFILE_Functions then leaves out.
void EndSecond() {
  for (Series& s : g.functions) {
    if (!s.key) continue;
    s.last = PROFILE_Summarise(s.samples.data(), s.samples.size());
    s.samples.clear();  // keeps its storage
  }
  g.frames.last = PROFILE_Summarise(g.frames.samples.data(), g.frames.samples.size());
  g.frames.samples.clear();
}

// In the per-second mode this is the last closed second, so the figures hold still between ticks;
// otherwise they are computed anew from everything kept so far.
PROFILE_Figures FiguresOf(Series& s) {
  if (g.keep == PROFILE_KEEP_SECOND) return s.last;
  return PROFILE_Summarise(s.samples.data(), s.samples.size());
}
}  // namespace

int64_t PROFILE_Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int64_t PROFILE_LaunchTime() { return g_launch; }

void PROFILE_Reset() {
  for (Series& s : g.functions) {
    s.key = nullptr;
    s.samples.clear();
    s.last = {};
    s.name[0] = 0;
  }
  // Slots are emptied all together, never singly: a hole in a probe chain would hide the keys
  // stored beyond it.
  g.functionCount = 0;
  g.frames.samples.clear();
  g.frames.last = {};
  g.bases.clear();
  g.lastBase = 0;
  {
    std::lock_guard<std::mutex> hold(g.stepLock);
    g.stepCount = 0;
  }
  g.decodingNs = 0;
  g.firstFrameNs = -1;
}

void PROFILE_Start(PROFILE_Keep keep) {
  PROFILE_Reset();
  g.keep = keep;
  if (keep == PROFILE_KEEP_SECOND) g.frames.samples.reserve(kSecondSamples);
  g.secondBegan = PROFILE_Now();
  // The flags go up last, once the old data is cleared and the mode and the second's start are
  // set, since they let samples and steps in.
  g.taking = true;
  PROFILE_Active = true;
}

void PROFILE_Stop() {
  PROFILE_Active = false;
  g.taking = false;
}
bool PROFILE_TakingSteps() { return g.taking.load(std::memory_order_relaxed); }
PROFILE_Keep PROFILE_Keeping() { return g.keep; }

void PROFILE_Request(bool on) { g.requested = on; }
bool PROFILE_Requested() { return g.requested; }

void PROFILE_Apply() {
  // PROFILE_Request only notes the wish; the switch happens here, so that the clearing in
  // PROFILE_Start falls at a point the caller chooses.
  bool want = g.requested.load(std::memory_order_relaxed);
  // A whole-run profile (--bench) is never switched by the overlay's key.
  if (PROFILE_Active && g.keep == PROFILE_KEEP_ALL) return;
  if (want && !PROFILE_Active)
    PROFILE_Start(PROFILE_KEEP_SECOND);
  else if (!want && PROFILE_Active)
    PROFILE_Stop();
}

void PROFILE_SetNamer(PROFILE_Namer namer) { g.namer = namer; }

void PROFILE_Call(const void* key, int64_t ns) {
  if (!PROFILE_Active) return;
  if (Series* s = Slot(key)) Add(s, (float)ns / 1000.0f);
}

void PROFILE_Frame(int64_t ns, const void* base, int32_t baseStart) {
  if (!PROFILE_Active) return;
  const float us = (float)ns / 1000.0f;
  Add(&g.frames, us);
  if (g.keep != PROFILE_KEEP_ALL || !base) return;
  // The bounds test comes first because bases is empty at the first frame. Key and start together
  // identify a sequence, so one function laid at two times gets two entries.
  if (g.lastBase >= g.bases.size() || g.bases[g.lastBase].key != base ||
      g.bases[g.lastBase].start != baseStart) {
    // A sequence seen before, as after a jump back, is found again and its new frames join the
    // earlier ones.
    size_t i = 0;
    while (i < g.bases.size() && !(g.bases[i].key == base && g.bases[i].start == baseStart)) i++;
    if (i == g.bases.size()) {
      g.bases.emplace_back();
      g.bases.back().key = base;
      g.bases.back().start = baseStart;
      Name(&g.bases.back(), base);
    }
    g.lastBase = i;
  }
  g.bases[g.lastBase].samples.push_back(us);
}

void PROFILE_Step(const char* label, int64_t ns) {
  if (!PROFILE_TakingSteps()) return;
  std::lock_guard<std::mutex> hold(g.stepLock);
  // Steps past the 64th are dropped and the first ones stay.
  if (g.stepCount >= kSteps) return;
  g.steps[g.stepCount++] = PROFILE_StartupStep{label, (double)ns / 1e6};
}

void PROFILE_AddDecoding(int64_t ns) {
  if (PROFILE_TakingSteps()) g.decodingNs += ns;
}

void PROFILE_FirstFrame() {
  if (PROFILE_Active && g.firstFrameNs < 0) g.firstFrameNs = PROFILE_Now();
}

void PROFILE_Tick() {
  if (!PROFILE_Active || g.keep != PROFILE_KEEP_SECOND) return;
  int64_t now = PROFILE_Now();
  // The next second starts at this tick, not at a fixed multiple: if the tick comes 1.3 s after
  // the last, the figures cover 1.3 s and are not scaled down.
  if (now - g.secondBegan < 1000000000) return;
  g.secondBegan = now;
  EndSecond();
}

// Reorders the caller's array while picking ranks. No samples give all-zero figures.
PROFILE_Figures PROFILE_Summarise(float* samples, size_t n) {
  PROFILE_Figures f = {};
  f.calls = n;
  if (n == 0) return f;
  double total = 0;
  float max = samples[0];
  for (size_t i = 0; i < n; i++) {
    total += samples[i];
    max = std::max(max, samples[i]);
  }
  auto rank = [&](double q) {
    // Nearest rank, counted from 1: of 10 samples the median is the 5th smallest (ceil 5.0) and
    // p99 the 10th (ceil 9.9). The result is thus a measured value, never an average of two.
    size_t r = (size_t)std::ceil(q * (double)n);
    if (r < 1) r = 1;
    if (r > n) r = n;
    std::nth_element(samples, samples + (r - 1), samples + n);
    return (double)samples[r - 1];
  };
  f.total = total;
  f.mean = total / (double)n;
  f.median = rank(0.5);
  f.p99 = rank(0.99);
  f.max = max;
  return f;
}

size_t PROFILE_Functions(PROFILE_Row* rows, size_t max) {
  size_t n = 0;
  for (Series& s : g.functions) {
    if (!s.key || n >= max) continue;
    PROFILE_Figures f = FiguresOf(s);
    if (f.calls == 0) continue;
    PROFILE_Row& r = rows[n++];
    // Copies the full width of the row's name, so that field must not be larger than the 64 bytes
    // in Series.
    memcpy(r.name, s.name, sizeof r.name);
    r.start = -1;
    r.figures = f;
  }
  std::sort(rows, rows + n, [](const PROFILE_Row& a, const PROFILE_Row& b) {
    // Equal totals fall back to the name, so the order does not depend on the slots, which follow
    // from addresses.
    if (a.figures.total != b.figures.total) return a.figures.total > b.figures.total;
    return strcmp(a.name, b.name) < 0;
  });
  return n;
}

PROFILE_Figures PROFILE_Frames() { return FiguresOf(g.frames); }

size_t PROFILE_BaseSequences(PROFILE_Row* rows, size_t max) {
  size_t n = 0;
  for (Series& s : g.bases) {
    if (n >= max) break;
    PROFILE_Row& r = rows[n++];
    memcpy(r.name, s.name, sizeof r.name);
    r.start = s.start;
    r.figures = PROFILE_Summarise(s.samples.data(), s.samples.size());
  }
  std::sort(rows, rows + n, [](const PROFILE_Row& a, const PROFILE_Row& b) { return a.start < b.start; });
  return n;
}

size_t PROFILE_Startup(PROFILE_StartupStep* steps, size_t max) {
  std::lock_guard<std::mutex> hold(g.stepLock);
  size_t n = std::min(max, g.stepCount);
  for (size_t i = 0; i < n; i++) steps[i] = g.steps[i];
  return n;
}

double PROFILE_StartupTotal() {
  // -1 until a first frame has been noted. The count runs from launch, not from PROFILE_Start.
  return g.firstFrameNs < 0 ? -1.0 : (double)(g.firstFrameNs - g_launch) / 1e6;
}

namespace {
#if PRISMAR_TASKSTATS
// The process's age in microseconds as the kernel's task statistics give it (generic netlink
// family TASKSTATS, asked about the main thread, whose start is the process's): exact to the
// microsecond, where /proc/self/stat has whole ticks. -1 when the family cannot be asked.
struct NetlinkSocket {
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC);
  ~NetlinkSocket() {
    if (fd >= 0) close(fd);
  }
};
// The message as sent, with the attribute directly behind the two headers. Its 4-byte header
// leaves 60 bytes for the value, which Ask does not check.
struct Request {
  nlmsghdr header;
  genlmsghdr genl;
  char attrs[64];
};
// Sends one request with one attribute and reads the reply into reply; its length, or -1.
ssize_t Ask(int fd, uint16_t family, uint8_t command, uint16_t attr, const void* value, uint16_t size,
            uint32_t sequence, char* reply, size_t replySize) {
  Request r = {};
  nlattr* a = (nlattr*)r.attrs;
  a->nla_type = attr;
  a->nla_len = (uint16_t)(NLA_HDRLEN + size);
  memcpy(r.attrs + NLA_HDRLEN, value, size);
  // The attribute's own length excludes padding, the message's includes it. A 4-byte pid gives 8
  // for the attribute and 20 + 8 = 28 in all; a 10-byte name gives 14, padded to 16, and 36 in
  // all.
  r.header.nlmsg_len = (uint32_t)(NLMSG_LENGTH(GENL_HDRLEN) + NLA_ALIGN(a->nla_len));
  r.header.nlmsg_type = family;
  r.header.nlmsg_flags = NLM_F_REQUEST;
  r.header.nlmsg_seq = sequence;
  r.genl.cmd = command;
  r.genl.version = 1;
  if (send(fd, &r, r.header.nlmsg_len, 0) != (ssize_t)r.header.nlmsg_len) return -1;
  const ssize_t n = recv(fd, reply, replySize, 0);
  const nlmsghdr* h = (const nlmsghdr*)reply;
  // The length test stands first: it also catches a failed or timed-out recv (-1) before the
  // header in reply is read.
  if (n < (ssize_t)NLMSG_LENGTH(GENL_HDRLEN) || !NLMSG_OK(h, (size_t)n) || h->nlmsg_type == NLMSG_ERROR) return -1;
  return n;
}
// Calls found(type, payload, length) for each attribute of the reply from the offset given,
// going into the nested ones.
template <typename Found>
void Walk(const char* p, size_t length, Found found) {
  while (length >= NLA_HDRLEN) {
    const nlattr* a = (const nlattr*)p;
    // A length below the header's size would keep the walk from advancing properly, and one above
    // the remainder would lead past the reply.
    if (a->nla_len < NLA_HDRLEN || a->nla_len > length) return;
    const uint16_t type = a->nla_type & NLA_TYPE_MASK;
    found(type, p + NLA_HDRLEN, (size_t)(a->nla_len - NLA_HDRLEN));
    if (type == TASKSTATS_TYPE_AGGR_PID) Walk(p + NLA_HDRLEN, a->nla_len - NLA_HDRLEN, found);
    const size_t step = NLA_ALIGN(a->nla_len);
    // The last attribute may come without its padding; stopping here keeps the unsigned length
    // from wrapping.
    if (step >= length) return;
    p += step;
    length -= step;
  }
}
int64_t ProcessAgeUs() {
  NetlinkSocket s;
  if (s.fd < 0) return -1;
  timeval wait = {0, 200000};  // a kernel that keeps no statistics gives no answer
  setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  alignas(8) char reply[2048];
  static const char kName[] = TASKSTATS_GENL_NAME;
  // The kernel assigns the family's number at run time, so it is looked up by name before the
  // statistics can be asked for.
  ssize_t n = Ask(s.fd, GENL_ID_CTRL, CTRL_CMD_GETFAMILY, CTRL_ATTR_FAMILY_NAME, kName, sizeof kName, 1, reply,
                  sizeof reply);
  if (n < 0) return -1;
  int family = -1;
  const size_t head = NLMSG_LENGTH(GENL_HDRLEN);
  Walk(reply + head, (size_t)n - head, [&](uint16_t type, const char* v, size_t len) {
    if (type == CTRL_ATTR_FAMILY_ID && len >= 2) {
      uint16_t id;
      memcpy(&id, v, 2);
      family = id;
    }
  });
  if (family < 0) return -1;
  const uint32_t pid = (uint32_t)getpid();
  n = Ask(s.fd, (uint16_t)family, TASKSTATS_CMD_GET, TASKSTATS_CMD_ATTR_PID, &pid, sizeof pid, 2, reply,
          sizeof reply);
  if (n < 0) return -1;
  int64_t age = -1;
  Walk(reply + head, (size_t)n - head, [&](uint16_t type, const char* v, size_t len) {
    // The structure's size varies between kernels, so the field must lie wholly inside the
    // payload; memcpy is used as the payload may not be aligned for 64 bits.
    if (type == TASKSTATS_TYPE_STATS && len >= offsetof(taskstats, ac_etime) + sizeof(uint64_t)) {
      uint64_t etime;
      memcpy(&etime, v + offsetof(taskstats, ac_etime), sizeof etime);
      age = (int64_t)etime;
    }
  });
  return age;
}
#endif

// From /proc/self/stat (field 22, in whole ticks rounded down, so up to a tick too early).
double LoaderMsFromStat() {
  // Field 22 of /proc/self/stat, after the command name in parentheses (which may hold spaces).
  FILE* f = fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char line[1024];
  const size_t n = fread(line, 1, sizeof line - 1, f);
  fclose(f);
  line[n] = 0;
  const char* p = strrchr(line, ')');
  if (!p) return -1;
  unsigned long long start = 0;
  // p + 2 skips the parenthesis and the space to reach field 3; the 19 skipped conversions cover
  // fields 3 to 21.
  if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &start) != 1)
    return -1;
  const long hz = sysconf(_SC_CLK_TCK);
  timespec boot, mono;
  if (hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || clock_gettime(CLOCK_MONOTONIC, &mono) != 0) return -1;
  // Boot-time of launch: now on the boot clock less the monotonic time since launch.
  const double bootNow = (double)boot.tv_sec * 1e3 + boot.tv_nsec / 1e6;
  const double sinceLaunch = ((double)mono.tv_sec * 1e9 + mono.tv_nsec - (double)g_launch) / 1e6;
  // The start tick counts on the boot clock, which includes suspended time, so launch is moved to
  // that clock first. At 100 Hz, a boot time of 100000 ms, 50 ms since launch and start tick 9994
  // give 100000 - 50 - 99940 = 10 ms.
  const double ms = bootNow - sinceLaunch - (double)start * 1000.0 / (double)hz;
  // Tick rounding or clock jitter must not yield a negative time, as -1 means failure.
  return ms < 0 ? 0 : ms;
}
}  // namespace

double PROFILE_LoaderMs(bool* exact) {
  if (exact) *exact = false;
#if PRISMAR_TASKSTATS
  const int64_t age = ProcessAgeUs();
  if (age >= 0) {
    // Age less the time since launch leaves what passed before launch: 30000 us of age and 22 ms
    // since launch give 8 ms.
    const double ms = (double)age / 1e3 - (double)(PROFILE_Now() - g_launch) / 1e6;
    if (exact) *exact = true;
    return ms < 0 ? 0 : ms;
  }
#endif
  return LoaderMsFromStat();
}

// A sum over all reports, so it can exceed the elapsed time when several threads add to it.
double PROFILE_DecodingMs() { return (double)g.decodingNs / 1e6; }

// The whole program exporting the generated show: the file read back as a player would, its
// picture against the --frames PNG, its sound against libopenmpt's own render, the failures
// that must leave nothing behind, and a stop with Ctrl-C.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/concat.h"
#include "files/file.h"
#include "guio/pos.h"
#include "media.h"
#include "tool_runs.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

const std::string kProgram = std::string(PRISMAR_TEST_BINARY_DIR) + "/prismar";
std::string ShowDir() {
  const char* env = getenv("PRISMAR_SHOW");
  return env ? env : std::string(PRISMAR_TEST_BINARY_DIR) + "/show";
}
bool HaveShow() { return fs::exists(kProgram) && fs::exists(ShowDir() + "/orvale.tdf") && fs::exists(ShowDir() + "/orvale.it"); }
// Only a build without the content generator has no show to run: the test is skipped there.
#define SKIP_WITHOUT_SHOW()                                                                      \
  do {                                                                                           \
    if (!HaveShow()) {                                                                           \
      ASSERT_FALSE(PRISMAR_TEST_SHOW_BUILT) << "no program or generated show in " << PRISMAR_TEST_BINARY_DIR; \
      GTEST_SKIP() << "the content build is off: no generated show";                            \
    }                                                                                            \
  } while (0)

std::string MakeTempDir(const char* prefix) {
  std::string templ = std::string("/tmp/") + prefix + "XXXXXX";
  return mkdtemp(&templ[0]) ? templ : std::string();
}

// Runs prismar with the arguments; stdout and stderr together in out. shell: what the shell
// does first (e.g. "umask 027").
CommandRun Prismar(const std::string& args, const std::string& shell = "") {
  return RunCommand((shell.empty() ? "" : shell + "; ") + "SDL_AUDIODRIVER=dummy '" + kProgram + "' --data '" +
                    ShowDir() + "' " + args + " 2>&1");
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// libopenmpt's own render of the show's module from the position the table gives for a start
// at `ms` (the table read from the show's archive as the program reads it).
std::vector<float> ReferenceMusic(int32_t ms, int rate, size_t frames) {
  FILE_SetShowDir(ShowDir().c_str());
  CONCAT_Init("orvale.tdf", true);
  POS_Reset();
  POS_Alloc(300);
  POS_Load();
  uint32_t position = POS_Lookup(ms);
  CONCAT_Free();
  FILE_SetShowDir(".");
  std::ifstream in(ShowDir() + "/orvale.it", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr);
  std::vector<float> out(frames * 2, 0.0f);
  if (!mod) return out;
  openmpt_module_set_position_order_row(mod, (int32_t)(position & 0xFFFF), (int32_t)(position >> 16));
  size_t done = 0;
  while (done < frames) {
    size_t n = openmpt_module_read_interleaved_float_stereo(mod, rate, std::min<size_t>(4096, frames - done),
                                                            out.data() + done * 2);
    if (n == 0) break;
    done += n;
  }
  openmpt_module_destroy(mod);
  return out;
}

// The lag (in samples, within +-maxLag) at which b best matches a over a's window, and the
// normalised correlation there.
void BestLag(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t length, int maxLag,
             int* lag, double* peak) {
  auto mono = [](const std::vector<float>& s, long i) {
    return (i >= 0 && (size_t)(2 * i + 1) < s.size()) ? (double)s[2 * i] + s[2 * i + 1] : 0.0;
  };
  *peak = -2;
  for (int l = -maxLag; l <= maxLag; l++) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = from; i < from + length; i++) {
      double x = mono(a, (long)i), y = mono(b, (long)i + l);
      ab += x * y;
      aa += x * x;
      bb += y * y;
    }
    double c = (aa > 0 && bb > 0) ? ab / std::sqrt(aa * bb) : 0;
    if (c > *peak) {
      *peak = c;
      *lag = l;
    }
  }
}

// The quality presets over one demanding second: the default is libx264's fastest preset with
// the settings for the show's pictures (CABAC, so not the baseline profile; B-frames), which
// beats that preset alone at crf 20 (the former default) on size without losing to it on the
// picture; the presets order size and fidelity as their names promise.
TEST(ExportRun, QualityPresetsTradeSizeForFidelity) {
  SKIP_WITHOUT_SHOW();
  const std::string dir = MakeTempDir("prismar-quality-");
  CommandRun frames = Prismar("--frames '" + dir + "/frames' --size 640x480 --from 110 --to 111 --fps 60");
  ASSERT_EQ(frames.status, 0) << frames.out;
  std::vector<std::vector<uint8_t>> want;
  std::vector<int64_t> keep;
  for (int k = 0; k < 60; k += 6) {
    char name[64];
    snprintf(name, sizeof name, "/frames/frame_%06d.png", k);
    PngPicture png;
    ASSERT_TRUE(ReadPng(dir + name, PNG_FORMAT_RGB, &png)) << name;
    want.push_back(png.bytes);
    keep.push_back(k);
  }
  struct Run {
    const char* name;
    std::string args;
    int64_t bytes = 0;
    double psnr = 0;
    int profile = 0, delay = 0;
  } runs[] = {
      {"default", ""},
      {"former default", "--preset ultrafast --crf 20"},
      {"draft", "--quality draft"},
      {"master", "--quality master"},
      {"crf over quality", "--crf 20.5 --quality master"},
  };
  for (Run& r : runs) {
    SCOPED_TRACE(r.name);
    const std::string file = dir + "/" + std::to_string(&r - runs) + ".mp4";
    CommandRun run = Prismar("--export '" + file + "' --scale 2 --from 110 --to 111 " + r.args);
    ASSERT_EQ(run.status, 0) << run.out;
    MediaInfo m = ReadMedia(file, keep);
    ASSERT_TRUE(m.opened) << m.error;
    ASSERT_EQ(m.rgb.size(), want.size());
    double squares = 0, count = 0;
    for (size_t k = 0; k < want.size(); k++) {
      ASSERT_EQ(m.rgb[k].size(), want[k].size());
      for (size_t i = 0; i < want[k].size(); i++) {
        const double d = (double)m.rgb[k][i] - want[k][i];
        squares += d * d;
      }
      count += (double)want[k].size();
    }
    r.psnr = 10 * std::log10(255.0 * 255.0 / std::max(squares / count, 1e-9));
    r.bytes = (int64_t)fs::file_size(file);
    r.profile = m.videoProfile;
    r.delay = m.reorderDelay;
  }
  const Run &tuned = runs[0], &plain = runs[1], &draft = runs[2], &master = runs[3], &crfWins = runs[4];
  EXPECT_NE(tuned.profile, 66) << "CABAC needs the main profile or above";
  EXPECT_GT(tuned.delay, 0) << "B-frames";
  EXPECT_LT(tuned.bytes * 4, plain.bytes * 3) << tuned.bytes << " against " << plain.bytes;
  EXPECT_GE(tuned.psnr, plain.psnr - 0.1);
  EXPECT_LT(draft.bytes, tuned.bytes);
  EXPECT_LT(tuned.bytes, master.bytes);
  EXPECT_LT(draft.psnr, tuned.psnr);
  EXPECT_LT(tuned.psnr + 3, master.psnr);
  EXPECT_EQ(crfWins.bytes, tuned.bytes) << "--crf is kept whatever the quality says";
}

// One export of two seconds from 30 s, with the music also as WAV, read back as a player
// would; its pictures against PNG frames of the same size and span, its sound against
// libopenmpt's own render from where the position table starts the music.
TEST(ExportRun, TwoSecondsFrom30sMatchFramesAndMusic) {
  SKIP_WITHOUT_SHOW();
  const std::string dir = MakeTempDir("prismar-export-");
  CommandRun run = Prismar("--export '" + dir + "/show.mp4' --export-audio '" + dir +
                           "/music.wav' --from 30 --to 32 --preset ultrafast");
  ASSERT_EQ(run.status, 0) << run.out;
  // The first two frames of the span as PNG, and one a second later.
  CommandRun frames = Prismar("--frames '" + dir + "/frames' --size 1280x960 --from 30 --to 30.03 --fps 60");
  ASSERT_EQ(frames.status, 0) << frames.out;
  CommandRun later = Prismar("--frames '" + dir + "/later' --size 1280x960 --from 31 --to 31.01 --fps 60");
  ASSERT_EQ(later.status, 0) << later.out;

  MediaInfo m = ReadMedia(dir + "/show.mp4", {0, 1, 60});
  ASSERT_TRUE(m.opened) << m.error;
  {
    SCOPED_TRACE("streams");
    EXPECT_EQ(m.videoStreams, 1);
    EXPECT_EQ(m.audioStreams, 1);
    EXPECT_EQ(m.videoCodec, "h264");
    EXPECT_EQ(m.audioCodec, "aac");
    EXPECT_EQ(m.width, 1280);
    EXPECT_EQ(m.height, 960);
    EXPECT_NEAR(m.frameRate, 60.0, 1e-9);
    EXPECT_EQ(m.frames, 120);
    EXPECT_EQ(m.sampleRate, 48000);
    EXPECT_EQ(m.channels, 2);
    EXPECT_LE(std::abs((long)(m.audio.size() / 2) - 96000), 1024) << m.audio.size() / 2 << " samples";
    // The file has the usual rights, not the temporary file's private ones.
    struct stat st;
    ASSERT_EQ(stat((dir + "/show.mp4").c_str(), &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    // The program says what it wrote, and leaves no temporary file.
    EXPECT_NE(run.out.find("show.mp4: 1280x960, 60 fps, 120 frames, 0:02.000"), std::string::npos) << run.out;
    for (const std::string& name : Listing(dir)) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  }
  {
    SCOPED_TRACE("pictures");
    const char* pngs[] = {"/frames/frame_000000.png", "/frames/frame_000001.png", "/later/frame_000000.png"};
    std::vector<std::vector<uint8_t>> want(3);
    for (int k = 0; k < 3; k++) {
      PngPicture png;
      ASSERT_TRUE(ReadPng(dir + pngs[k], PNG_FORMAT_RGB, &png)) << pngs[k];
      ASSERT_EQ(png.width, 1280);
      ASSERT_EQ(png.height, 960);
      want[(size_t)k] = png.bytes;
    }
    // Mean absolute difference and PSNR of a decoded picture against a PNG.
    auto compare = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, double* mean, double* psnr) {
      double sum = 0, squares = 0;
      for (size_t i = 0; i < a.size(); i++) {
        double d = (double)a[i] - b[i];
        sum += std::abs(d);
        squares += d * d;
      }
      *mean = sum / (double)a.size();
      *psnr = 10 * std::log10(255.0 * 255.0 / std::max(squares / (double)a.size(), 1e-9));
    };
    for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(pngs[k]);
      ASSERT_EQ(m.rgb[(size_t)k].size(), want[(size_t)k].size());
      size_t lit = 0;
      for (uint8_t v : want[(size_t)k]) lit += v > 16;
      EXPECT_GT(lit, want[(size_t)k].size() / 50) << "the frame should show something";
      double mean, psnr;
      compare(m.rgb[(size_t)k], want[(size_t)k], &mean, &psnr);
      EXPECT_LT(mean, 4.0);
      EXPECT_GT(psnr, 30.0);
    }
    // The comparison tells a second apart: frame 0 is not the PNG of 31 s.
    double mean, psnr;
    compare(m.rgb[0], want[2], &mean, &psnr);
    EXPECT_LT(psnr, 25.0) << mean;
  }
  {
    SCOPED_TRACE("sound");
    const size_t count = 96000;
    std::vector<float> music = ReferenceMusic(30000, 48000, count);
    double energy = 0;
    for (float v : music) energy += (double)v * v;
    ASSERT_GT(energy / (double)music.size(), 1e-5) << "the music is silent at 30 s";
    // The AAC track: the best match lies at lag 0, within one millisecond.
    int lag = 9999;
    double peak = 0;
    BestLag(music, m.audio, 4800, 24000, 960, &lag, &peak);
    EXPECT_LE(std::abs(lag), 48) << "lag " << lag << " samples";
    EXPECT_GT(peak, 0.9);
    // The WAV beside it holds the same render, sample for sample (16-bit).
    SF_INFO info{};
    SNDFILE* wav = sf_open((dir + "/music.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, (sf_count_t)count);
    std::vector<float> got(count * 2);
    EXPECT_EQ(sf_readf_float(wav, got.data(), (sf_count_t)count), (sf_count_t)count);
    sf_close(wav);
    double worst = 0;
    for (size_t i = 0; i < got.size(); i++)
      worst = std::max(worst, (double)std::abs(got[i] - std::max(-1.0f, std::min(1.0f, music[i]))));
    EXPECT_LT(worst, 1.5 / 32768);
  }
  fs::remove_all(dir);
}

// Under a umask of 027 the files get rw-r----- (the umask applies as to any new file), and
// nothing is left but them.
TEST(ExportFiles, AudioAloneAndMatroska) {
  SKIP_WITHOUT_SHOW();
  std::string dir = MakeTempDir("prismar-export-");
  CommandRun flac = Prismar("--export-audio '" + dir + "/m.flac' --from 30 --to 30.5 --audio-rate 44100", "umask 027");
  ASSERT_EQ(flac.status, 0) << flac.out;
  SF_INFO info{};
  SNDFILE* f = sf_open((dir + "/m.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.frames, 22050);  // 30 frames at 60 fps: round(30 * 44100 / 60)
  sf_close(f);
  CommandRun mkv = Prismar("--export '" + dir + "/v.mkv' --from 30 --to 30.5 --scale 2 --preset ultrafast --audio-encoder aac",
                           "umask 027");
  ASSERT_EQ(mkv.status, 0) << mkv.out;
  for (const char* name : {"/m.flac", "/v.mkv"}) {
    struct stat st;
    ASSERT_EQ(stat((dir + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
  }
  std::vector<std::string> left = Listing(dir);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"m.flac", "v.mkv"}));
  MediaInfo m = ReadMedia(dir + "/v.mkv");
  ASSERT_TRUE(m.opened) << m.error;
  EXPECT_EQ(m.videoCodec, "h264");
  EXPECT_EQ(m.audioCodec, "aac");
  EXPECT_EQ(m.width, 640);
  EXPECT_EQ(m.height, 480);
  EXPECT_EQ(m.frames, 30);
  // The music ends with the pictures: the last AAC frame's padding is trimmed in Matroska as
  // in MP4, so a player decodes 0.5 s of it exactly.
  EXPECT_EQ(m.sampleRate, 48000);
  // Matroska stamps whole milliseconds: the pictures' end is known to that.
  EXPECT_NEAR(m.audioEnd, m.videoEnd, 0.001 + 1.0 / 48000)
      << "the music ends " << (m.audioEnd - m.videoEnd) * 1000 << " ms after the pictures";
  fs::remove_all(dir);
}

TEST(ExportFiles, FailuresLeaveNothingBehind) {
  SKIP_WITHOUT_SHOW();
  std::string dir = MakeTempDir("prismar-export-");
  fs::create_directory(dir + "/taken.mp4");  // a name that a file can't take
  // A show whose module is cut short: the export opens it once, before anything is written.
  std::string cut = MakeTempDir("prismar-cutmusic-");
  fs::copy_file(ShowDir() + "/orvale.tdf", cut + "/orvale.tdf");
  {
    std::ifstream in(ShowDir() + "/orvale.it", std::ios::binary);
    std::vector<char> head(200);
    in.read(head.data(), (std::streamsize)head.size());
    std::ofstream(cut + "/orvale.it", std::ios::binary).write(head.data(), in.gcount());
  }
  struct {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"--export /nonexistent-prismar-dir/x.mp4", 1, "Can't write /nonexistent-prismar-dir/x.mp4"},
      {"--export-audio /nonexistent-prismar-dir/x.wav", 1, "Can't write /nonexistent-prismar-dir/x.wav"},
      {"--export '" + dir + "/taken.mp4' --from 30 --to 30.1", 1, "Can't write " + dir + "/taken.mp4"},
      {"--export '" + dir + "/x.avi'", 2, ".mp4 or .mkv"},
      {"--export-audio '" + dir + "/x.mp3'", 2, ".wav or .flac"},
      {"--export '" + dir + "/x.mp4' --size 1281x960", 2, "even picture size"},
      {"--export '" + dir + "/x.mp4' --size 9000x960", 2, "--size needs"},
      {"--export '" + dir + "/x.mp4' --size big", 2, "--size needs"},
      {"--export '" + dir + "/x.mp4' --scale 0", 2, "--scale needs"},
      {"--export '" + dir + "/x.mp4' --crf 52", 2, "--crf needs"},
      {"--export '" + dir + "/x.mp4' --crf -0.5", 2, "--crf needs"},
      {"--export '" + dir + "/x.mp4' --crf 20q", 2, "--crf needs"},
      {"--export '" + dir + "/x.mp4' --crf nan", 2, "--crf needs"},
      {"--export '" + dir + "/x.mp4' --quality best", 2, "--quality needs draft, share, upload or master"},
      {"--export '" + dir + "/x.mp4' --quality", 2, "--quality needs NAME"},
      {"--export '" + dir + "/x.mp4' --audio-rate 1234", 2, "--audio-rate needs"},
      {"--export '" + dir + "/x.mp4' --frames '" + dir + "/f'", 2, "without --frames"},
      {"--export '" + dir + "/x.mp4' --video-encoder nonesuch", 1, "no H.264 encoder named nonesuch"},
      // No AAC encoder: the one asked for is not there, or is no AAC encoder; with the music
      // asked for beside the video too.
      {"--export '" + dir + "/x.mp4' --audio-encoder nonesuch --from 30 --to 30.1", 1,
       "Can't export " + dir + "/x.mp4: no AAC encoder named nonesuch in this libavcodec"},
      {"--export '" + dir + "/x.mkv' --audio-encoder libx264 --export-audio '" + dir + "/x.wav' --from 30 --to 30.1", 1,
       "no AAC encoder named libx264"},
      {"--export '" + dir + "/x.mp4' --audio-encoder pcm_s16le", 1, "no AAC encoder named pcm_s16le"},
      {"--export '" + dir + "/x.mp4' --audio-encoder ''", 2, "--audio-encoder needs an encoder's name"},
      {"--export '" + dir + "/x.mp4' --audio-encoder", 2, "--audio-encoder needs NAME"},
      {"--export-audio '" + dir + "/x.wav' --audio-encoder aac", 2, "--audio-encoder go with --export"},
      {"--frames '" + dir + "/f' --video-encoder libx264", 2, "--audio-encoder go with --export"},
      {"--export '" + dir + "/x.mp4' --from 900", 2, "past the show's end"},
      {"--data '" + cut + "' --export '" + dir + "/x.mp4' --export-audio '" + dir + "/x.wav' --from 30 --to 31", 1,
       "Could not load module " + cut + "/orvale.it"},
      {"--export-audio '" + dir + "/x.wav' --from 900", 2, "past the show's end"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.args);
    CommandRun r = Prismar(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    std::vector<std::string> left = Listing(dir);
    EXPECT_EQ(left, std::vector<std::string>{"taken.mp4"});
    EXPECT_TRUE(fs::is_directory(dir + "/taken.mp4"));
  }
  fs::remove_all(dir);
  fs::remove_all(cut);
}

TEST(ExportStop, CtrlCLeavesAPlayableFile) {
  SKIP_WITHOUT_SHOW();
  std::string dir = MakeTempDir("prismar-export-");
  std::string command = "exec '" + kProgram + "' --data '" + ShowDir() + "' --export '" + dir +
                        "/stopped.mp4' --from 20 --to 80 --preset ultrafast > '" + dir + "/log.txt' 2>&1";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, (char* const*)argv, environ), 0);
  // Stop it once the temporary file holds some encoded frames.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool grew = false;
  while (!grew && std::chrono::steady_clock::now() < until) {
    for (const std::string& name : Listing(dir))
      if (name.find(".part") != std::string::npos && fs::file_size(dir + "/" + name) > 100000) grew = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(grew);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  std::stringstream log;
  log << std::ifstream(dir + "/log.txt").rdbuf();
  ASSERT_TRUE(WIFEXITED(status)) << log.str();
  EXPECT_EQ(WEXITSTATUS(status), 130) << log.str();  // stopped by Ctrl-C, the file complete
  EXPECT_NE(log.str().find("stopped"), std::string::npos) << log.str();
  EXPECT_EQ(Listing(dir).size(), 2u);  // the video and the log: no temporary file

  MediaInfo m = ReadMedia(dir + "/stopped.mp4");
  ASSERT_TRUE(m.opened) << m.error;
  EXPECT_GT(m.frames, 10);
  // Picture and sound end together: the same length within a frame and an AAC frame.
  double video = (double)m.frames / 60.0, audio = (double)(m.audio.size() / 2) / 48000.0;
  EXPECT_NEAR(audio, video, 1.0 / 60 + 1024.0 / 48000) << m.frames << " frames";
  fs::remove_all(dir);
}

}  // namespace

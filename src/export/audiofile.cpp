/*
 * Writes stereo float music to a 16-bit WAV or FLAC file through libsndfile. Opening takes the
 * format from the extension of the requested name, while the data goes to the temporary name held
 * in the EXPORT_OutFile. A failed write sets a flag that refuses further writes and makes closing
 * discard the file instead of committing it.
 */
#include "export/audiofile.h"

#include <sndfile.h>

#include "base/memory.h"
#include "export/outfile.h"

struct EXPORT_AudioFile {
  EXPORT_OutFile out;
  SNDFILE* sf = nullptr;
  bool failed = false;
};

bool EXPORT_AudioFileNameOk(const char* path) {
  std::string ext = EXPORT_Extension(path);
  return ext == "wav" || ext == "flac";
}

EXPORT_AudioFile* EXPORT_AudioFileOpen(const char* path, int32_t rate) {
  if (!EXPORT_AudioFileNameOk(path)) {
    SYSWIN_Error("Can't write %s: the music is written as .wav or .flac", path ? path : "(null)");
    return nullptr;
  }
  EXPORT_AudioFile* f = new EXPORT_AudioFile;
  if (!EXPORT_OutBegin(&f->out, path)) {
    delete f;
    return nullptr;
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = (EXPORT_Extension(path) == "flac" ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  f->sf = sf_open(f->out.temp.c_str(), SFM_WRITE, &info);
  if (!f->sf) {
    SYSWIN_Error("Can't write %s: %s", path, sf_strerror(nullptr));
    EXPORT_OutDiscard(&f->out);
    delete f;
    return nullptr;
  }
  // Without clipping, samples beyond full scale would wrap around when converted to 16 bits.
  sf_command(f->sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return f;
}

bool EXPORT_AudioFileWrite(EXPORT_AudioFile* f, const float* stereo, size_t frames) {
  if (!f || f->failed) return false;
  if (frames == 0) return true;
  if (sf_writef_float(f->sf, stereo, (sf_count_t)frames) != (sf_count_t)frames) {
    SYSWIN_Error("Can't write %s: %s", f->out.path.c_str(), sf_strerror(f->sf));
    f->failed = true;
    return false;
  }
  return true;
}

bool EXPORT_AudioFileClose(EXPORT_AudioFile* f, bool keep) {
  if (!f) return false;
  // Closing comes before the commit, since it completes the file, and it runs even after a failed
  // write.
  bool ok = sf_close(f->sf) == 0 && !f->failed;
  // A failed write was already reported, so only a failing close is reported here.
  if (!ok && keep && !f->failed) SYSWIN_Error("Can't write %s", f->out.path.c_str());
  if (ok && keep)
    ok = EXPORT_OutCommit(&f->out);
  else
    EXPORT_OutDiscard(&f->out);
  delete f;
  return ok && keep;
}

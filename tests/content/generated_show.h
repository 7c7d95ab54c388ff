// The show this build generated, opened for a content test: the file layer on its folder and
// its archive open. Skips the test when the content build is off; fails it when the build made
// the show and the archive is missing. Call as
//   ASSERT_NO_FATAL_FAILURE(CONTENT_OpenGeneratedShow(dir)); if (IsSkipped()) return;
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "files/concat.h"
#include "files/file.h"
#include "guio/guio.h"
#include "guio/script.h"
#include "shell/driver.h"

inline void CONTENT_OpenGeneratedShow(const std::string& show) {
  struct stat st;
  if (stat((show + "/orvale.tdf").c_str(), &st) != 0) {
    ASSERT_FALSE(PRISMAR_TEST_SHOW_BUILT) << "no generated show in " << show;
    GTEST_SKIP() << "the content build is off: no generated show in " << show;
  }
  FILE_SetShowDir(show.c_str());
  CONCAT_Init((show + "/orvale.tdf").c_str(), true);
  ASSERT_TRUE(CONCAT_IsOpen());
}

// Closes what CONTENT_OpenGeneratedShow opened: the archive, and the file layer back on the
// current folder.
inline void CONTENT_CloseGeneratedShow() {
  CONCAT_Free();
  FILE_SetShowDir(".");
}

// The registry filled with every part's public functions and the archive's running order read.
inline void CONTENT_LoadShowScript() {
  GUIO_Close();
  GUIO_Init();
  DEMO_RegisterAll();
  ASSERT_TRUE(GUIO_Load("prismar.tgf"));
}

/*
 * Drives the file layer's open, read, write, seek and library calls, and judges each outcome by
 * its return value and by the error text gathered in ErrorCapture. A name is looked up on disk
 * below the show directory, in an open archive, or through a memory back end, and the tests switch
 * between these sources. Those settings belong to the process and outlive a single call, so the
 * fixture resets the show directory and the archive around each test, and the exact-read test
 * removes its own back end. The message list is shared too, so tests making several failing calls
 * clear it between them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "capture.h"
#include "files/concat.h"
#include "files/file.h"
#include "files_fixture.h"

using namespace files_test;

namespace {

// Lets a test compare the full error list in one go, so an extra or repeated message fails as
// surely as a wrong one.
typedef std::vector<std::string> Messages;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An archive left open would answer FILE_Open in place of the disk, so it is closed before the
    // show directory is set.
    CONCAT_Free();
    FILE_SetShowDir(dir.path().c_str());
  }
  void TearDown() override {
    CONCAT_Free();
    FILE_SetShowDir(nullptr);
  }
  // Built before SetUp and destroyed after TearDown, so the show directory setting never outlasts
  // the folder it names.
  TempDir dir;
  ErrorCapture errors;
};

// Some cases pass several bad arguments at once, and the message shows which check comes first.
// FILE_Read with a null buffer and a null handle reports the handle, while DLL_GetFunction with
// three nulls reports the missing name.
TEST_F(FileTest, ArgumentChecksReportOnceInOrder) {
  FileHandle h = nullptr;
  char buf[4];
  int fake = 0;
  FileHandle some = &fake;  // never used: every call below stops at its checks
  char someText[32];
  // The address differs from run to run, so the expected text is formatted here with %p and
  // appended to the messages that name a file.
  snprintf(someText, sizeof someText, "%p", some);
  const std::string p = someText;
  struct Case {
    const char* name;
    std::function<bool()> call;  // true when the call's result is the failure value
    std::string message;
  } cases[] = {
      {"open null path", [&] { return !FILE_Open(&h, nullptr, nullptr); }, "Opening with Path [] a file?"},
      {"open null mode", [&] { return !FILE_Open(nullptr, "x", nullptr); }, "Opening with Mode [] a file?"},
      {"open null out", [&] { return !FILE_Open(nullptr, "x.gif", "rb"); }, "NULL Handle for file x.gif"},
      {"close null", [&] { return !FILE_Close(nullptr); }, "Closing NULL File"},
      {"read null handle", [&] { return !FILE_Read(nullptr, 2, 3, nullptr); },
       "Reading from NULL file, Size: Size: 2 Number: 3"},
      {"read null buffer", [&] { return !FILE_Read(nullptr, 2, 3, some); },
       "File Reading to NULL Buffer: Size: 2 Number: 3 File: " + p},
      {"read zero", [&] { return !FILE_Read(buf, 4, 0, some); }, "Reading 0 from file: File: " + p},
      {"write null handle", [&] { return !FILE_Write(nullptr, 2, 3, nullptr); },
       "Writing to NULL file, Size: 2 Number: 3"},
      {"write null buffer", [&] { return !FILE_Write(nullptr, 2, 3, some); },
       "File Writing to NULL Buffer: Size: 2 Number: 3 File: " + p},
      {"write zero", [&] { return !FILE_Write(buf, 0, 5, some); }, "Writing 0 from file: File: " + p},
      {"getchar null", [&] { return FILE_GetChar(nullptr) == -1; }, "Reading a character from NULL file"},
      {"seek null", [&] { return !FILE_Seek(nullptr, 1, 0); }, "Seeking from NULL file"},
      {"tell null", [&] { return FILE_Tell(nullptr) == 0; }, "FILE_Tell NULL File"},
      {"size null", [&] { return FILE_Size(nullptr) == 0; }, "FILE_Size NULL File"},
      {"dll null name", [&] { return DLL_Open(nullptr) == nullptr; }, "Init of NULL dll name"},
      {"dll close null", [&] { return !DLL_Close(nullptr); }, "Close of NULL handle of DLL"},
      {"dll function null name and handle",
       [&] { return !DLL_GetFunction(nullptr, nullptr, nullptr); }, "Call to empty string function in DLL"},
      {"dll function null handle",
       [&] { void* f; return !DLL_GetFunction(nullptr, &f, "SETUP_Init"); },
       "Call with NULL handle of DLL function SETUP_Init"},
      {"dll function null out",
       [&] { return !DLL_GetFunction(some, nullptr, "SETUP_Init"); },
       "Variable function is NULL in dll call of SETUP_Init"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorCapture::Messages().clear();
    EXPECT_TRUE(c.call());
    EXPECT_EQ(errors.messages(), Messages{c.message});
  }
}

// Case, slash direction, a leading dot and doubled separators must not matter when a name is
// looked up; parent steps, absolute paths, drive names and the empty name are refused.
TEST_F(FileTest, DiskNamesMapBelowTheShowDirectory) {
  ASSERT_TRUE(WriteFile(dir / "Data/Partr.GIF", FromText("partr")));
  // This file exists so that the last refused name below, data\..\data2\x.bin, would lead to a
  // real file inside the show directory. It must fail for its parent step alone.
  ASSERT_TRUE(WriteFile(dir / "data2/x.bin", FromText("x")));
  TraceCapture trace;
  for (const char* name : {"data\\partr.gif", "DATA\\PARTR.GIF", "Data/Partr.GIF", ".\\data\\\\partr.gif"}) {
    SCOPED_TRACE(name);
    FileHandle f = nullptr;
    ASSERT_TRUE(FILE_Open(&f, name, "rb"));
    // Five is the length of "partr", which shows that each spelling reached the same file.
    EXPECT_EQ(FILE_Size(f), 5);
    FILE_Close(f);
  }
  EXPECT_TRUE(trace.Has("Opening file data\\partr.gif with rb mode"));
  EXPECT_TRUE(errors.messages().empty());

  for (const char* name : {"..\\secret", "data\\..\\..\\secret", "/etc/passwd", "\\etc\\passwd",
                           "c:\\mrofinal\\x", "", "data\\..\\data2\\x.bin"}) {
    SCOPED_TRACE(name);
    ErrorCapture::Messages().clear();
    // Starts as a non-null value, so the null check below proves that a failed open clears the
    // handle.
    FileHandle f = &f;
    EXPECT_FALSE(FILE_Open(&f, name, "rb"));
    EXPECT_EQ(f, nullptr);
    ASSERT_EQ(errors.messages().size(), 2u);
    // rfind with position 0 is a prefix test. The reason after the colon varies with the name and
    // is left unchecked here.
    EXPECT_EQ(errors.messages()[0].rfind(std::string("Refusing file name ") + name + ":", 0), 0u)
        << errors.messages()[0];
    EXPECT_EQ(errors.messages()[1], std::string("Opening File ") + name);
  }
  ErrorCapture::Messages().clear();
  FileHandle f = nullptr;
  EXPECT_FALSE(FILE_Open(&f, "DATA", "rb"));  // a folder
  EXPECT_EQ(errors.messages(), (Messages{"Refusing file name DATA: not a regular file", "Opening File DATA"}));
  ErrorCapture::Messages().clear();
  EXPECT_FALSE(FILE_Open(&f, "data\\missing.gif", "rb"));
  // An acceptable name with no file behind it gives the general message alone, without the refusal
  // line before it.
  EXPECT_EQ(errors.messages(), Messages{"Opening File data\\missing.gif"});
}

TEST_F(FileTest, DiskStreams) {
  FileHandle f = nullptr;
  // A new file in an existing folder spelled in another case.
  ASSERT_TRUE(WriteFile(dir / "Out/keep", FromText("")));
  ASSERT_TRUE(FILE_Open(&f, "OUT\\GUI.POS", "wb"));
  const char data[] = "0123456789";
  EXPECT_TRUE(FILE_Write(data, 1, 10, f));
  EXPECT_TRUE(FILE_Close(f));
  // The existing folder keeps its own spelling, Out, while the new file takes the one the caller
  // gave.
  EXPECT_TRUE(Exists(dir / "Out/GUI.POS"));

  ASSERT_TRUE(FILE_Open(&f, "out\\gui.pos", "rb"));
  EXPECT_EQ(FILE_GetChar(f), '0');
  EXPECT_EQ(FILE_Size(f), 10);
  EXPECT_EQ(FILE_Tell(f), 1);  // the size query leaves the position
  // Origin 2 counts from the end: -2 in a file of 10 bytes lands on offset 8, the digit '8'.
  // Origin 0 counts from the start and 1 from the current position, so 3 and then 2 more give
  // offset 5.
  FILE_Seek(f, -2, 2);
  EXPECT_EQ(FILE_GetChar(f), '8');
  FILE_Seek(f, 3, 0);
  FILE_Seek(f, 2, 1);
  EXPECT_EQ(FILE_Tell(f), 5);
  // Only five bytes remain to be read, and the zeros behind them end the string for the
  // comparison.
  char buf[20] = {0};
  EXPECT_TRUE(FILE_Read(buf, 1, 20, f));  // a short read still passes
  EXPECT_STREQ(buf, "56789");
  EXPECT_EQ(FILE_GetChar(f), -1);
  EXPECT_FALSE(FILE_Write(data, 1, 1, f));  // read-only stream
  // The one message comes from the refused write; the short read and the character read at the end
  // of the file report nothing.
  EXPECT_EQ(errors.messages().size(), 1u);
  FILE_Close(f);
}

TEST_F(FileTest, ArchiveModeIgnoresTheDiskAndTheMode) {
  ASSERT_TRUE(WriteFile(dir / "only-on-disk.txt", FromText("disk")));
  Bytes archive = Archive({Member("GUI.POS", FromText("archive"))});
  ASSERT_TRUE(CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "orvale.tdf"));
  FileHandle f = nullptr;
  // The file is present on disk, yet the open fails: with an archive open there is no falling back
  // to the show directory.
  EXPECT_FALSE(FILE_Open(&f, "only-on-disk.txt", "rb"));
  EXPECT_EQ(errors.messages(),
            (Messages{"CONCAT: Opening file only-on-disk.txt", "Opening File only-on-disk.txt"}));
  // Asking for "wb" still opens the existing member, whose size is the 7 bytes of "archive", and
  // creates no file on disk.
  ASSERT_TRUE(FILE_Open(&f, "gui.pos", "wb"));
  EXPECT_EQ(FILE_Size(f), 7);
  EXPECT_FALSE(Exists(dir / "gui.pos"));
}

// Must match the signature of PRISMAR_DllTestTwice, because the loader hands back a bare void*
// that carries no type.
typedef int (*FixtureFunction)(int);

TEST_F(FileTest, LibrariesLoadOnlyFromTheProgramDirectory) {
  TraceCapture trace;
  DllHandle lib = DLL_Open("prismar_dlltest");
  ASSERT_NE(lib, nullptr) << "libprismar_dlltest.so is built beside the test program";
  EXPECT_TRUE(trace.Has("Calling DLL prismar_dlltest"));
  void* fn = nullptr;
  ASSERT_TRUE(DLL_GetFunction(lib, &fn, "PRISMAR_DllTestTwice"));
  EXPECT_TRUE(trace.Has("Searching DLL function PRISMAR_DllTestTwice"));
  EXPECT_EQ(reinterpret_cast<FixtureFunction>(fn)(21), 42);

  // A non-null start value makes the null stored by the failed lookup visible.
  fn = &fn;
  EXPECT_FALSE(DLL_GetFunction(lib, &fn, "PRISMAR_NoSuchFunction"));
  EXPECT_EQ(fn, nullptr);  // stored also when not found
  ASSERT_EQ(errors.messages().size(), 1u);
  EXPECT_EQ(errors.messages()[0].rfind("Searching DLL function PRISMAR_NoSuchFunction in /", 0), 0u)
      << errors.messages()[0];
  EXPECT_NE(errors.messages()[0].find("libprismar_dlltest.so"), std::string::npos);
  EXPECT_TRUE(DLL_Close(lib));
  EXPECT_TRUE(trace.Has("DLL closed!"));

  // A library in the current directory, or named by a path, is never loaded.
  char exe[4096];
  // readlink does not terminate its result, so one byte of the buffer is kept back for the zero
  // written below.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  // Takes the characters before the last slash, so the folder has no trailing slash, as in the
  // messages expected below.
  std::string exeDir(exe, strrchr(exe, '/'));
  Bytes so;
  // A copy of the working library is used, so a refusal cannot be put down to a broken file.
  ASSERT_TRUE(ReadFile(exeDir + "/libprismar_dlltest.so", &so));
  ASSERT_TRUE(WriteFile(dir / "libprismar_cwdonly.so", so));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // The message names the file looked for and the one folder searched.
  struct Refused {
    const char* name;
    std::string message;
  } refused[] = {
      {"prismar_cwdonly", "Calling DLL prismar_cwdonly: no libprismar_cwdonly.so in " + exeDir},
      {"nosuchlib", "Calling DLL nosuchlib: no libnosuchlib.so in " + exeDir},
      {"./libprismar_cwdonly.so", "Calling DLL ./libprismar_cwdonly.so: not a plain library name"},
      {"../prismar_dlltest", "Calling DLL ../prismar_dlltest: not a plain library name"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    ErrorCapture::Messages().clear();
    EXPECT_EQ(DLL_Open(r.name), nullptr);
    EXPECT_EQ(errors.messages(), Messages{r.message});
  }
  // The current directory belongs to the whole process, and the temporary one is deleted with the
  // fixture.
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace

namespace {

// The memory back end serves these; everything else is missing.
Bytes g_served = FromText("0123456789");
// Names are compared exactly, case included. The bytes handed out stay owned by g_served, which
// lives until the program ends.
bool ServeOne(const char* name, const uint8_t** bytes, uint32_t* size) {
  if (std::string(name) != "data\\ten.bin") return false;
  *bytes = g_served.data();
  *size = (uint32_t)g_served.size();
  return true;
}

// FILE_ReadExact from each source: the whole request or false, with what did not arrive
// zeroed (never left as it was); FILE_Read keeps passing short reads.
TEST_F(FileTest, ExactReadsFailShortAndZeroTheRest) {
  // The same ten bytes sit under the same name in each source, so one set of expectations serves
  // the three rounds.
  ASSERT_TRUE(WriteFile(dir / "data/ten.bin", g_served));
  Bytes archive = Archive({Member("data\\ten.bin", g_served)});
  const char* sources[] = {"disk", "archive", "memory"};
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const std::string kind = source;
    if (kind == "archive") {
      ASSERT_TRUE(CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "orvale.tdf"));
    }
    if (kind == "memory") FILE_SetMemoryBackEnd(ServeOne);
    FileHandle f = nullptr;
    ASSERT_TRUE(FILE_Open(&f, "data\\ten.bin", "rb"));
    char whole[10];
    EXPECT_TRUE(FILE_ReadExact(whole, 5, 2, f));
    EXPECT_EQ(std::string(whole, 10), "0123456789");
    FILE_Seek(f, 6, 0);
    char tail[8];
    // The filler shows whether the unread part was touched: from offset 6 only "6789" arrives, and
    // the other four of the eight bytes must turn from 'x' to zero.
    memset(tail, 'x', sizeof tail);
    EXPECT_FALSE(FILE_ReadExact(tail, 1, 8, f));
    EXPECT_EQ(std::string(tail, 8), std::string("6789") + std::string(4, '\0'));
    // Goes back to the same offset, so FILE_Read faces the same request of 8 bytes with 4 left,
    // and passes.
    FILE_Seek(f, 6, 0);
    EXPECT_TRUE(FILE_Read(tail, 1, 8, f));
    EXPECT_FALSE(FILE_ReadExact(tail, 4, 0, f));  // the checks of FILE_Read come first
    FILE_Close(f);
    EXPECT_FALSE(FILE_Open(&f, "data\\other.bin", "rb"));
    if (kind == "memory") {
      EXPECT_FALSE(FILE_Open(&f, "data\\ten.bin", "wb"));  // the back end only reads
      // TearDown does not remove the back end, so it has to go here or later tests would still be
      // served from it.
      FILE_SetMemoryBackEnd(nullptr);
    }
    CONCAT_Free();
  }
}

}  // namespace

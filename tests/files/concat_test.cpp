/*
 * Tests reading archive members through the FILE_ calls: where the bytes come from, how names
 * match, and how positions and errors behave. A test builds archive bytes, opens them with
 * CONCAT_Init from a file in the show folder or with CONCAT_InitMemory, then calls FILE_Open,
 * which looks in the archive while one is open and on the disk otherwise. The open archive and the
 * show folder are program-wide state, so the fixture sets the folder before a test and clears both
 * afterwards. What is read is compared with the data the archive was built from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "files/concat.h"
#include "files/concat_build.h"
#include "files/file.h"
#include "files_fixture.h"

using namespace files_test;

namespace {

// Looks for an exact match anywhere in the list, for checks that must not depend on what was
// reported earlier in the same test.
bool HasMessage(const std::vector<std::string>& messages, const std::string& m) {
  for (const std::string& s : messages)
    if (s == m) return true;
  return false;
}

class ConcatTest : public ::testing::Test {
 protected:
  // Relative names given to CONCAT_Init and FILE_Open resolve inside the temporary folder from
  // here on.
  void SetUp() override { FILE_SetShowDir(dir.path().c_str()); }
  // Runs after the test body, when a local archive buffer is already gone, so CONCAT_Free must not
  // read the bytes given to CONCAT_InitMemory. It must also accept a call with nothing open, since
  // some tests have freed the archive themselves.
  void TearDown() override {
    CONCAT_Free();
    FILE_SetShowDir(nullptr);
  }

  // The show's usual members: a stored picture, a lower-case name, and a member of several
  // chunks mixing both kinds.
  Bytes ShowArchive() {
    // Fills tga, gif and mixed as a side effect, so a test has to call this before it compares
    // anything with them.
    tga = Picture(24, 16);
    gif = Noise(300, 7);
    // The decoded size is 4000 + 500 + 2500 = 7000 bytes. The entry below has its chunks at the
    // same borders, so reading it whole goes from compressed to stored data and back.
    Bytes a = Text(4000), b = Noise(500, 8), c = Text(2500);
    mixed = a;
    mixed.insert(mixed.end(), b.begin(), b.end());
    mixed.insert(mixed.end(), c.begin(), c.end());
    return Archive({
        Member("data\\prova1.tga", tga),
        Member("data\\partr.gif", gif),
        Entry{"prismar.tgf", (uint32_t)mixed.size(), {Compressed(a), Stored(b), Compressed(c)}},
    });
  }

  // Reads FILE_Size bytes from the current position, so the handle must stand at 0, as it does
  // just after an open. An empty file skips the read and gives empty Bytes.
  Bytes ReadAll(FileHandle f) {
    Bytes out(FILE_Size(f));
    if (!out.empty()) FILE_Read(out.data(), 1, (uint32_t)out.size(), f);
    return out;
  }

  TempDir dir;
  ErrorCapture errors;
  Bytes tga, gif, mixed;
};

TEST_F(ConcatTest, ReadsMembersFromFileAndFromMemory) {
  Bytes archive = ShowArchive();
  // The same checks run for both sources, so a difference between the file path and the memory
  // path shows up under its trace name.
  for (int source = 0; source < 2; ++source) {
    SCOPED_TRACE(source ? "memory" : "file");
    if (source == 0) {
      ASSERT_TRUE(WriteFile(dir / "orvale.tdf", archive));
      CONCAT_Init("orvale.tdf", true);
    } else {
      CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "orvale.tdf");
    }
    ASSERT_TRUE(CONCAT_IsOpen());
    EXPECT_EQ(CONCAT_Count(), 3u);
    FileHandle f = nullptr;
    ASSERT_TRUE(FILE_Open(&f, "data\\prova1.tga", "rb"));
    EXPECT_EQ(ReadAll(f), tga);
    // The member is stored in lower case. Its size must be the decoded 7000 bytes, not the length
    // of the block in the archive.
    ASSERT_TRUE(FILE_Open(&f, "PRISMAR.TGF", "rb"));
    EXPECT_EQ(FILE_Size(f), (int32_t)mixed.size());
    EXPECT_EQ(ReadAll(f), mixed);
    // Freed inside the loop, so that the second pass cannot succeed on the archive the first one
    // opened.
    CONCAT_Free();
    EXPECT_FALSE(CONCAT_IsOpen());
  }
  EXPECT_TRUE(errors.messages().empty());
}

// Upper and lower case are equal in a lookup, but a slash does not stand for the backslash in the
// stored name.
TEST_F(ConcatTest, NamesMatchWithoutCaseButNotAcrossSeparators) {
  Bytes archive = ShowArchive();
  CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "orvale.tdf");
  FileHandle f = nullptr;
  ASSERT_TRUE(FILE_Open(&f, "DATA\\PARTR.GIF", "rb"));
  EXPECT_EQ(ReadAll(f), gif);
  EXPECT_TRUE(errors.messages().empty());

  // f still holds the handle from the open above, so this also shows that a failed open sets it to
  // null. The failure gives two messages, the archive's own first.
  EXPECT_FALSE(FILE_Open(&f, "data/partr.gif", "rb"));
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(errors.messages(),
            (std::vector<std::string>{"CONCAT: Opening file data/partr.gif", "Opening File data/partr.gif"}));
}

// Each member has one handle with one position, which whoever opens it shares. A second open or a
// close therefore moves the position for the first user as well.
TEST_F(ConcatTest, OpenShareOneHandleAndOnePosition) {
  Bytes archive = ShowArchive();
  CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "orvale.tdf");
  FileHandle a = nullptr, b = nullptr;
  ASSERT_TRUE(FILE_Open(&a, "data\\partr.gif", "rb"));
  // Ten bytes move the position off 0, so the rewind by the second open can be seen.
  uint8_t head[10];
  ASSERT_TRUE(FILE_Read(head, 1, 10, a));
  // The second open reads nothing from the archive: spoil the archive bytes to show it.
  std::fill(archive.begin() + 36, archive.end(), 0xAA);
  ASSERT_TRUE(FILE_Open(&b, "Data\\Partr.gif", "wb"));  // the mode is ignored
  EXPECT_EQ(a, b);
  EXPECT_EQ(FILE_Tell(a), 0);  // opening again rewinds
  ASSERT_TRUE(FILE_Read(head, 1, 10, b));
  EXPECT_EQ(FILE_Tell(a), 10);
  EXPECT_TRUE(FILE_Close(a));
  EXPECT_EQ(FILE_Tell(b), 0);
  EXPECT_EQ(ReadAll(b), gif);  // the data stays after a close
}

// A block read that reaches the end puts the position back to 0, while a character read leaves it
// at the end. Callers that loop until the end depend on which of the two they use.
TEST_F(ConcatTest, ReadingTheLastByteRewinds) {
  Bytes archive = ShowArchive();
  CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "orvale.tdf");
  FileHandle f = nullptr;
  ASSERT_TRUE(FILE_Open(&f, "data\\partr.gif", "rb"));
  const int32_t size = FILE_Size(f);
  Bytes buf(size + 50, 0);
  // With 300 bytes in the member this fills buf[0] to buf[298] and stops one byte short of the
  // end, so there is no rewind yet.
  ASSERT_TRUE(FILE_Read(buf.data(), 1, size - 1, f));
  EXPECT_EQ(FILE_Tell(f), size - 1);
  // Asks for 50 bytes with one left: only buf[0] is written, the call still succeeds, and the
  // position goes from 299 to the end and so to 0.
  ASSERT_TRUE(FILE_Read(buf.data(), 1, 50, f));  // cut at the end: one byte
  EXPECT_EQ(buf[0], gif.back());
  EXPECT_EQ(buf[1], gif[1]);  // untouched: still the earlier read's byte
  EXPECT_EQ(FILE_Tell(f), 0);
  EXPECT_EQ(FILE_GetChar(f), gif[0]);

  // Character reads stop at the end and leave the position there.
  FILE_Seek(f, -1, 2);
  EXPECT_EQ(FILE_GetChar(f), gif.back());
  EXPECT_EQ(FILE_GetChar(f), -1);
  EXPECT_EQ(FILE_Tell(f), size);

  // Origin 0 counts from the start, 1 from the current position and 2 from the end: from 5, an
  // offset of -3 with origin 2 gives 300 - 3 = 297. An unknown origin such as 3 leaves the
  // position at 5, and 5 - 9 = -4 is kept as it is.
  struct SeekCase {
    int32_t from, offset;
    int origin;
    int32_t expected;
  } seeks[] = {{5, 7, 0, 7}, {5, 7, 1, 12}, {5, -3, 2, size - 3}, {5, 9, 3, 5}, {5, -9, 1, -4}};
  for (const SeekCase& s : seeks) {
    FILE_Seek(f, s.from, 0);
    FILE_Seek(f, s.offset, s.origin);
    EXPECT_EQ(FILE_Tell(f), s.expected) << s.origin << " " << s.offset;
  }
  // Outside the data (no range check on seeks) reads give nothing and -1.
  FILE_Seek(f, -4, 0);
  EXPECT_EQ(FILE_GetChar(f), -1);
  // A marker value that would be overwritten if the read from position -4 delivered anything.
  buf[0] = 0x5A;
  FILE_Read(buf.data(), 1, 4, f);
  EXPECT_EQ(buf[0], 0x5A);
  FILE_Seek(f, size + 10, 0);
  EXPECT_EQ(FILE_GetChar(f), -1);
  EXPECT_TRUE(errors.messages().empty());
}

// Reading marks a member as used, opening alone does not. Both a block read and a single character
// count.
TEST_F(ConcatTest, ListUsedNamesWhatWasRead) {
  Bytes archive = ShowArchive();
  CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "orvale.tdf");
  TraceCapture trace;
  FileHandle f = nullptr;
  ASSERT_TRUE(FILE_Open(&f, "data\\prova1.tga", "rb"));  // opened only
  ASSERT_TRUE(FILE_Open(&f, "data\\partr.gif", "rb"));
  uint8_t b[4];
  FILE_Read(b, 4, 1, f);
  ASSERT_TRUE(FILE_Open(&f, "prismar.tgf", "rb"));
  FILE_GetChar(f);
  // Drops the lines traced by the opens and reads above, so that only the output of
  // CONCAT_ListUsed is compared.
  TraceCapture::Lines().clear();
  CONCAT_ListUsed();
  EXPECT_EQ(TraceCapture::Lines(),
            (std::vector<std::string>{"copy data\\partr.gif c:\\mrofinal", "copy prismar.tgf c:\\mrofinal"}));
}

// When no archive can be opened, the same FILE_Open call falls back to the show folder. Each case
// must also give exactly one trace line and, except for a missing file, one error with the reason.
TEST_F(ConcatTest, WithoutAValidArchiveTheDiskServes) {
  // Opened below as DATA\\PARTR.GIF, so the disk lookup has to bridge both the case and the
  // separator, unlike the lookup in an archive.
  ASSERT_TRUE(WriteFile(dir / "data/partr.gif", FromText("from disk")));
  Bytes v2 = Archive({Member("data\\partr.gif", FromText("from archive"))}, 2);
  Bytes badSignature = Archive({Member("data\\partr.gif", FromText("from archive"))});
  // Offset 7 is the small v of "v.3.0", so the signature is compared with case.
  badSignature[7] = 'V';
  // Only a missing archive is silent; a file of that name that is none says why.
  const std::string path = dir / "orvale.tdf";
  const std::string notOne = "CONCAT: " + path + " is not a CONCAT v3.0 archive: ";
  const std::string fromDisk = "; the show's files are read from the disk";
  struct Case {
    const char* name;
    Bytes file;
    const char* trace;
    std::string error;  // empty: none
  } cases[] = {
      {"version 2", v2, "Invalid Tessarin Data File: ", notOne + "its version is 2, not 3" + fromDisk},
      {"signature", badSignature, "Invalid Tessarin Data File: ",
       notOne + "it does not begin with the signature \"CONCAT v.3.0 by Mireo/Tessarin\"" + fromDisk},
      {"missing", Bytes(), "Could not open file: ", ""},
      {"too short", Bytes(12, 'C'), "Invalid Tessarin Data File: ",
       notOne + "it does not begin with the signature \"CONCAT v.3.0 by Mireo/Tessarin\"" + fromDisk},
      {"empty", Bytes(), "Invalid Tessarin Data File: ", notOne + "the file is empty" + fromDisk},
      {"no version byte", Bytes(badSignature.begin(), badSignature.begin() + 31), "Invalid Tessarin Data File: ",
       notOne + "it ends before the version byte" + fromDisk},
      {"folder", Bytes(), "Could not open file: ", notOne + "it is a folder" + fromDisk},
  };
  // The index depends on the order of the table: entry 5 is "no version byte". Its 31 bytes are
  // the whole signature, and the version would be the byte at offset 31.
  cases[5].file[7] = 'v';  // the signature put right, cut before the version
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left a file, a folder or nothing. The call that does not apply just fails,
    // and its result is ignored.
    unlink(path.c_str());
    rmdir(path.c_str());
    // "missing", "empty" and "folder" all carry empty Bytes, so the name decides what is put at
    // the path.
    const std::string kind = c.name;
    if (kind == "folder") {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (kind != "missing") {
      ASSERT_TRUE(WriteFile(path, c.file));
    }
    TraceCapture trace;
    ErrorCapture::Messages().clear();
    CONCAT_Init("orvale.tdf", true);
    EXPECT_FALSE(CONCAT_IsOpen());
    ASSERT_EQ(TraceCapture::Lines().size(), 1u);
    // rfind with start 0 can only match at the beginning, so this compares the prefix and leaves
    // the rest of the line open.
    EXPECT_EQ(TraceCapture::Lines()[0].rfind(c.trace, 0), 0u) << TraceCapture::Lines()[0];
    if (c.error.empty()) {
      EXPECT_TRUE(errors.messages().empty());
    } else {
      EXPECT_EQ(errors.messages(), std::vector<std::string>{c.error});
    }
    FileHandle f = nullptr;
    ASSERT_TRUE(FILE_Open(&f, "DATA\\PARTR.GIF", "rb"));
    char text[9];
    FILE_Read(text, 1, 9, f);
    // text has no terminating zero, so the length is passed.
    EXPECT_EQ(std::string(text, 9), "from disk");
    FILE_Close(f);
  }
  // The last case left a folder here, which would block writing the archive file of the same name.
  rmdir(path.c_str());

  // Enable false opens nothing, even with a good archive there.
  ASSERT_TRUE(WriteFile(dir / "orvale.tdf", Archive({Member("x", FromText("x"))})));
  CONCAT_Init("orvale.tdf", false);
  EXPECT_FALSE(CONCAT_IsOpen());
}

// An open archive hides the disk completely: a loose file that exists is still not found until
// CONCAT_Free.
TEST_F(ConcatTest, OpenArchiveIsTheOnlySourceUntilFreed) {
  ASSERT_TRUE(WriteFile(dir / "loose.txt", FromText("loose")));
  Bytes archive = ShowArchive();
  CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "orvale.tdf");
  FileHandle f = nullptr;
  EXPECT_FALSE(FILE_Open(&f, "loose.txt", "rb"));
  EXPECT_EQ(errors.messages(),
            (std::vector<std::string>{"CONCAT: Opening file loose.txt", "Opening File loose.txt"}));
  ASSERT_TRUE(FILE_Open(&f, "data\\partr.gif", "rb"));
  EXPECT_FALSE(FILE_Write("x", 1, 1, f));  // members are read-only
  CONCAT_Free();
  ASSERT_TRUE(FILE_Open(&f, "loose.txt", "rb"));
  EXPECT_EQ(FILE_Size(f), 5);
  FILE_Close(f);
}

TEST_F(ConcatTest, ZeroMembersAndEmptyMembers) {
  // A header announcing no members is a valid archive, so it counts as open, but it is reported
  // because every lookup in it will fail.
  Bytes none = Header(0);
  CONCAT_InitMemory(none.data(), (uint32_t)none.size(), "orvale.tdf");
  EXPECT_TRUE(CONCAT_IsOpen());
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{
                                   "GetMem with size=0", "CONCAT: orvale.tdf holds no members: no file can be read from it"}));
  FileHandle f = nullptr;
  EXPECT_FALSE(FILE_Open(&f, "anything", "rb"));
  EXPECT_TRUE(HasMessage(errors.messages(), "CONCAT: Opening file anything"));
  CONCAT_Free();

  // A member that decodes to 0 bytes cannot be opened; each open tries again.
  Bytes empty = Archive({Entry{"empty.bin", 0, {}}, Member("full.bin", FromText("ok"))});
  CONCAT_InitMemory(empty.data(), (uint32_t)empty.size(), "orvale.tdf");
  for (int i = 0; i < 2; ++i) {
    // Cleared on each pass to show that the second open gives the same two messages. An empty
    // member is not remembered as damaged.
    ErrorCapture::Messages().clear();
    EXPECT_FALSE(FILE_Open(&f, "empty.bin", "rb"));
    EXPECT_EQ(errors.messages(), (std::vector<std::string>{"GetMem with size=0", "Opening File empty.bin"}));
  }
  EXPECT_TRUE(FILE_Open(&f, "full.bin", "rb"));
}

TEST_F(ConcatTest, BuilderOutputReadsBack) {
  // Members of more than one chunk, a noisy one stored, a compressible one compressed.
  Bytes big = Text(2500000), noise = Noise(1200, 4);
  std::vector<uint8_t> archive;
  // The count is written first, so it must equal the number of members appended successfully.
  CONCAT_AppendHeader(&archive, 2);
  CONCAT_PackStats stats;
  COXCompressor codec;
  ASSERT_TRUE(CONCAT_AppendMember(&archive, "data\\big.txt", big.data(), (uint32_t)big.size(), codec, &stats));
  EXPECT_EQ(stats.compressedChunks, 3u);
  EXPECT_EQ(stats.storedChunks, 0u);
  ASSERT_TRUE(CONCAT_AppendMember(&archive, "data\\noise.bin", noise.data(), (uint32_t)noise.size(), codec, &stats));
  // The counts are those of the latest member alone: the three compressed chunks of big.txt are
  // not added in.
  EXPECT_EQ(stats.storedChunks, 1u);
  EXPECT_EQ(stats.compressedChunks, 0u);
  std::string longName(128, 'n');
  // 128 characters is one more than a name may have. The refused append must leave the archive
  // usable, which the open and reads below confirm.
  EXPECT_FALSE(CONCAT_AppendMember(&archive, longName.c_str(), noise.data(), 1, codec));

  CONCAT_InitMemory(archive.data(), (uint32_t)archive.size(), "built");
  ASSERT_TRUE(CONCAT_IsOpen());
  CONCAT_BlockInfo info;
  // Inspects the member before it is opened, so the result does not come from data already decoded
  // by an open.
  ASSERT_TRUE(CONCAT_InspectMember(0, &info));
  EXPECT_TRUE(info.intact);
  EXPECT_EQ(info.decodedSize, big.size());
  EXPECT_EQ(info.compressedChunks, 3u);
  FileHandle f = nullptr;
  ASSERT_TRUE(FILE_Open(&f, "data\\big.txt", "rb"));
  EXPECT_EQ(ReadAll(f), big);
  ASSERT_TRUE(FILE_Open(&f, "data\\noise.bin", "rb"));
  EXPECT_EQ(ReadAll(f), noise);
}

}  // namespace

// Damaged archives: a broken directory makes the whole archive absent (reported); a broken
// block makes only that member fail to open (reported). Nothing reads or writes outside a
// buffer and nothing loops; run these under the AddressSanitizer build.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "capture.h"
#include "files/concat.h"
#include "files/file.h"
#include "files_fixture.h"

using namespace files_test;

namespace {

// Compares prefixes because the message about a damaged archive may go on after its reason.
bool AnyStartsWith(const std::vector<std::string>& messages, const std::string& prefix) {
  for (const std::string& m : messages)
    if (m.rfind(prefix, 0) == 0) return true;
  return false;
}

// Opens the bytes from an exactly sized heap copy, so any read past the end is caught.
bool OpenCopy(const Bytes& bytes, std::vector<uint8_t>* holder) {
  *holder = bytes;
  // The holder belongs to the fixture, so the bytes outlive the open archive. Free the archive
  // before opening another copy, because the assignment above replaces the bytes.
  return CONCAT_InitMemory(holder->empty() ? nullptr : holder->data(), (uint32_t)holder->size(),
                           "damaged.tdf");
}

// TearDown frees the archive while holder still exists, since fixture fields are destroyed after
// it.
class DamageTest : public ::testing::Test {
 protected:
  void TearDown() override { CONCAT_Free(); }
  ErrorCapture errors;
  std::vector<uint8_t> holder;
};

// An entry whose block bytes are given as they stand (L is their count).
Bytes RawEntry(const std::string& name, const Bytes& block) {
  // Layout: name, zero byte, four-byte block length, block. The name "bad" with a two-byte block
  // takes 3 + 1 + 4 + 2 = 10 bytes. The block is not checked, which lets a test write fields that
  // contradict each other.
  Bytes out(name.begin(), name.end());
  out.push_back(0);
  PutU32(&out, (uint32_t)block.size());
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

// The broken member comes first, so reaching ok.bin shows that the directory is walked by block
// lengths and does not depend on what a block contains.
Bytes WithOk(const Entry& bad) { return Archive({bad, Member("ok.bin", FromText("fine"))}); }

// Damage in the directory leaves no archive open at all, because the entries after the broken spot
// can no longer be located.
TEST_F(DamageTest, BrokenDirectoryMakesTheArchiveAbsent) {
  struct Case {
    const char* name;
    std::function<Bytes()> build;
    const char* reason;
  } cases[] = {
      {"name of 128 characters",
       [] { return Archive({Member(std::string(128, 'n'), FromText("x"))}); },
       "a member name is longer than 127 characters"},
      {"directory cut short",
       [] {
         // The count takes bytes 32 to 35, lowest byte first, right before the first entry.
         Bytes a = Archive({Member("a", FromText("1")), Member("b", FromText("2"))});
         a[32] = 3;  // three members announced, two present
         return a;
       },
       "the directory is cut short"},
      {"block cut short",
       [] {
         // The only block is also the end of the file, so dropping three bytes makes its length
         // field point past the end.
         Bytes a = Archive({Member("a", FromText("12345678"))});
         a.resize(a.size() - 3);
         return a;
       },
       "a block is cut short by the end of the file"},
      {"length field cut short",
       [] {
         Bytes a = Archive({Member("a", FromText("1"))});
         a[32] = 2;
         // The second entry has its name and zero byte but only two of the four length bytes, so
         // the entry cannot be measured.
         for (int b : {(int)'b', 0, 9, 0}) a.push_back((uint8_t)b);  // a name, then half a length
         return a;
       },
       "the directory is cut short"},
      {"count of 2^32-1",
       [] {
         Bytes a = Archive({Member("a", FromText("1"))});
         // Gives 4294967295 members. The reason differs from a directory cut short, so the count
         // is checked against the file size rather than found wrong by walking the entries.
         a[32] = a[33] = a[34] = a[35] = 0xFF;
         return a;
       },
       "the member count does not fit the file"},
      {"count cut short", [] { Bytes a = Header(1); a.resize(34); return a; },
       "the member count is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorCapture::Messages().clear();
    EXPECT_FALSE(OpenCopy(c.build(), &holder));
    EXPECT_TRUE(AnyStartsWith(errors.messages(), "CONCAT: damaged archive damaged.tdf: " + std::string(c.reason)))
        << (errors.messages().empty() ? "" : errors.messages()[0]);
  }
  // 127 characters are fine.
  std::string longest(127, 'n');
  // The longest name allowed must both load and be found by FILE_Open.
  ASSERT_TRUE(OpenCopy(Archive({Member(longest, FromText("x"))}), &holder));
  FileHandle f = nullptr;
  EXPECT_TRUE(FILE_Open(&f, longest.c_str(), "rb"));
}

TEST_F(DamageTest, BrokenBlockFailsOnlyItsMember) {
  // One byte over the limit. Its entry claims a decoded size of 2,000,000.
  Bytes bigChunk(CONCAT_MaxChunkLength + 1, 0);
  // Each chunk is a lone end marker that decodes to 0 bytes. Decoding makes no progress toward the
  // 1000 bytes claimed and must stop when the block is used up.
  std::vector<Chunk> empties(200, Chunk{1, Bytes{0x00}});
  struct Case {
    const char* name;
    Bytes archive;
    const char* reason;
  } cases[] = {
      {"stored chunk overshoots", WithOk(Entry{"bad", 10, {Stored(Noise(20, 1))}}),
       "the chunks overshoot the decoded size"},
      {"second chunk overshoots", WithOk(Entry{"bad", 30, {Stored(Noise(20, 1)), Compressed(Text(40))}}),
       "the chunks overshoot the decoded size"},
      {"expand reports -1", WithOk(Entry{"bad", 100, {Compressed(Text(200))}}),
       "the chunks overshoot the decoded size"},
      {"compressed chunk over 1,000,000", WithOk(Entry{"bad", 2000000, {Chunk{1, bigChunk}}}),
       "a compressed chunk is longer than 1,000,000 bytes"},
      {"chunks end before the decoded size", WithOk(Entry{"bad", 100, {Stored(Noise(40, 2))}}),
       "the block is cut short"},
      {"decoded size far beyond the block", WithOk(Entry{"bad", 0xFFFFFFF0u, {Stored(Noise(10, 3))}}),
       "the decoded size does not fit its block"},
      {"empty compressed chunks", WithOk(Entry{"bad", 1000, empties}), "the block is cut short"},
      {"chunk runs past its block",
       [] {
         // Built by hand: decoded size 10, kind 0, chunk length 50, then ten bytes. The entry's
         // own length field is right, so only the chunk is wrong and ok.bin can still be found.
         Bytes block;
         PutU32(&block, 10);
         block.push_back(0);
         PutU32(&block, 50);  // 50 announced, 10 present; the next entry follows
         Bytes ten = Noise(10, 4);
         block.insert(block.end(), ten.begin(), ten.end());
         Bytes a = Header(2);
         Bytes e = RawEntry("bad", block);
         a.insert(a.end(), e.begin(), e.end());
         Bytes ok = RawEntry("ok.bin", Block(Member("ok.bin", FromText("fine"))));
         a.insert(a.end(), ok.begin(), ok.end());
         return a;
       }(),
       "a chunk runs past the end of its block"},
      {"block shorter than its size field",
       [] {
         Bytes a = Header(2);
         // Two bytes cannot hold the four-byte decoded size that begins a block.
         Bytes e = RawEntry("bad", Bytes{1, 0});
         a.insert(a.end(), e.begin(), e.end());
         Bytes ok = RawEntry("ok.bin", Block(Member("ok.bin", FromText("fine"))));
         a.insert(a.end(), ok.begin(), ok.end());
         return a;
       }(),
       "the block is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorCapture::Messages().clear();
    // The archive itself must open: a bad block is only noticed when its member is opened.
    ASSERT_TRUE(OpenCopy(c.archive, &holder));
    FileHandle f = nullptr;
    EXPECT_FALSE(FILE_Open(&f, "bad", "rb"));
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(errors.messages(),
              (std::vector<std::string>{"CONCAT: damaged member bad: " + std::string(c.reason), "Opening File bad"}));
    // Reported again, without decoding again, on the next open.
    ErrorCapture::Messages().clear();
    // The failure is remembered for the member, so the second message leaves out the reason.
    EXPECT_FALSE(FILE_Open(&f, "bad", "rb"));
    EXPECT_EQ(errors.messages(), (std::vector<std::string>{"CONCAT: damaged member bad", "Opening File bad"}));
    ASSERT_TRUE(FILE_Open(&f, "ok.bin", "rb"));
    EXPECT_EQ(FILE_Size(f), 4);
    // Needed before the next pass replaces the bytes in holder.
    CONCAT_Free();
  }
}

// A small archive with stored and compressed chunks, 600 + 100 + 200 = 900 decoded bytes in the
// middle member, kept short because the tests below repeat their work for every byte of it.
Bytes SmallShow() {
  return Archive({
      Member("data\\prova1.tga", Picture(6, 5)),
      Entry{"prismar.tgf", 900, {Compressed(Text(600)), Stored(Noise(100, 5)), Compressed(Text(200))}},
      Member("GUI.POS", Noise(40, 6)),
  });
}

// The last block ends with the file, so cutting even one byte leaves some part incomplete.
TEST_F(DamageTest, EveryTruncationIsRejected) {
  const Bytes full = SmallShow();
  TempDir dir;
  FILE_SetShowDir(dir.path().c_str());
  for (size_t len = 0; len < full.size(); ++len) {
    Bytes cut(full.begin(), full.begin() + len);
    EXPECT_FALSE(OpenCopy(cut, &holder)) << "memory, length " << len;
    if (len % 3 == 0) {  // the stream path as well, at a third of the offsets
      ASSERT_TRUE(WriteFile(dir / "orvale.tdf", cut));
      CONCAT_Init("orvale.tdf", true);
      EXPECT_FALSE(CONCAT_IsOpen()) << "file, length " << len;
    }
  }
  // The uncut archive opens, so the rejections above come from the cuts.
  ASSERT_TRUE(OpenCopy(full, &holder));
  FILE_SetShowDir(nullptr);
}

TEST_F(DamageTest, CorruptedBytesNeverEscapeTheBuffers) {
  const Bytes full = SmallShow();
  int failedOpens = 0;
  for (size_t at = 0; at < full.size(); ++at) {
    const uint8_t original = full[at];
    // All bits flipped, the lowest bit flipped, and three fixed values. Between them they change
    // fields slightly and push lengths to extremes.
    for (uint8_t value : {(uint8_t)(original ^ 0xFF), (uint8_t)(original ^ 0x01), (uint8_t)0x00,
                          (uint8_t)0xFF, (uint8_t)0x80}) {
      if (value == original) continue;
      Bytes bad = full;
      bad[at] = value;
      // Rejecting the archive is a valid outcome. If it opens, each member must either fail to
      // open or read in full.
      if (!OpenCopy(bad, &holder)) continue;
      for (uint32_t i = 0; i < CONCAT_Count(); ++i) {
        FileHandle h = CONCAT_OpenIndex(i);
        if (!h) {
          failedOpens++;
          continue;
        }
        const int32_t size = CONCAT_FSize(h);
        ASSERT_GT(size, 0);
        // The densest compressed data gives 17 bytes for 14 bits, about 9.7 bytes for each input
        // byte, so no member can decode to more than ten times the archive.
        ASSERT_LE(size, (int32_t)(10 * full.size()));
        std::vector<uint8_t> out(size);
        ASSERT_EQ(CONCAT_FRead(out.data(), (uint32_t)size, h), size);
      }
      CONCAT_Free();
    }
  }
  // Guards the test itself: some of the changes must have got past the directory and hit a block.
  EXPECT_GT(failedOpens, 0);
}

TEST_F(DamageTest, RandomBytesBehindAValidHeader) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    // Announces one to four members, whatever the body behind the header holds.
    Bytes a = Header(1 + seed % 4);
    Bytes body = Noise(seed % 200, seed);
    // Mostly small fields, so entries and chunks get parsed rather than rejected at once.
    for (size_t i = 0; i < body.size(); ++i) {
      // Two of every three bytes are cut to 0 to 15, the third keeps its full range.
      if (i % 3) body[i] &= 0x0F;
    }
    a.insert(a.end(), body.begin(), body.end());
    if (!OpenCopy(a, &holder)) continue;
    for (uint32_t i = 0; i < CONCAT_Count(); ++i) {
      FileHandle h = CONCAT_OpenIndex(i);
      if (h) {
        ASSERT_GT(CONCAT_FSize(h), 0);
      }
      CONCAT_BlockInfo info;
      // Called for members that opened and for those that failed. The result is not compared: the
      // call only has to return without leaving the buffer.
      CONCAT_InspectMember(i, &info);
    }
    CONCAT_Free();
  }
}

}  // namespace

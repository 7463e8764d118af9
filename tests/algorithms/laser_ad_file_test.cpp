/*
 * Exercises the laser A/D record format and its loaders. A 4-byte record packs three 10-bit
 * samples, which SLaserPMDataAD::DecodeRecord and the bulk DecodeLaserRecords turn into sample
 * values. LoadFile reads a whole file into one SLaserPMDataAD, and SLaserPMDataADs loads a list of
 * such files, selects among them, lists them and merges their raw bytes. Files with known samples
 * are built with EncodeLaserSamples inside a TempDir, and the loaded counts, samples and bytes are
 * compared with what was written. Each list test starts from the five fresh files made in SetUp.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "algorithms/laser_ad_data.h"
#include "algorithms/laser_ad_list.h"
#include "algorithms/laser_ad_record.h"
#include "support/laser_samples.h"
#include "support/save_faults.h"
#include "support/temp_dir.h"

namespace {

// An unopenable path yields an empty string, because the stream iterator then starts at end.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // Replaces any earlier contents; the temporary stream is flushed and closed at the end of the
  // statement.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies exactly m_SampleCount values out of the buffer, so a whole recording can be compared with
// one ==.
std::vector<uint16_t> SamplesOf(const SLaserPMDataAD& r) {
  return std::vector<uint16_t>(r.Samples(), r.Samples() + r.m_SampleCount);
}

TEST(LaserAdRecord, DecodesThreeTenBitSamples) {
  struct Case {
    uint8_t bytes[4];
    uint16_t s0, s1, s2;
  };
  // The first byte holds the top two bits of each sample: sample 0 in bits 7-6, sample 1 in bits
  // 5-4, sample 2 in bits 3-2. Bytes 1 to 3 are the low eight bits. For 0xE4 = 11 10 01 00 this
  // gives 3*256 + 0x10 = 784, 2*256 + 0x20 = 544 and 1*256 + 0x30 = 304.
  const Case cases[] = {
      {{0xE4, 0x10, 0x20, 0x30}, 784, 544, 304},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 1023, 1023, 1023},
      {{0x03, 0x00, 0x01, 0x02}, 0, 1, 2},  // bits 1-0 are not part of any sample
      {{0x5C, 0x05, 0x06, 0x07}, 261, 262, 775},
      {{0x80, 0x00, 0x00, 0x00}, 512, 0, 0},
      {{0x08, 0x00, 0x00, 0xFF}, 0, 0, 767},
  };
  for (const Case& c : cases) {
    // Pre-filled with 9 so that a slot the decoder leaves unwritten shows up as a mismatch.
    uint16_t out[3] = {9, 9, 9};
    EXPECT_EQ(SLaserPMDataAD::DecodeRecord(c.bytes, 4, out), 3);
    EXPECT_EQ(out[0], c.s0);
    EXPECT_EQ(out[1], c.s1);
    EXPECT_EQ(out[2], c.s2);
  }
  uint16_t out[3] = {9, 9, 9};
  const uint8_t three[3] = {0xE4, 0x10, 0x20};
  // A record shorter than 4 bytes returns -1 and zeroes all three outputs instead of leaving the
  // 9s.
  EXPECT_EQ(SLaserPMDataAD::DecodeRecord(three, 3, out), -1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0);
}

TEST(LaserAdRecord, EncodeDecodeRoundTripsEveryLevel) {
  // 1026 levels fill 342 whole records, and stepping by 7 modulo 1024 (7 is odd) reaches all 1024
  // levels before wrapping.
  std::vector<uint16_t> levels(1026);
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint16_t>((i * 7) % 1024);
  const std::string bytes = EncodeLaserSamples(levels);
  std::vector<uint16_t> back(LaserSampleCount(bytes.size()));
  EXPECT_EQ(DecodeLaserRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back.data()),
            levels.size());
  EXPECT_EQ(back, levels);
}

// The bulk decoder works in wide blocks; whatever the length and the
// alignment of the bytes, each record must decode as the rule for one
// record says, and nothing past the whole records may be written.
TEST(LaserAdRecord, BulkDecodeAgreesWithTheRecordRule) {
  std::vector<uint8_t> bytes(4 * 300 + 7);
  uint32_t x = 12345;
  // A fixed-seed linear congruential fill, taking the top byte of each step, so any failure
  // repeats exactly.
  for (auto& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  // Gives the high-bits byte of the first 256 records every possible value, so all combinations of
  // the two-bit fields are decoded.
  for (size_t i = 0; i < 256; ++i) bytes[4 * i] = static_cast<uint8_t>(i);  // every high-bits byte
  // Offsets 1 and 3 leave the input off any word alignment the bulk decoder might rely on.
  for (size_t offset : {0, 1, 3}) {
    // Sizes around 32 and 96, and sizes that are not multiples of 4, straddle block edges and
    // leave a partial record at the end.
    for (size_t size : {0, 3, 4, 31, 32, 33, 36, 95, 96, 100, 1024, 4 * 300}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " size " << size);
      const uint8_t* in = bytes.data() + offset;
      const size_t n = LaserSampleCount(size);
      // Both buffers carry 8 spare 0xBEEF slots. Only the bulk decoder writes into got, so any
      // write past n samples shows up as a difference from want.
      std::vector<uint16_t> want(n + 8, 0xBEEF), got(n + 8, 0xBEEF);
      for (size_t r = 0; r < size / 4; ++r) DecodeLaserRecord(in + 4 * r, want.data() + 3 * r);
      EXPECT_EQ(DecodeLaserRecords(in, size, got.data()), n);
      EXPECT_EQ(got, want);
    }
  }
}

TEST(LaserAdLoad, CommittedFixture) {
  SLaserPMDataAD r;
  const std::string path = std::string(WB_TEST_DATA_DIR) + "/laser_small.bin";
  r.LoadFile(path);
  EXPECT_EQ(r.m_FileName, path);
  // The fixture's 12 samples are the first four record cases of DecodesThreeTenBitSamples, in that
  // order. That is far below 65535 samples, so no group is counted.
  EXPECT_EQ(SamplesOf(r), (std::vector<uint16_t>{784, 544, 304, 1023, 1023, 1023, 0, 1, 2, 261, 262, 775}));
  EXPECT_EQ(r.m_GroupCount, 0u);
}

TEST(LaserAdLoad, FileLengthGivesWholeRecordsOnly) {
  TempDir dir;
  const struct {
    size_t bytes;
    uint32_t samples;
  } cases[] = {{0, 0}, {3, 0}, {4, 3}, {7, 3}, {8, 6}, {11, 6}};
  for (const auto& c : cases) {
    const std::string path = dir.file("f" + std::to_string(c.bytes) + ".bin");
    // The 0x55 filler is arbitrary; only the count and the name are checked.
    WriteBytes(path, std::string(c.bytes, '\x55'));
    SLaserPMDataAD r;
    r.LoadFile(path);
    EXPECT_EQ(r.m_SampleCount, c.samples) << c.bytes << " bytes";
    EXPECT_EQ(r.m_FileName, path);
  }
}

TEST(LaserAdLoad, LargeRecordingAcrossReadChunks) {
  TempDir dir;
  // 800 kB: several bulk reads; 23 MB: samples beyond what the allocator
  // keeps between loads.
  for (size_t records : {200000u, 5800000u}) {
    SCOPED_TRACE(records);
    std::vector<uint16_t> samples(3 * records);
    // The i / 1000 term shifts the pattern, so it does not repeat every 1024 samples and a
    // misplaced chunk would not still match.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>((i * 31 + i / 1000) % 1024);
    const std::string path = dir.file("big.bin");
    WriteBytes(path, EncodeLaserSamples(samples));
    SLaserPMDataAD r;
    r.LoadFile(path);
    EXPECT_TRUE(SamplesOf(r) == samples);
    // 5.8 million records are 17.4 million samples, which is 265 whole groups of 65535; 200000
    // records give 600000 / 65535 = 9.
    EXPECT_EQ(r.m_GroupCount, samples.size() / 65535);
  }
}

TEST(LaserAdLoad, MissingFileChangesNothing) {
  SLaserPMDataAD r;
  const std::string fixture = std::string(WB_TEST_DATA_DIR) + "/laser_small.bin";
  r.LoadFile(fixture);
  // A failed open leaves the samples and the name from the previous load in place.
  r.LoadFile("/nonexistent/dir/none.bin");
  EXPECT_EQ(r.m_SampleCount, 12u);
  EXPECT_EQ(r.m_FileName, fixture);
  SLaserPMDataAD empty;
  empty.LoadFile("/nonexistent/dir/none.bin");
  EXPECT_EQ(empty.m_SampleCount, 0u);
  EXPECT_TRUE(empty.m_FileName.empty());
}

TEST(LaserAdLoad, ShortReadTrimsTheCount) {
  // Kernel attribute files claim a 4096-byte length but deliver a few bytes:
  // a real short read.
  const std::string path = "/sys/devices/system/cpu/online";
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) GTEST_SKIP() << "no " << path;
  const std::string real = ReadBytes(path);
  // The test only means something when stat reports more bytes than a read delivers.
  if (static_cast<size_t>(st.st_size) <= real.size()) GTEST_SKIP() << "length is not overstated";
  SLaserPMDataAD r;
  r.LoadFile(path);
  EXPECT_EQ(r.m_SampleCount, LaserSampleCount(real.size()));
  // After a short read the delivered bytes are decoded, but m_FileName stays empty.
  EXPECT_TRUE(r.m_FileName.empty());
  std::vector<uint16_t> expected(LaserSampleCount(real.size()));
  DecodeLaserRecords(reinterpret_cast<const uint8_t*>(real.data()), real.size(), expected.data());
  EXPECT_EQ(SamplesOf(r), expected);
}

TEST(LaserAdLoad, GroupCountFollowsTheSampleCount) {
  const struct {
    uint32_t n, groups;
  } cases[] = {{0, 0}, {65534, 0}, {65535, 1}, {100000, 1}, {131069, 1}, {131070, 2}};
  for (const auto& c : cases) {
    SLaserPMDataAD r;
    ASSERT_TRUE(r.Allocate(c.n));
    EXPECT_EQ(r.m_SampleCount, c.n);
    EXPECT_EQ(r.m_GroupCount, c.groups) << c.n;
    for (uint32_t i = 0; i < c.n; ++i) ASSERT_EQ(r.Samples()[i], 0);
  }
}

// File i holds 3 * (i + 1) samples valued 100 * i + k. Odd i get one extra byte, so rec1 is 9
// bytes and loads as 6 samples.
class LaserAdListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 5; ++i) {
      std::vector<uint16_t> s(3 * static_cast<size_t>(i + 1));
      for (size_t k = 0; k < s.size(); ++k) s[k] = static_cast<uint16_t>(100 * i + k);
      names.push_back(dir.file("rec" + std::to_string(i) + ".bin"));
      // A trailing odd byte is part of the file and must travel with it.
      WriteBytes(names.back(), EncodeLaserSamples(s) + std::string(static_cast<size_t>(i % 2), '\x7F'));
    }
  }
  TempDir dir;
  std::vector<std::string> names;
};

TEST_F(LaserAdListTest, LoadEveryStepthFile) {
  const struct {
    int step;
    std::vector<int> loaded;
  } cases[] = {{1, {0, 1, 2, 3, 4}}, {2, {0, 2, 4}}, {3, {0, 3}}, {9, {0}},
               {0, {0, 1, 2, 3, 4}}, {-2, {0, 1, 2, 3, 4}}};
  // The list is reused across cases, so each LoadFiles must replace the earlier contents or the
  // sizes would pile up.
  SLaserPMDataADs list;
  for (const auto& c : cases) {
    list.LoadFiles(names, c.step);
    ASSERT_EQ(list.size(), static_cast<int>(c.loaded.size())) << "step " << c.step;
    for (size_t i = 0; i < c.loaded.size(); ++i)
      EXPECT_EQ(list.GetAt(static_cast<int>(i))->m_FileName, names[static_cast<size_t>(c.loaded[i])]);
  }
}

TEST_F(LaserAdListTest, FailedLoadsStayInTheList) {
  SLaserPMDataADs list;
  // A missing file keeps its slot, with zero samples, so later indices still line up with the name
  // list.
  list.LoadFiles({names[0], dir.file("missing.bin"), names[1]}, 1);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list.GetAt(1)->m_SampleCount, 0u);
  EXPECT_EQ(list.GetAt(2)->m_SampleCount, 6u);
}

TEST_F(LaserAdListTest, SelectAndGetAt) {
  SLaserPMDataADs list;
  EXPECT_EQ(list.Current(), nullptr);
  list.LoadFiles(names, 1);
  // GetAt returns nullptr outside 0..size-1, and Select returns the same pointer it makes current.
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(5), nullptr);
  EXPECT_EQ(list.Select(3), list.GetAt(3));
  EXPECT_EQ(list.Current(), list.GetAt(3));
  list.LoadFiles(names, 2);  // a new load clears: the old current is gone
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(list.Select(7), nullptr);
  list.Select(0);
  list.Clear();
  EXPECT_EQ(list.size(), 0);
  EXPECT_EQ(list.Current(), nullptr);
}

TEST_F(LaserAdListTest, ListInfoLines) {
  SLaserPMDataADs list;
  list.LoadFiles({names[0], names[1], dir.file("gone.bin")}, 1);
  std::vector<std::string> lines = {"old line"};
  list.ListInfo(lines, {"#a"});
  // Each line is the file's base name, ":0/", its sample count and then a suffix. A failed entry
  // has an empty name and ":-1". ListInfo replaces the old lines, and a single suffix serves every
  // line.
  EXPECT_EQ(lines, (std::vector<std::string>{"rec0.bin:0/3#a", "rec1.bin:0/6#a", ":-1#a"}));
  // With enough suffixes, line i takes suffix i.
  list.ListInfo(lines, {"#a", "#b", "#c", "#d"});
  EXPECT_EQ(lines[1], "rec1.bin:0/6#b");
  EXPECT_EQ(lines[2], ":-1#c");
  std::vector<std::string> none;
  // An empty suffix list adds nothing to the line.
  list.ListInfo(none, {});
  EXPECT_EQ(none[0], "rec0.bin:0/3");
}

TEST_F(LaserAdListTest, SaveAllToOneConcatenatesByteForByte) {
  SLaserPMDataADs list;
  // Step 2 loads rec0, rec2 and rec4. None of these has the odd trailing byte, so the merge
  // decodes as 3 + 9 + 15 samples.
  list.LoadFiles(names, 2);
  const std::string out = dir.file("all.bin");
  // These old contents must be replaced, not appended to.
  WriteBytes(out, "previous contents that must go");
  ASSERT_TRUE(list.SaveAllToOne(out));
  EXPECT_EQ(ReadBytes(out), ReadBytes(names[0]) + ReadBytes(names[2]) + ReadBytes(names[4]));
  SLaserPMDataAD merged;
  merged.LoadFile(out);
  EXPECT_EQ(merged.m_SampleCount, 3u + 9 + 15);
}

TEST_F(LaserAdListTest, MergingOntoASourceKeepsItsBytes) {
  SLaserPMDataADs list;
  list.LoadFiles({names[1], names[2]}, 1);
  const std::string expected = ReadBytes(names[1]) + ReadBytes(names[2]);
  // Here the target is also a source, so its bytes must be read before it is overwritten.
  ASSERT_TRUE(list.SaveAllToOne(names[1]));
  EXPECT_EQ(ReadBytes(names[1]), expected);
}

TEST_F(LaserAdListTest, FailureLeavesTheTargetUntouched) {
  SLaserPMDataADs list;
  list.LoadFiles({names[0], dir.file("missing.bin"), names[1]}, 1);
  const std::string out = dir.file("out.bin");
  WriteBytes(out, "keep me");
  // One entry that failed to load makes the whole merge fail, and the target keeps its old bytes.
  EXPECT_FALSE(list.SaveAllToOne(out));
  EXPECT_EQ(ReadBytes(out), "keep me");
  EXPECT_FALSE(list.SaveAllToOne(dir.file("no/such/dir/out.bin")));

  // A disk that fills up during the merge.
  list.LoadFiles(names, 1);
  bool merged = true;
  // The five files total 4 + 9 + 12 + 17 + 20 = 62 bytes, so a 20-byte limit stops the write
  // partway through.
  testsupport::WithFileSizeLimit(20, [&] { merged = list.SaveAllToOne(out); });
  EXPECT_FALSE(merged);
  EXPECT_EQ(ReadBytes(out), "keep me");
  // Five sources plus out.bin; a leftover partial file would make this one more.
  EXPECT_EQ(testsupport::NamesIn(dir.path()).size(), names.size() + 1);  // no temporary left
}

TEST_F(LaserAdListTest, AppendFileTo) {
  SLaserPMDataADs list;
  list.LoadFiles(names, 1);
  const std::string out = dir.file("append.bin");
  std::FILE* f = std::fopen(out.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Each call writes the entry's bytes at the current position, so the order of the calls sets the
  // order in the output. Index 5 is past the end and a null file is refused; both return false.
  EXPECT_TRUE(list.AppendFileTo(f, 3));
  EXPECT_TRUE(list.AppendFileTo(f, 0));
  EXPECT_FALSE(list.AppendFileTo(f, 5));
  EXPECT_FALSE(list.AppendFileTo(nullptr, 0));
  std::fclose(f);
  EXPECT_EQ(ReadBytes(out), ReadBytes(names[3]) + ReadBytes(names[0]));
}

}  // namespace

/*
 * Checks how a record store is written to and read back from a file: a 296-byte header and
 * parameter block followed by 58-byte records, the refusals of both directions, and that a failed
 * or interrupted save never loses the file already there. Stores are owned by a unique_ptr whose
 * deleter calls SRecordData_Delete. Test files are built by saving SampleStore and then patching
 * little-endian words in the bytes with PutU32At. Load tests then check the store's fields against
 * what each edit should produce.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/record_data.h"
#include "support/save_faults.h"
#include "support/temp_dir.h"

namespace {

// SRecordData_Delete takes the address of a pointer, so the deleter hands it the address of its
// own copy.
struct StoreDeleter {
  void operator()(SRecordData* s) const { SRecordData_Delete(&s); }
};
using Store = std::unique_ptr<SRecordData, StoreDeleter>;

using Bytes = std::vector<uint8_t>;

// Reads the whole file as raw bytes, with no newline translation.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Little-endian: bytes 03 00 00 00 give 3.
uint32_t U32At(const Bytes& b, size_t at) {
  return b[at] | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Lowest byte first, so 0x80000000 is stored as 00 00 00 80.
void PutU32At(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Checks the half-open range [from, to).
bool AllZero(const Bytes& b, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (b[i] != 0) return false;
  return true;
}

// A store with n samples, step 3, device type 160, newest sensor type 2.
Store SampleStore(int n) {
  // The step is set after SetDeviceType, because on an empty store that call changes the step.
  Store s(SRecordData_New());
  SRecordData_SetDeviceType(s.get(), 160);
  s->m_StepSeconds = 3;
  for (int i = 0; i < n; ++i) {
    SAirData a{};
    a.m_Count1um = static_cast<uint16_t>(0x1000 + i);
    a.m_PM25 = 0x1234;
    a.m_TempInt = 21;
    a.m_HumiFrac = 55;
    a.m_SensorType = 2;
    // Varying words make each record distinct, so a misplaced or reordered record shows up.
    a.m_Param[12] = static_cast<uint16_t>(0xA0B0 + i);
    // Without the flag, AddCurrentSample does not store the sample.
    a.m_NewFlag = 1;
    s->m_Current = a;
    SRecordData_AddCurrentSample(s.get(), -1);
  }
  return s;
}

// The bytes the saver writes for SampleStore(n).
Bytes SavedBytes(const TempDir& dir, int n) {
  Store s = SampleStore(n);
  // Leaves saved.str in the folder, which the listing in NewRecordingKeepsTheFileAlreadyThere
  // expects.
  const std::string path = dir.file("saved.str");
  SRecordData_SaveToFile(s.get(), path);
  return ReadBytes(path);
}

TEST(RecordStoreFile, SaveWritesTheExactLayout) {
  TempDir dir;
  Store s = SampleStore(3);
  const std::string path = dir.file("dev_150806_101500.str");
  // 296 + 58 × 3 = 470 bytes, the size of the whole file.
  EXPECT_EQ(296 + 58 * 3, SRecordData_SaveToFile(s.get(), path));

  const Bytes b = ReadBytes(path);
  ASSERT_EQ(296u + 58 * 3, b.size());
  EXPECT_EQ(0, std::memcmp(b.data(), "TRAC", 4));
  EXPECT_EQ(2u, U32At(b, 4));
  EXPECT_EQ(3u, U32At(b, 8));  // capacity field holds the count
  EXPECT_EQ(3u, U32At(b, 12));
  EXPECT_TRUE(AllZero(b, 16, 40));
  // Offset 40 holds the step of 3 seconds.
  EXPECT_EQ(3u, U32At(b, 40));
  EXPECT_EQ(0, b[44]);
  EXPECT_EQ(160, b[45]);
  EXPECT_EQ(2, b[46]);
  EXPECT_TRUE(AllZero(b, 47, 296));
  // Records oldest first, 16-bit words little-endian, byte fields in place.
  const size_t r1 = 296 + 58;
  // Record 1 has m_Count1um 0x1001, written as 01 10.
  EXPECT_EQ(0x01, b[r1 + 0]);
  EXPECT_EQ(0x10, b[r1 + 1]);
  EXPECT_EQ(0x34, b[r1 + 4]);
  EXPECT_EQ(0x12, b[r1 + 5]);
  EXPECT_EQ(21, b[r1 + 12]);
  EXPECT_EQ(1, b[r1 + 14]);  // stored records keep their new-sample flag
  EXPECT_EQ(55, b[r1 + 25]);
  // Record 1's m_Param[12] is 0xA0B1, written as B1 A0 at offset 52.
  EXPECT_EQ(0xB1, b[r1 + 52]);
  EXPECT_EQ(0xA0, b[r1 + 53]);

  // The store itself is unchanged by saving.
  EXPECT_EQ(186408u, s->m_Capacity);
  EXPECT_EQ(2, s->m_LastIndex);
}

TEST(RecordStoreFile, SaveRefusals) {
  TempDir dir;
  Store empty(SRecordData_New());
  // A store that holds no records is refused before any file is created.
  EXPECT_EQ(-1, SRecordData_SaveToFile(empty.get(), dir.file("empty.str")));
  struct stat st;
  EXPECT_NE(0, ::stat(dir.file("empty.str").c_str(), &st));  // nothing written

  Store s = SampleStore(2);
  EXPECT_EQ(-1, SRecordData_SaveToFile(s.get(), dir.file("no/such/folder.str")));

  // A device or a folder is never replaced by a recording.
  if (::stat("/dev/full", &st) == 0) {
    EXPECT_EQ(-1, SRecordData_SaveToFile(s.get(), "/dev/full"));
    EXPECT_EQ(0, ::stat("/dev/full", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  // Saving to the temporary folder's own path must fail and leave the folder in place.
  EXPECT_EQ(-1, SRecordData_SaveToFile(s.get(), dir.path()));
}

// Saving again under the name of a good recording: a disk that fills up
// and a program killed mid-save both leave a whole recording under that
// name, the old one or the new one, and the full disk is reported.
TEST(RecordStoreFile, ResaveNeverCostsTheRecording) {
  TempDir dir;
  const std::string path = dir.file("dev1_150814_103045.str");
  // The two versions differ in record count and step, so either one can be told apart from the
  // other on disk.
  Store older = SampleStore(20000), newer = SampleStore(15000);
  newer->m_StepSeconds = 7;
  // The newer version is saved first only to capture its bytes; the older one is then on disk.
  ASSERT_GT(SRecordData_SaveToFile(newer.get(), path), 0);
  const Bytes newBytes = ReadBytes(path);
  ASSERT_GT(SRecordData_SaveToFile(older.get(), path), 0);
  const Bytes oldBytes = ReadBytes(path);

  int full = 0;
  // The newer version needs 296 + 58 × 15000 = 870296 bytes, more than the 500000 allowed, so the
  // save fails with -3.
  testsupport::WithFileSizeLimit(500000, [&] { full = SRecordData_SaveToFile(newer.get(), path); });
  EXPECT_EQ(full, -3);
  EXPECT_TRUE(ReadBytes(path) == oldBytes);
  // No temporary file may be left beside the recording.
  EXPECT_EQ(testsupport::NamesIn(dir.path()), std::vector<std::string>{"dev1_150814_103045.str"});

  const SRecordData* versions[] = {older.get(), newer.get()};
  // Saves alternate between the two versions; each check requires one whole version on disk, never
  // a mix or a cut.
  testsupport::KillDuringSaves(
      100, 4000, [&](int k) { SRecordData_SaveToFile(versions[k % 2], path); },
      [&](int round) {
        const Bytes now = ReadBytes(path);
        ASSERT_TRUE(now == oldBytes || now == newBytes) << "round " << round << ": " << now.size() << " bytes";
      });
  Store loaded(SRecordData_New());
  EXPECT_GT(SRecordData_LoadFromFile(loaded.get(), path), 0);
}

// A recording saved as new never replaces a file already under its name:
// it lands under the first name free and says which; refusals are those of
// a plain save.
TEST(RecordStoreFile, NewRecordingKeepsTheFileAlreadyThere) {
  TempDir dir;
  const Bytes other = {'o', 't', 'h', 'e', 'r'};
  WriteBytes(dir.file("dev1.str"), other);
  // names yields dev1_1.str to dev1_3.str and nothing past 3; namesFromOwn puts dev1.str first,
  // and that file is already taken.
  auto names = [&](int k) { return k > 3 ? std::string() : dir.file("dev1_" + std::to_string(k) + ".str"); };
  auto namesFromOwn = [&](int k) { return k == 1 ? dir.file("dev1.str") : names(k); };
  Store s = SampleStore(3);
  std::string saved;
  EXPECT_EQ(SRecordData_SaveToNewFile(s.get(), namesFromOwn, saved), 296 + 3 * 58);
  // dev1.str exists, so the save moves on to dev1_2.str.
  EXPECT_EQ(saved, dir.file("dev1_2.str"));
  EXPECT_TRUE(ReadBytes(dir.file("dev1.str")) == other);
  EXPECT_TRUE(ReadBytes(saved) == SavedBytes(dir, 3));

  Store empty(SRecordData_New());
  EXPECT_EQ(SRecordData_SaveToNewFile(empty.get(), namesFromOwn, saved), -1);
  int full = 0;
  // The 470-byte recording cannot fit within 100 bytes.
  testsupport::WithFileSizeLimit(100, [&] { full = SRecordData_SaveToNewFile(s.get(), namesFromOwn, saved); });
  EXPECT_EQ(full, -3);
  // dev1_2.str is taken and the failed save left no dev1_3.str, so this save lands there.
  EXPECT_EQ(SRecordData_SaveToNewFile(s.get(), namesFromOwn, saved), 296 + 3 * 58);
  EXPECT_EQ(saved, dir.file("dev1_3.str"));
  EXPECT_EQ(SRecordData_SaveToNewFile(s.get(), namesFromOwn, saved), -3);  // no name left
  EXPECT_EQ(testsupport::NamesIn(dir.path()),
            (std::vector<std::string>{"dev1.str", "dev1_2.str", "dev1_3.str", "saved.str"}));
}

TEST(RecordStoreFile, LoadRestoresWhatWasSaved) {
  TempDir dir;
  Store saved = SampleStore(5);
  const std::string path = dir.file("a.str");
  ASSERT_EQ(296 + 58 * 5, SRecordData_SaveToFile(saved.get(), path));

  Store s(SRecordData_New());
  s->m_StartTime = 45000;  // of the trace the load replaces
  // The load counts only the 40-byte header and the records: 40 + 58 × 5 = 330.
  EXPECT_EQ(40 + 58 * 5, SRecordData_LoadFromFile(s.get(), path));
  EXPECT_EQ(0, s->m_StartTime);  // the file keeps no times
  EXPECT_EQ(4, s->m_LastIndex);
  EXPECT_EQ(5u, s->m_Count);
  // The capacity shrinks to the number of records loaded.
  EXPECT_EQ(5u, s->m_Capacity);
  EXPECT_EQ(3u, s->m_StepSeconds);
  EXPECT_EQ(160, s->m_DeviceType);
  EXPECT_EQ(2, s->m_SensorType);
  EXPECT_EQ(0, std::memcmp(saved->m_Records, s->m_Records, 5 * sizeof(SAirData)));

  // A loaded trace is as big as it is full and takes no more samples.
  s->m_Current.m_NewFlag = 1;
  // Count equals capacity, so the store is full.
  EXPECT_EQ(-1, SRecordData_AddCurrentSample(s.get(), -1));

  // Saving the loaded store gives the same bytes again.
  const std::string again = dir.file("b.str");
  ASSERT_EQ(296 + 58 * 5, SRecordData_SaveToFile(s.get(), again));
  EXPECT_EQ(ReadBytes(path), ReadBytes(again));
}

// Files that load although the saver never writes them so.
TEST(RecordStoreFile, LoadToleratedVariants) {
  TempDir dir;
  const Bytes base = SavedBytes(dir, 3);
  ASSERT_EQ(296u + 58 * 3, base.size());

  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    int result;
    int lastIndex;
    uint32_t capacity, step;
  };
  const Case cases[] = {
      {"bytes after the records are ignored", [](Bytes& b) { b.insert(b.end(), 100, 0xEE); }, 40 + 58 * 3, 2, 3, 3},
      {"magic and version are not checked",
       [](Bytes& b) {
         std::memcpy(b.data(), "XXXX", 4);
         PutU32At(b, 4, 9);
       },
       40 + 58 * 3, 2, 3, 3},
      {"count below capacity", [](Bytes& b) { PutU32At(b, 12, 1); }, 40 + 58 * 3, 0, 3, 3},
      {"count above capacity is limited to it", [](Bytes& b) { PutU32At(b, 12, 4); }, 40 + 58 * 3, 2, 3, 3},
      {"count far above capacity", [](Bytes& b) { PutU32At(b, 12, 0xFFFFFFFF); }, 40 + 58 * 3, 2, 3, 3},
      {"no records at all",
       [](Bytes& b) {
         // A file of exactly the 296-byte block with a capacity of 0 loads as an empty trace and
         // returns 40.
         b.resize(296);
         PutU32At(b, 8, 0);
         PutU32At(b, 12, 0);
       },
       40, -1, 0, 3},
      {"a step of 0 becomes 1 (callers divide by it)", [](Bytes& b) { PutU32At(b, 40, 0); }, 40 + 58 * 3, 2, 3, 1},
  };
  for (const Case& c : cases) {
    Bytes b = base;
    c.edit(b);
    const std::string path = dir.file("variant.str");
    WriteBytes(path, b);
    Store s(SRecordData_New());
    EXPECT_EQ(c.result, SRecordData_LoadFromFile(s.get(), path)) << c.what;
    EXPECT_EQ(c.lastIndex, s->m_LastIndex) << c.what;
    EXPECT_EQ(c.capacity, s->m_Capacity) << c.what;
    EXPECT_EQ(c.step, s->m_StepSeconds) << c.what;
    // Every accepted variant must keep m_Count equal to m_LastIndex + 1.
    EXPECT_EQ(static_cast<int64_t>(s->m_Count), int64_t{s->m_LastIndex} + 1) << c.what;
  }
}

// Hostile and truncated files are refused and the trace already held stays
// exactly as it was.
TEST(RecordStoreFile, LoadRefusalsKeepTheOldTrace) {
  TempDir dir;
  const Bytes base = SavedBytes(dir, 3);
  ASSERT_EQ(296u + 58 * 3, base.size());

  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    int result;
  };
  // Under 296 bytes gives -2; records shorter than the capacity asks for give -3.
  const Case cases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }, -2},
      {"header only", [](Bytes& b) { b.resize(40); }, -2},
      {"parameter block cut", [](Bytes& b) { b.resize(295); }, -2},
      {"cut inside the records", [](Bytes& b) { b.resize(b.size() - 1); }, -3},
      {"capacity above the records present", [](Bytes& b) { PutU32At(b, 8, 4); }, -3},
      {"header asks for 249 GB",
       [](Bytes& b) {
         // 4294967295 × 58 bytes is about 249 GB.
         PutU32At(b, 8, 0xFFFFFFFF);
         PutU32At(b, 12, 0xFFFFFFFF);
       },
       -3},
      {"huge capacity, small count", [](Bytes& b) { PutU32At(b, 8, 0x80000000); }, -3},
  };

  Store s = SampleStore(7);
  // A step of 5 differs from the step of 3 in the files, so a partly applied load would show.
  s->m_StepSeconds = 5;
  // The records are copied before the loop so that every refusal can be compared against them.
  std::vector<SAirData> before(s->m_Records, s->m_Records + 7);
  for (const Case& c : cases) {
    Bytes b = base;
    c.edit(b);
    const std::string path = dir.file("bad.str");
    WriteBytes(path, b);
    EXPECT_EQ(c.result, SRecordData_LoadFromFile(s.get(), path)) << c.what;
    EXPECT_EQ(6, s->m_LastIndex) << c.what;
    EXPECT_EQ(7u, s->m_Count) << c.what;
    EXPECT_EQ(186408u, s->m_Capacity) << c.what;
    EXPECT_EQ(5u, s->m_StepSeconds) << c.what;
    EXPECT_EQ(160, s->m_DeviceType) << c.what;
    EXPECT_EQ(0, std::memcmp(before.data(), s->m_Records, 7 * sizeof(SAirData))) << c.what;
  }
  EXPECT_EQ(-1, SRecordData_LoadFromFile(s.get(), dir.file("missing.str")));
  // A folder is refused as a short file (-2), while a missing file gives -1.
  EXPECT_EQ(-2, SRecordData_LoadFromFile(s.get(), dir.path()));  // a folder
  EXPECT_EQ(6, s->m_LastIndex);

  // The store still works after the refusals.
  s->m_Current.m_NewFlag = 1;
  // The store still holds 7 records, so the next sample goes at index 7.
  EXPECT_EQ(7, SRecordData_AddCurrentSample(s.get(), -1));
}

TEST(RecordStoreFile, LoadedStoreWithRoomTakesSamples) {
  TempDir dir;
  Store saved = SampleStore(3);
  const std::string path = dir.file("room.str");
  ASSERT_GT(SRecordData_SaveToFile(saved.get(), path), 0);
  Bytes b = ReadBytes(path);
  // Count 1 with capacity 3 leaves two loaded records beyond the trace.
  PutU32At(b, 12, 1);  // capacity 3, count 1
  WriteBytes(path, b);

  Store s(SRecordData_New());
  ASSERT_EQ(40 + 58 * 3, SRecordData_LoadFromFile(s.get(), path));
  s->m_Current.m_NewFlag = 1;
  s->m_Current.m_Count1um = 77;
  // The sample goes at index 1, right after the single counted record, overwriting the loaded
  // record there.
  EXPECT_EQ(1, SRecordData_AddCurrentSample(s.get(), -1));
  EXPECT_EQ(77, s->m_Records[1].m_Count1um);
  // Record 2 is beyond the trace but was loaded from the file, and it must be zeroed too.
  SRecordData_Clear(s.get());  // zeroes every loaded record, leftovers included
  const SAirData zero{};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, std::memcmp(&zero, &s->m_Records[i], sizeof zero)) << i;
}

}  // namespace

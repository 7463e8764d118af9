#include "algorithms/laser_ad_record.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WB_LASER_BLOCKS 1
#endif

namespace {

#if WB_LASER_BLOCKS

// Blocks of 16 records (64 bytes) give 48 samples, three vectors of 16.
// Each half of a vector (8 samples) is gathered from 16 input bytes at its
// own offset: every 16-bit lane gets a sample's low byte below its record's
// high-bits byte. The two high bits of sample k of a record sit at bits
// 15-14, 13-12 or 11-10 of that lane: masked, then moved down to bits 9-8
// by a high multiply (x * 2^(16-s) keeps x >> s in the upper half), which
// shifts every lane by its own amount at once.
constexpr size_t kBlockRecords = 16;
constexpr size_t kBlockBytes = kBlockRecords * kLaserRecordBytes;
constexpr size_t kBlockSamples = kBlockRecords * kLaserRecordSamples;
constexpr int kHalves = 6;  // 8 samples each
constexpr size_t kPrefetchSamples = 1024;  // 2 KB ahead of the stores

// Where the 16 input bytes of half h start: the pattern repeats every 8
// records (32 bytes, 24 samples, 3 halves).
constexpr size_t HalfOffset(size_t h) { return 32 * (h / 3) + 8 * (h % 3); }

struct BlockTables {
  uint8_t shuffle[kHalves][16];
  uint16_t highMask[kHalves][8];
  uint16_t multiplier[kHalves][8];
};

constexpr BlockTables MakeBlockTables() {
  BlockTables t{};
  for (size_t h = 0; h < kHalves; ++h) {
    for (size_t lane = 0; lane < 8; ++lane) {
      const size_t sample = 8 * h + lane, record = sample / 3, k = sample % 3;
      t.shuffle[h][2 * lane] = static_cast<uint8_t>(4 * record + 1 + k - HalfOffset(h));
      t.shuffle[h][2 * lane + 1] = static_cast<uint8_t>(4 * record - HalfOffset(h));
      t.highMask[h][lane] = static_cast<uint16_t>((0xC0u >> (2 * k)) << 8);
      t.multiplier[h][lane] = static_cast<uint16_t>(1u << (10 + 2 * k));
    }
  }
  return t;
}

constexpr BlockTables kTables = MakeBlockTables();

__attribute__((target("avx2"), always_inline)) inline __m256i Pair(const void* low, const void* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

struct WideTables {
  __m256i shuffle, highMask, multiplier;
};

// One vector of 16 samples: halves 2v and 2v + 1 of the block.
template <int v>
__attribute__((target("avx2"), always_inline)) inline void DecodeVector(const uint8_t* in, const WideTables& t,
                                                                        __m256i lowByte, uint16_t* out) {
  const __m256i bytes = Pair(in + HalfOffset(2 * v), in + HalfOffset(2 * v + 1));
  const __m256i lanes = _mm256_shuffle_epi8(bytes, t.shuffle);
  const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(lanes, t.highMask), t.multiplier);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * v), _mm256_or_si256(_mm256_and_si256(lanes, lowByte), high));
}

__attribute__((target("avx2"))) void DecodeBlocks(const uint8_t* in, size_t blocks, uint16_t* out) {
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  WideTables t[3];
  for (int v = 0; v < 3; ++v) {
    t[v].shuffle = Pair(kTables.shuffle[2 * v], kTables.shuffle[2 * v + 1]);
    t[v].highMask = Pair(kTables.highMask[2 * v], kTables.highMask[2 * v + 1]);
    t[v].multiplier = Pair(kTables.multiplier[2 * v], kTables.multiplier[2 * v + 1]);
  }
  for (size_t b = 0; b < blocks; ++b, in += kBlockBytes, out += kBlockSamples) {
    // The output of a whole recording is far larger than the cache: ask for
    // its lines a little ahead so the stores do not wait for them.
    __builtin_prefetch(out + kPrefetchSamples, 1, 3);
    __builtin_prefetch(out + kPrefetchSamples + 32, 1, 3);
    DecodeVector<0>(in, t[0], lowByte, out);
    DecodeVector<1>(in, t[1], lowByte, out);
    DecodeVector<2>(in, t[2], lowByte, out);
  }
}

bool HasBlockDecoder() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

#endif

}  // namespace

size_t DecodeLaserRecords(const uint8_t* bytes, size_t size, uint16_t* out) {
  const size_t records = size / kLaserRecordBytes;
  size_t done = 0;
#if WB_LASER_BLOCKS
  if (HasBlockDecoder()) {
    const size_t blocks = records / kBlockRecords;
    DecodeBlocks(bytes, blocks, out);
    done = blocks * kBlockRecords;
  }
#endif
  // The records after the last whole block, or all of them on a processor
  // without the wide instructions.
  for (size_t i = done; i < records; ++i) DecodeLaserRecord(bytes + 4 * i, out + 3 * i);
  return records * kLaserRecordSamples;
}

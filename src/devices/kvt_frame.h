// Byte layout of the maker's device frames: the 19-byte long frame used in
// both directions, the 10-byte short frame devices send, and the relay frame.
// Pure constants and byte helpers; no device state.
#pragma once

#include <cstdint>

namespace kvt {

inline constexpr int kLongFrameLen = 19;
inline constexpr int kShortFrameLen = 10;
inline constexpr int kRelayFrameLen = 10;
inline constexpr int kTxBufferLen = 100;  // the device manager's transmit buffer

inline constexpr uint8_t kHead = 0xAA;
inline constexpr uint8_t kTail = 0xAB;
inline constexpr uint8_t kRelayHead = 0xAC;
inline constexpr uint8_t kRelayTail = 0xAD;

// Long frame offsets.
inline constexpr int kCmd = 1;
inline constexpr int kData = 2;          // first of the 15 data (scrambled) bytes
inline constexpr int kDataLen = 15;
inline constexpr int kChecksum = 17;
inline constexpr int kLongTail = 18;
inline constexpr int kSeqAt = 11;        // map write/read: sequence number, LE
inline constexpr int kIdAt = 13;         // map write/read: four id bytes
inline constexpr int kBroadcastAt = 15;  // 0xFF 0xFF = every device

// Short frame offsets.
inline constexpr int kShortTail = 9;

// Command bytes.
enum Cmd : uint8_t {
  kCmdData = 0xA5,
  kCmdInfo = 0xA6,
  kCmdA7 = 0xA7,
  kCmdMapWrite = 0xA8,
  kCmdMapRead = 0xA9,
  kCmdHistory = 0xAC,
  kCmdHistoryPacked = 0xAD,
  kCmdAE = 0xAE,
  kCmdIdState = 0xAF,
  kCmdSettings = 0xB4,
  kCmdVersion = 0xB5,
  kCmdPower = 0xBC,
  kCmdBaseNoise = 0xBE,
  kCmdChcPoints = 0xBF,
  kCmdShortData = 0xC0,
  kCmdParam1 = 0xC2,
  kCmdParam2 = 0xC3,
  kCmdShortSettings = 0xC5,
  kCmdScramble = 0xC6,
  kCmdSignal = 0xCB,
  kCmdShortDataAlt = 0xCF,
};

// Sub-commands of 0xB4 (host) and 0xC5 (short device replies).
enum SubCmd : uint8_t {
  kSubQueryData = 4,
  kSubReportMode = 2,
  kSubSetId = 5,
  kSubWorkState = 6,
  kSubVersion = 7,
  kSubCycle = 8,
};

// Reply codes of SKVTDecode::Decode besides the command bytes.
enum Reply : int {
  kReplyNone = 0,
  kReplyRaw = 164,
  kReplyData = 165,
  kReplyInfo = 166,
  kReplyA7 = 167,
  kReplyMapEcho = 168,
  kReplyMapPoint = 169,
  kReplyHistory = 172,
  kReplyHistoryPacked = 173,
  kReplyIdState = 175,
  kReplySettings = 180,
  kReplyVersion = 181,
  kReplyBaseNoise = 190,
  kReplyChcPoints = 191,
  kReplyParam1 = 194,
  kReplyParam2 = 195,
  kReplyScramble = 0xC6,
  kReplySignal = 203,
  kReplyReportMode = 242,
  kReplyWorkState = 246,
  kReplyCycle = 248,
  kReplyBadScramble = 300,
};

inline uint16_t U16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint16_t U16BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t U32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t U32BE(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void PutU16LE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Sum of bytes [from, to] modulo 256.
inline uint8_t Sum8(const uint8_t* f, int from, int to) {
  unsigned s = 0;
  for (int i = from; i <= to; ++i) s += f[i];
  return static_cast<uint8_t>(s);
}

}  // namespace kvt

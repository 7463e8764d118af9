/*
 * Covers codec construction, the checksum, sequence stamping, id bytes, scrambling and the
 * dispatch of decoding. Each codec holds its own copy of the scramble tables. Decode routes first
 * by device family and then by frame length.
 */
#include "devices/kvt_decode.h"

#include <cstring>
#include <memory>
#include <random>
#include <utility>

SKVTDecode::SKVTDecode() {
  std::memcpy(m_RotTable, kvt::kRotationTable, sizeof m_RotTable);
  std::memcpy(m_KeyTable, kvt::kKeyTable, sizeof m_KeyTable);
  // The engine is held by a shared_ptr, so copies of the lambda, and of the codec, draw from one
  // engine.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  random_ = [engine] { return static_cast<uint32_t>((*engine)()); };
}

void SKVTDecode::SetRandomSource(RandomSource source) {
  // An empty function is ignored, so random_ is never left empty.
  if (source) random_ = std::move(source);
}

void SKVTDecode::SetChecksum(uint8_t* frame) { frame[kvt::kChecksum] = kvt::Sum8(frame, 2, 16); }

bool SKVTDecode::VerifyChecksum(const uint8_t* frame) { return frame[kvt::kChecksum] == kvt::Sum8(frame, 2, 16); }

void SKVTDecode::PutSequence(uint8_t* at, KVTDeviceInfo& dev) {
  // Only the low 16 bits go on the wire: m_DataNo 65537 writes 01 00.
  const uint16_t seq = static_cast<uint16_t>(m_DataNo);
  kvt::PutU16LE(at, seq);
  ++m_DataNo;
  dev.AddPendingSequence(seq);
}

bool SKVTDecode::PutIdBytes(uint8_t* at, const KVTDeviceInfo& dev) {
  const std::vector<uint8_t> id = dev.GetDeviceIdText();
  if (id.empty()) return false;
  for (size_t i = 0; i < id.size() && i < 4; ++i) at[i] = id[i];
  return true;
}

void SKVTDecode::Scramble(uint8_t* frame, uint8_t key) const {
  kvt::ScrambleBytes(frame + kvt::kData, key, m_RotTable, m_KeyTable);
}

void SKVTDecode::Descramble(uint8_t* frame, uint8_t key) const {
  kvt::DescrambleBytes(frame + kvt::kData, key, m_RotTable, m_KeyTable);
}

int SKVTDecode::Decode(uint8_t* frame, int length, KVTDeviceInfo& dev) {
  if (frame == nullptr || length < 1) return 0;
  if (dev.m_Family >= 256) return DecodeThirdParty(frame, length, dev);
  if (length == kvt::kLongFrameLen) return Decode19(frame, length, dev);
  if (length == kvt::kShortFrameLen) return Decode10(frame, length, dev);
  return -length;
}

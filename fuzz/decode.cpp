// Arbitrary frames, lengths, device states and batch steps into the reply
// decoder; builders in between register sequence numbers so echoes and
// reads can match.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/kvt_decode.h"
#include "fuzz_input.h"
#include "platform/hooks.h"

namespace {

const uint16_t kModels[] = {0, 1, 30, 60, 120, 126, 128, 140, 160, 2181, 2182, 2183, 2184, 2185, 2186, 2187, 2188, 2189, 2190, 2191};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in{data, size};
  // One codec for the run, put back to its first state for every input:
  // building one seeds a random engine from the system, too slow per input.
  static const SKVTDecode pristine;
  static SKVTDecode codec;
  codec = pristine;
  uint32_t seed = 1;
  codec.SetRandomSource([&seed] { return seed = seed * 1103515245u + 12345u; });
  codec.m_DataNo = static_cast<uint32_t>(in.byte()) << 8;
  KVTDeviceInfo dev;
  const uint8_t flags = in.byte();
  if (flags & 1) dev.Reset();  // otherwise a record that holds no maps
  dev.SetModelCode(kModels[in.byte() % std::size(kModels)]);
  if (flags & 2) dev.m_Family = 256;
  dev.m_ScrambleState = (flags & 4) ? 255 : (flags & 8) ? 0 : 128;
  dev.m_ScrambleKey = in.byte();
  dev.m_SubType = in.byte() & 3;
  dev.m_IdKnown = (flags >> 4) & 1;
  if (flags & 32) dev.SetFirmwareDate(15, 8, 6);
  if (flags & 64) {
    const uint8_t id[4] = {in.byte(), in.byte(), in.byte(), in.byte()};
    dev.SetDeviceId(id, 2 + (flags >> 7) * 2);
  }

  uint8_t tx[kvt::kTxBufferLen];
  std::vector<uint8_t> frame;
  while (in.n > 0) {
    const uint8_t op = in.byte();
    codec.SetStepReplies({.stepRunning = (op & 7) != 0, .writingMaps = (op & 7) == 2});
    if (op & 8) {
      const int type = in.byte();
      const int point = static_cast<int8_t>(in.byte());
      if (op & 16)
        codec.BuildMapWrite(type, point, dev, tx);
      else
        codec.BuildMapRead(type, point, tx, dev);
      continue;
    }
    const size_t want = in.byte();
    const size_t len = want < in.n ? want : in.n;
    frame.assign(in.p, in.p + len);
    in.p += len;
    in.n -= len;
    // Some frames are sent scrambled, with a correct checksum.
    if ((op & 16) && len == kvt::kLongFrameLen) {
      codec.Scramble(frame.data(), dev.m_ScrambleKey);
      SKVTDecode::SetChecksum(frame.data());
    }
    const int length = (op & 32) ? -static_cast<int>(len) : static_cast<int>(len);
    codec.Decode(frame.data(), length, dev);
  }
  platform::ClearMessages();
  return 0;
}

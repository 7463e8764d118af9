// Bytes arriving at the ZigBee coordinator's serial port in pieces of any
// size, taken by the coordinator's own receive path (the port appends and
// cuts, the node buffers cut device frames) through the manager's poll and
// the bare receive in any order. Every device frame handed out is whole and
// belongs to a listed node, every byte delivered is read, and once the line
// falls silent nothing is left that a poll could still cut. The port is a
// real one opened on a serial line in memory, so each piece arrives at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "devices/zigbee_com.h"
#include "fuzz_input.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/profile_file.h"
#include "platform/serial_memory_line.h"

namespace {

constexpr int kPort = 12;
constexpr int kMaxPieces = 64;
constexpr int kMaxDrain = 1 << 14;  // far above what 4 KiB of input can need

// The coordinator's port number stands for a line in memory.
platform::SerialMemoryLine& Line() {
  static platform::SerialMemoryLine line("memory:zigbee-coordinator");
  static const bool mapped = [] {
    char dir[] = "/tmp/wbfuzz-zigbee-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    platform::SetProgramDir(dir);
    if (!platform::WriteProfileString(platform::ProgramPath("DravoCalibrate.ini"), "ComPorts",
                                      "COM" + std::to_string(kPort), line.Path()))
      std::abort();
    QuietMessages();
    platform::hooks().sleepMs = [](unsigned) {};
    return true;
  }();
  (void)mapped;
  return line;
}

void CheckFrame(SZigbeeCom& zb, int r, int devNo, const uint8_t* frame) {
  if (r != 19 && r != 0 && r != -1) std::abort();
  if (r == 19 && (frame[0] != 0xAA || frame[18] != 0xAB || zb.FindDeviceById(devNo) == nullptr)) std::abort();
  if (zb.m_Port.RxFill() > LPSTDCom::kRxCapacity) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SerialMemoryLine& line = Line();
  // A coordinator of its own for every input (node table and node buffers
  // start empty), on the one port of the run: looking the port's path up
  // costs more than an input's work, and a coordinator opened on the port it
  // already holds keeps it.
  static LPSTDCom port;
  int counter = 0;
  auto zb = std::make_unique<SZigbeeCom>();
  zb->SetDeviceCounter(&counter);
  zb->m_Port = std::move(port);
  if (!zb->Open(kPort)) std::abort();
  zb->m_Port.ClearRxBuffer();
  const uint32_t bytesBefore = zb->m_Port.m_Info.m_RxBytes;

  uint8_t frame[zigbee::kMaxFrame];
  size_t delivered = 0;
  size_t pos = 0;
  for (int pieces = 0; pos < size && pieces < kMaxPieces; ++pieces) {
    // A piece's first byte: its length (low six bits + 1) and how many
    // polls follow it (top two bits), the bare receive on odd counts.
    const uint8_t head = data[pos++];
    size_t n = size_t(head % 64) + 1;
    if (n > size - pos) n = size - pos;
    line.Put(data + pos, n);
    delivered += n;
    pos += n;
    const int polls = head >> 6;
    for (int k = 0; k < polls; ++k) {
      int devNo = -1;
      const int r = (polls & 1) ? zb->ReceiveFrame(devNo, frame) : zb->PollFrame(devNo, frame);
      CheckFrame(*zb, r, devNo, frame);
    }
  }

  // The line is silent now: poll until a poll neither hands out nor cuts.
  for (int i = 0;; ++i) {
    if (i > kMaxDrain) std::abort();
    const uint32_t held = zb->m_Port.RxFill();
    const int queued = line.Queued();
    int devNo = -1;
    const int r = zb->PollFrame(devNo, frame);
    CheckFrame(*zb, r, devNo, frame);
    if (r == 0 && queued == 0 && zb->m_Port.RxFill() == held) break;
  }
  if (zb->m_Port.m_Info.m_RxBytes - bytesBefore != delivered) std::abort();
  // What stays is at most the start of one frame (or too few bytes to cut).
  if (zb->m_Port.RxFill() >= uint32_t(zigbee::kMaxFrame)) std::abort();
  for (int i = 0; i < zb->GetDeviceCount(); ++i)
    if (zb->GetDevice(i)->Fill() > SZigbeeDevice::kMaxHeld) std::abort();
  port = std::move(zb->m_Port);
  platform::ClearMessages();
  return 0;
}

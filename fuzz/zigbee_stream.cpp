// Bytes arriving at the ZigBee coordinator's serial port in pieces of any
// size, taken by the coordinator's own receive path (the port appends and
// cuts, the node buffers cut device frames) through the manager's poll and
// the bare receive in any order. The port is a real one opened on a serial
// line in memory, so each piece arrives at once.
//
// The input's first byte chooses what arrives. Even: the rest of the input
// as it is; every device frame handed out is whole and belongs to a listed
// node. Odd: a line of coordinator frames to a few nodes with noise between
// and inside them, built from the input (zigbee_line.h); then exactly the
// device frames that no noise touched are handed out, each once, in order,
// for its node. Either way every byte delivered is read, and once the line
// falls silent nothing is left that a poll could still cut.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devices/zigbee_com.h"
#include "fuzz_input.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/profile_file.h"
#include "platform/serial_memory_line.h"
#include "zigbee_line.h"

namespace {

constexpr int kPort = 12;
constexpr int kMaxPieces = 64;
constexpr int kMaxDrain = 1 << 14;  // far above what 4 KiB of input can need

// The coordinator's port number stands for a line in memory.
platform::SerialMemoryLine& MemoryLine() {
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

using zigbee_line::kNodes;
using zigbee_line::NoisyLine;

class Checker {
 public:
  Checker(SZigbeeCom& zb, const NoisyLine* line) : zb_(zb), line_(line) {}

  void Frame(int r, int devNo, const uint8_t* frame) {
    if (r != 19 && r != 0 && r != -1) std::abort();
    if (zb_.m_Port.RxFill() > LPSTDCom::kRxCapacity) std::abort();
    if (r == 0) return;
    const KVTDeviceInfo* dev = zb_.FindDeviceById(devNo);
    if (!line_) {
      if (r == 19 && (frame[0] != 0xAA || frame[18] != 0xAB || dev == nullptr)) std::abort();
      return;
    }
    // Whole frames only: no node buffer may overflow.
    if (r != 19 || dev == nullptr) std::abort();
    const int node = NodeOf(dev->m_ZigbeeAddr);
    const auto& want = line_->want[node];
    if (next_[node] >= want.size()) std::abort();
    if (std::memcmp(frame, want[next_[node]].data(), want[next_[node]].size()) != 0) std::abort();
    ++next_[node];
  }

  // Once the line is drained: the frames and nodes of one of the ways the
  // cutting may end.
  void Drained() const {
    if (!line_) return;
    for (const zigbee_line::Outcome& o : line_->outcomes) {
      bool same = zb_.GetDeviceCount() == o.nodesHeard;
      for (int k = 0; k < kNodes && same; ++k) same = next_[k] == o.frames[k];
      if (same) return;
    }
    std::abort();
  }

 private:
  static int NodeOf(uint16_t address) {
    for (int k = 0; k < kNodes; ++k)
      if (zigbee_line::kAddresses[k] == address) return k;
    std::abort();
  }

  SZigbeeCom& zb_;
  const NoisyLine* line_;
  size_t next_[kNodes] = {};
};

// One poll of the coordinator: the manager's, or the bare receive.
void Poll(SZigbeeCom& zb, Checker& check, bool receive) {
  uint8_t frame[zigbee::kMaxFrame];
  int devNo = -1;
  const int r = receive ? zb.ReceiveFrame(devNo, frame) : zb.PollFrame(devNo, frame);
  check.Frame(r, devNo, frame);
}

// A piece's head byte: its length (low six bits + 1) and how many polls
// follow it (top two bits), the bare receive on odd counts.
size_t PieceLength(uint8_t head) { return size_t(head % 64) + 1; }
int PiecePolls(uint8_t head) { return head >> 6; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SerialMemoryLine& memLine = MemoryLine();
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

  ByteReader in{data, size};
  const bool built = (in.byte() & 1) != 0;
  static zigbee_line::LineBuilder builder;
  const NoisyLine* line = built ? &builder.Build(in) : nullptr;
  Checker check(*zb, line);

  size_t delivered = 0;
  if (!built) {
    // Each piece: its head byte, then its bytes.
    for (int pieces = 0; in.n > 0 && pieces < kMaxPieces; ++pieces) {
      const uint8_t head = in.byte();
      const size_t n = std::min(PieceLength(head), in.n);
      memLine.Put(in.p, n);
      in.p += n;
      in.n -= n;
      delivered += n;
      for (int k = 0; k < PiecePolls(head); ++k) Poll(*zb, check, PiecePolls(head) & 1);
    }
  } else {
    // The rest of the input cuts the line into pieces; what it leaves
    // arrives at once.
    const std::vector<uint8_t>& bytes = line->bytes;
    for (int pieces = 0; delivered < bytes.size(); ++pieces) {
      const bool cut = in.n > 0 && pieces < kMaxPieces;
      const uint8_t head = cut ? in.byte() : 0;
      size_t n = bytes.size() - delivered;
      if (cut) n = std::min(PieceLength(head), n);
      memLine.Put(bytes.data() + delivered, n);
      delivered += n;
      for (int k = 0; k < PiecePolls(head); ++k) Poll(*zb, check, PiecePolls(head) & 1);
    }
  }

  // The line is silent now: poll until a poll neither hands out nor cuts.
  for (int i = 0;; ++i) {
    if (i > kMaxDrain) std::abort();
    const uint32_t held = zb->m_Port.RxFill();
    const int queued = memLine.Queued();
    uint8_t frame[zigbee::kMaxFrame];
    int devNo = -1;
    const int r = zb->PollFrame(devNo, frame);
    check.Frame(r, devNo, frame);
    if (r == 0 && queued == 0 && zb->m_Port.RxFill() == held) break;
  }
  check.Drained();
  if (zb->m_Port.m_Info.m_RxBytes - bytesBefore != delivered) std::abort();
  // What stays is at most the start of one frame (or too few bytes to cut).
  if (zb->m_Port.RxFill() >= uint32_t(zigbee::kMaxFrame)) std::abort();
  for (int i = 0; i < zb->GetDeviceCount(); ++i)
    if (zb->GetDevice(i)->Fill() > SZigbeeDevice::kMaxHeld) std::abort();
  port = std::move(zb->m_Port);
  platform::ClearMessages();
  return 0;
}

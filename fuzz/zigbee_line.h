// A ZigBee coordinator's line built from a fuzz input: coordinator frames to
// a few nodes with a noisy radio link's noise between and inside them, and
// what the coordinator must make of it.
//
// Noise on the line: runs of bytes without 0x7E or 0xAA, coordinator frames
// with a wrong end byte (a start byte, a claimed length and a few junk
// bytes, so the frames after it mostly begin inside the length it claims),
// and routed frames spoiled by junk put inside them (their device bytes
// never reach the node). Noise in a node's bytes: the same junk runs,
// device frames with a wrong tail byte (a head byte and up to 18 junk
// bytes, so a frame after it mostly begins inside its 19 bytes), and device
// frames with junk inside.
//
// What must come out: a device frame is untouched when no noise lies inside
// it and each coordinator frame that carried a part of it is whole and cut.
// The untouched frames come out for their node, in order, once each, and
// nothing else does. That holds for a correct cutter only if no noise is
// taken for a frame, so once the line stands the noise is adjusted where the
// cutting rule would take it for one by chance: a noise start byte whose
// claimed end byte is 0xCE, or lies past the line (it would wait for ever),
// claims less; a noise head byte whose tail place holds 0xAB becomes junk.
// Neither moves a byte.
//
// Which coordinator frames are cut: the port searches only while at least
// 19 bytes are held from where its search stands. A frame that begins 19
// bytes or more before the line's end is cut. One with fewer than 19 bytes
// from the search's last stop (the end of the frame before, or a start byte
// it rejected) to the line's end is not. In between it depends on whether
// junk before the frame was dropped while the frame was still arriving, so
// either is right; the frames cut are always the first few.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "devices/zigbee_frame.h"
#include "fuzz_input.h"

namespace zigbee_line {

using DeviceFrame = std::array<uint8_t, zigbee::kDeviceFrameSize>;

constexpr uint8_t kHead = 0xAA;
constexpr uint8_t kTail = 0xAB;
constexpr int kFrameSize = zigbee::kDeviceFrameSize;
// Three addresses are made of the frames' own start, end, head and tail
// bytes, which must never be taken for them.
constexpr uint16_t kAddresses[] = {0x7E7E, 0xCEAA, 0x00AB, 0x1234};
constexpr int kNodes = int(std::size(kAddresses));
constexpr int kMaxItems = 40;

// The per-byte bookkeeping of a line is left out of the coverage the
// fuzzer steers by: tracing its every comparison would cost more than the
// coordinator's own work, and what it finds is no new behaviour.
#define ZIGBEE_LINE_UNTRACED __attribute__((no_sanitize("coverage")))

// A noise byte: anything but a start or head byte.
inline uint8_t Junk(uint8_t b) {
  return (b == zigbee::kFrameStart || b == kHead) ? uint8_t(b ^ 1) : b;
}

// One way the cutting may end: how many of each node's untouched frames
// come out, and how many nodes are heard.
struct Outcome {
  size_t frames[kNodes] = {};
  int nodesHeard = 0;
};

struct NoisyLine {
  std::vector<uint8_t> bytes;
  std::vector<DeviceFrame> want[kNodes];  // each node's untouched frames, in order
  std::vector<Outcome> outcomes;          // every one the line allows
};

// Builds lines; the storage is kept from one line to the next, so a
// line costs no allocation once the first few inputs are through.
class LineBuilder {
 public:
  // The input: a count of items, then per item a control byte (its kind in
  // bits 2-4, a routed frame's node in bits 0-1) and what the kind needs.
  // The line stays valid until the next Build.
  const NoisyLine& Build(ByteReader& in) {
    in_ = &in;
    clear();
    const int count = 1 + in_->byte() % kMaxItems;
    for (int i = 0; i < count; ++i) addItem();
    claimLess();
    const size_t cut = settle();
    for (int k = 0; k < kNodes; ++k) expect(k, cut);
    return line_;
  }

 private:
  // A node's bytes as it sends them, noise included.
  struct NodeStream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> frames;  // where its whole device frames begin
    size_t sent = 0;             // bytes put into coordinator frames so far
  };
  // A whole coordinator frame on the line; a routed one carries its node's
  // bytes [from, to).
  struct Whole {
    size_t at = 0, end = 0;
    int node = -1;  // -1: a status frame
    size_t from = 0, to = 0;
  };

  void clear() {
    line_.bytes.clear();
    line_.outcomes.clear();
    for (int k = 0; k < kNodes; ++k) {
      line_.want[k].clear();
      nodes_[k].bytes.clear();
      nodes_[k].frames.clear();
      nodes_[k].sent = 0;
    }
    whole_.clear();
  }

  void addItem() {
    const uint8_t control = in_->byte();
    switch ((control >> 2) & 7) {
      case 7: addStatus(); break;
      case 6: addJunk(line_.bytes, 1 + (control >> 5)); break;
      case 5: addBadFrame(); break;
      case 4: addRouted(control, true); break;
      default: addRouted(control, false);
    }
  }

  ZIGBEE_LINE_UNTRACED
  void addJunk(std::vector<uint8_t>& to, int n) {
    for (int i = 0; i < n; ++i) to.push_back(Junk(in_->byte()));
  }

  void addStatus() {
    std::vector<uint8_t>& b = line_.bytes;
    const size_t at = b.size();
    const int len = 1 + in_->byte() % (zigbee::kMinRoutedLength - 1);
    b.push_back(zigbee::kFrameStart);
    b.push_back(uint8_t(len));
    for (int k = 0; k < len - 1; ++k) b.push_back(in_->byte());
    b.push_back(zigbee::kFrameEnd);
    whole_.push_back({at, b.size(), -1, 0, 0});
  }

  // A start byte, the length it claims and a few junk bytes.
  void addBadFrame() {
    line_.bytes.push_back(zigbee::kFrameStart);
    line_.bytes.push_back(in_->byte() & 0x7F);
    addJunk(line_.bytes, in_->byte() % 32);
  }

  void addRouted(uint8_t control, bool spoiled) {
    const int node = control & 3;
    NodeStream& s = nodes_[node];
    const size_t n = in_->byte() % (zigbee::kMaxNodeBytes + 1);
    while (s.bytes.size() - s.sent < n) addDeviceItem(s);
    std::vector<uint8_t>& b = line_.bytes;
    const size_t at = b.size();
    b.push_back(zigbee::kFrameStart);
    b.push_back(uint8_t(zigbee::kMinRoutedLength + n));
    b.push_back(uint8_t(kAddresses[node] & 0xFF));
    b.push_back(uint8_t(kAddresses[node] >> 8));
    b.push_back(control);  // the node number
    const auto from = s.bytes.begin() + std::ptrdiff_t(s.sent);
    b.insert(b.end(), from, from + std::ptrdiff_t(n));
    b.push_back(zigbee::kFrameEnd);
    if (spoiled) {
      // Junk anywhere between the start byte and the end byte.
      const size_t junkAt = at + 1 + in_->byte() % (b.size() - at - 1);
      const int count = 1 + ((control >> 5) & 3);
      b.insert(b.begin() + std::ptrdiff_t(junkAt), size_t(count), 0);
      for (int i = 0; i < count; ++i) b[junkAt + size_t(i)] = Junk(in_->byte());
    } else {
      whole_.push_back({at, b.size(), node, s.sent, s.sent + n});
    }
    s.sent += n;
  }

  // One item of a node's bytes, by its control byte's top three bits.
  void addDeviceItem(NodeStream& s) {
    const uint8_t control = in_->byte();
    switch (control >> 5) {
      case 4:  // junk between device frames
        addJunk(s.bytes, 1 + control % 16);
        break;
      case 5:  // a wrong tail byte: a head byte and 0 to 18 junk bytes
        s.bytes.push_back(kHead);
        addJunk(s.bytes, control % kFrameSize);
        break;
      case 6: {  // junk inside a frame, after its head byte
        const DeviceFrame f = newFrame();
        const size_t at = 1 + in_->byte() % (kFrameSize - 1);
        s.bytes.insert(s.bytes.end(), f.begin(), f.begin() + std::ptrdiff_t(at));
        addJunk(s.bytes, 1 + (control & 3));
        s.bytes.insert(s.bytes.end(), f.begin() + std::ptrdiff_t(at), f.end());
        break;
      }
      default: {
        const DeviceFrame f = newFrame();
        s.frames.push_back(s.bytes.size());
        s.bytes.insert(s.bytes.end(), f.begin(), f.end());
      }
    }
  }

  DeviceFrame newFrame() {
    DeviceFrame f{};
    f[0] = kHead;
    in_->fill(f.data() + 1, f.size() - 2);
    f[f.size() - 1] = kTail;
    return f;
  }

  // Every start byte outside the whole frames is noise and must be
  // rejected: one whose claimed end byte is 0xCE, or lies past the line,
  // claims less (length 0 at worst: its end byte is then the length byte
  // itself). A length byte changed stays at most 100, never a start or end
  // byte.
  ZIGBEE_LINE_UNTRACED
  void claimLess() {
    std::vector<uint8_t>& b = line_.bytes;
    const size_t end = b.size();
    size_t next = 0;  // the next whole frame
    for (size_t p = 0; p + 1 < end; ++p) {
      if (next < whole_.size() && p == whole_[next].at) {
        p = whole_[next++].end - 1;
        continue;
      }
      if (b[p] != zigbee::kFrameStart || b[p + 1] > zigbee::kMaxLength) continue;
      size_t len = std::min<size_t>(b[p + 1], end - p - 2);
      while (b[p + len + 1] == zigbee::kFrameEnd) --len;
      b[p + 1] = uint8_t(len);
    }
  }

  // Counts the whole frames that are cut for sure (returned) and those
  // that may be (`mayCut_`); either way they are the first ones.
  ZIGBEE_LINE_UNTRACED
  size_t settle() {
    const std::vector<uint8_t>& b = line_.bytes;
    const size_t end = b.size();
    const size_t minHeld = zigbee::kMinHeldToCut;
    size_t stop = 0, p = 0, sure = 0;
    mayCut_ = 0;
    for (const Whole& w : whole_) {
      for (; p < w.at; ++p)
        if (b[p] == zigbee::kFrameStart) stop = p + 1;
      if (end - stop < minHeld) break;
      if (end - w.at >= minHeld) ++sure;
      ++mayCut_;
      stop = p = w.end;
    }
    return sure;
  }

  // Node k's part: the bytes that reach it when every frame that may be
  // cut is, its noise head bytes that would pass for a frame made junk,
  // its untouched frames, and how many of them each outcome gives.
  ZIGBEE_LINE_UNTRACED
  void expect(int k, size_t sure) {
    std::vector<uint8_t>& b = line_.bytes;
    const NodeStream& s = nodes_[k];
    // Where each byte that reaches the node stands on the line, and the
    // whole frame that carries it.
    at_.assign(s.bytes.size(), SIZE_MAX);
    carrier_.assign(s.bytes.size(), 0);
    arrived_.clear();              // the node's bytes in the order they arrive
    size_t firstHeard = SIZE_MAX;  // the first whole frame from the node
    for (size_t i = 0; i < mayCut_; ++i) {
      const Whole& w = whole_[i];
      if (w.node != k) continue;
      firstHeard = std::min(firstHeard, i);
      for (size_t j = w.from; j < w.to; ++j) {
        at_[j] = w.at + zigbee::kHeaderSize + (j - w.from);
        carrier_[j] = i;
        arrived_.push_back(j);
      }
    }

    untouched_.clear();  // where they begin in the node's bytes
    for (size_t f : s.frames) {
      bool whole = true;
      for (size_t j = f; j < f + kFrameSize && whole; ++j) whole = at_[j] != SIZE_MAX;
      if (whole) untouched_.push_back(f);
    }
    size_t u = 0;
    for (size_t i = 0; i < arrived_.size(); ++i) {
      const size_t j = arrived_[i];
      if (u < untouched_.size() && j == untouched_[u]) {
        i += kFrameSize - 1;
        ++u;
        continue;
      }
      if (b[at_[j]] == kHead && i + kFrameSize - 1 < arrived_.size() &&
          b[at_[arrived_[i + kFrameSize - 1]]] == kTail)
        b[at_[j]] = 0x00;  // junk: neither a start, head, tail nor end byte
    }
    for (size_t f : untouched_) {
      DeviceFrame d;  // its bytes may stand in two coordinator frames
      for (int i = 0; i < kFrameSize; ++i) d[size_t(i)] = b[at_[f + size_t(i)]];
      line_.want[k].push_back(d);
    }

    // An untouched frame comes out once the frame carrying its last byte is
    // cut; the frames cut are the first `cut` whole ones.
    line_.outcomes.resize(mayCut_ - sure + 1);
    for (size_t cut = sure; cut <= mayCut_; ++cut) {
      Outcome& o = line_.outcomes[cut - sure];
      for (size_t f : untouched_) o.frames[k] += carrier_[f + kFrameSize - 1] < cut ? 1 : 0;
      if (firstHeard < cut) ++o.nodesHeard;
    }
  }

  ByteReader* in_ = nullptr;
  NoisyLine line_;
  NodeStream nodes_[kNodes];
  std::vector<Whole> whole_;
  size_t mayCut_ = 0;
  // expect()'s scratch, by byte of the node's stream.
  std::vector<size_t> at_, carrier_, arrived_, untouched_;
};

}  // namespace zigbee_line

/*
 * Simulates the sensor side of the wire protocol with its own framing. poll() reads the link into
 * pending_, resyncs on the 0xAA head, and checks tail and checksum. It descrambles a good frame,
 * records it, and sends whatever the behaviour, the onCommand hook or answer() yields. answer()
 * builds replies from the identity fields, maps and th. finish() frames each reply, scrambling it
 * before the checksum. The scrambling flag is shared by reading and replying, and only 0xC6
 * changes it.
 */
#include "support/sim_sensor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace testsupport {

namespace {

// Per-position rotation counts and key bytes for payload bytes 2..16, used only by SimScramble and
// SimDescramble.
constexpr uint8_t kRot[15] = {5, 2, 7, 1, 6, 3, 0, 4, 2, 5, 7, 1, 3, 6, 4};
constexpr uint8_t kKey[15] = {0x3A, 0x91, 0xC4, 0x07, 0x5E, 0xB2, 0xD8, 0x16,
                              0x6F, 0xA0, 0xE3, 0x4B, 0x29, 0xC5, 0x7D};

uint8_t RotR(uint8_t b, unsigned n) {
  // Masking keeps the rotation within 0..7, so a count of 9 rotates by 1.
  n &= 7;
  return n ? uint8_t((b >> n) | (b << (8 - n))) : b;
}
uint8_t RotL(uint8_t b, unsigned n) {
  n &= 7;
  return n ? uint8_t((b << n) | (b >> (8 - n))) : b;
}

// Little-endian: 0x1234 is stored as 0x34, 0x12.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

SimLink FdLink(int fd) {
  SimLink l;
  l.read = [fd](uint8_t* p, size_t n) {
    const ssize_t r = ::read(fd, p, n);
    // A read interrupted or without data counts as 0 bytes, so poll() stops draining instead of
    // failing.
    if (r < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    return int(r);
  };
  l.write = [fd](const uint8_t* p, size_t n) {
    size_t done = 0;
    int tries = 0;
    // Up to 1000 stalls of 1 ms each, about one second, before a write gives up and returns false.
    while (done < n && tries < 1000) {
      const ssize_t w = ::write(fd, p + done, n - done);
      if (w > 0) {
        done += size_t(w);
      } else {
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        ++tries;
        usleep(1000);
      }
    }
    return done == n;
  };
  return l;
}

uint8_t SimChecksum(const uint8_t* f) {
  unsigned s = 0;
  // Sum of bytes 2..16 kept to its low byte: bytes summing to 0x1F3 give 0xF3.
  for (int i = 2; i <= 16; ++i) s += f[i];
  return uint8_t(s);
}

void SimSeal(uint8_t* f) {
  f[0] = 0xAA;
  f[18] = 0xAB;
  f[17] = SimChecksum(f);
}

void SimScramble(uint8_t* f, uint8_t key) {
  // kKey[i] + key wraps mod 256. Each byte is rotated right and then XORed.
  for (int i = 0; i < 15; ++i) f[2 + i] = RotR(f[2 + i], kRot[i]) ^ uint8_t(kKey[i] + key);
}

void SimDescramble(uint8_t* f, uint8_t key) {
  // Undoes SimScramble in reverse order: XOR with the same key byte, then rotate left by the same
  // count.
  for (int i = 0; i < 15; ++i) f[2 + i] = RotL(uint8_t(f[2 + i] ^ uint8_t(kKey[i] + key)), kRot[i]);
}

SimSensor::SimSensor(SimLink link) : link_(std::move(link)) {}

std::array<std::pair<uint16_t, uint16_t>, 5>& SimSensor::mapOf(int type) {
  auto it = maps.find(type);
  if (it == maps.end()) {
    std::array<std::pair<uint16_t, uint16_t>, 5> pts{};
    // A type with no map yet gets the points (0,0), (100,100) .. (400,400) on first use.
    for (int i = 0; i < 5; ++i) pts[i] = {uint16_t(i * 100), uint16_t(i * 100)};
    it = maps.emplace(type, pts).first;
  }
  return it->second;
}

void SimSensor::putTh(std::array<uint8_t, 19>& r) const {
  std::copy(th.begin(), th.end(), r.begin() + 4);
  // Byte 5 holds ST, so Wrong raises only that value.
  if (behaviour == Behaviour::Wrong) ++r[5];
}

Bytes SimSensor::finish(std::array<uint8_t, 19> r) {
  r[0] = 0xAA;
  r[18] = 0xAB;
  // Scrambling before the checksum makes the checksum cover the bytes sent, matching poll(), which
  // checks before descrambling.
  if (scrambling && r[1] != 0xA5 && r[1] != 0xC6) SimScramble(r.data(), scrambleKey);
  r[17] = SimChecksum(r.data());
  return Bytes(r.begin(), r.end());
}

Bytes SimSensor::answer(const std::array<uint8_t, 19>& cmd) {
  std::array<uint8_t, 19> r{};
  r[1] = cmd[1];
  const int type = cmd[2];
  const int point = cmd[3];
  const uint16_t wrong = behaviour == Behaviour::Wrong ? 1 : 0;
  switch (cmd[1]) {
    case 0xA6:
      std::copy(hwId.begin(), hwId.end(), r.begin() + 2);
      std::copy(devId.begin(), devId.end(), r.begin() + 8);
      r[12] = modelCode;
      r[15] = family;
      return finish(r);
    case 0xA8: {
      // Points run 0..4. An empty answer sends nothing, because sendRaw treats empty as done.
      if (point > 4) return {};
      r = cmd;
      if (type == 65) {
        putTh(r);
      } else {
        mapOf(type)[point] = {Get16(&cmd[4]), Get16(&cmd[6])};
        // The map keeps the y that was written, but under Wrong the echo shows y + 1. A later read
        // adds 1 again to the stored y.
        Put16(&r[6], uint16_t(Get16(&cmd[6]) + wrong));
      }
      return finish(r);
    }
    case 0xA9: {
      if (point > 4) return {};
      r[2] = cmd[2];
      r[3] = cmd[3];
      if (type == 65) {
        putTh(r);
      } else {
        const auto& pt = mapOf(type)[point];
        Put16(&r[4], pt.first);
        Put16(&r[6], uint16_t(pt.second + wrong));
      }
      r[8] = 5;
      // Bytes 11..16 of the request are copied into the reply unchanged.
      std::copy(cmd.begin() + 11, cmd.begin() + 17, r.begin() + 11);
      return finish(r);
    }
    case 0xB4:
      if (cmd[2] == 7) {
        r[1] = 0xB5;
        std::copy(hwId.begin(), hwId.end(), r.begin() + 2);
        r[8] = hwId7;
        r[9] = firmware[0];
        r[10] = firmware[1];
        r[11] = firmware[2];
        return finish(r);
      }
      // Any other 0xB4 request is echoed back as it came, scrambled while scrambling is on.
      return finish(cmd);
    case 0xC6: {
      // Byte 3 of the request asks for on (non-zero) or off (0). The
      // answer, sent plain, tells the new state with the key in byte 16:
      // in byte 3 as 9 (on) or 8 (off), or as 1 / 0 when the request's
      // byte 2 was 0. Later frames follow the new state.
      const bool on = cmd[3] != 0;
      r[2] = cmd[2];
      r[3] = cmd[2] == 0 ? uint8_t(on ? 1 : 0) : uint8_t(on ? 9 : 8);
      r[16] = scrambleKey;
      Bytes out = finish(r);
      scrambling = on;
      return out;
    }
    default:
      return {};
  }
}

int SimSensor::poll() {
  uint8_t buf[4096];
  for (;;) {
    // A link without a read function reads nothing.
    const int n = link_.read ? link_.read(buf, sizeof buf) : 0;
    if (n <= 0) break;
    pending_.insert(pending_.end(), buf, buf + n);
  }
  int handled = 0;
  for (;;) {
    auto head = std::find(pending_.begin(), pending_.end(), uint8_t(0xAA));
    // Bytes before the next 0xAA are counted as dropped: three junk bytes before a frame add 3.
    dropped_ += size_t(head - pending_.begin());
    pending_.erase(pending_.begin(), head);
    if (pending_.size() < 19) break;
    std::array<uint8_t, 19> cmd;
    std::copy_n(pending_.begin(), 19, cmd.begin());
    // Only the 0xAA is dropped, so a real frame that starts inside the rejected 19 bytes is still
    // found.
    if (cmd[18] != 0xAB || cmd[17] != SimChecksum(cmd.data())) {
      pending_.erase(pending_.begin());
      ++dropped_;
      continue;
    }
    pending_.erase(pending_.begin(), pending_.begin() + 19);
    // 0xC6 always comes plain, so it is never descrambled.
    if (scrambling && cmd[1] != 0xC6) SimDescramble(cmd.data(), scrambleKey);
    commands_.push_back(cmd);
    ++handled;
    // Silent still records the command above. It only withholds the answer.
    if (behaviour == Behaviour::Silent) continue;
    if (onCommand) {
      // A hook's empty vector goes through sendRaw as nothing, which suppresses the answer.
      if (auto replaced = onCommand(cmd)) {
        sendRaw(*replaced);
        continue;
      }
    }
    if (behaviour == Behaviour::Garbage) {
      Bytes junk(7);
      for (auto& b : junk) {
        // Linear congruential bytes. Any 0xAA is turned into 0x55 so no frame head ever appears in
        // the junk.
        garbageSeed_ = garbageSeed_ * 1103515245u + 12345u;
        b = uint8_t(garbageSeed_ >> 16);
        if (b == 0xAA) b = 0x55;
      }
      sendRaw(junk);
      continue;
    }
    sendRaw(answer(cmd));
  }
  return handled;
}

Bytes SimSensor::DataFrame(uint16_t pm25, uint16_t pm10, uint16_t count1um, uint16_t count25um,
                           uint8_t dataType, uint8_t sensorType) {
  // Counts in bytes 3..6, PM2.5 in 7..8, PM10 in 11..12, sensor type in 13. Data frames are never
  // scrambled.
  uint8_t f[19] = {};
  f[1] = 0xA5;
  f[2] = dataType;
  Put16(&f[3], count1um);
  Put16(&f[5], count25um);
  Put16(&f[7], pm25);
  Put16(&f[11], pm10);
  f[13] = sensorType;
  SimSeal(f);
  return Bytes(f, f + 19);
}

bool SimSensor::sendData(uint16_t pm25, uint16_t pm10, uint16_t count1um, uint16_t count25um,
                         uint8_t dataType, uint8_t sensorType) {
  return sendRaw(DataFrame(pm25, pm10, count1um, count25um, dataType, sensorType));
}

bool SimSensor::sendShortData(uint16_t pm25, uint16_t pm10) {
  uint8_t f[10] = {0xAA, 0xC0};
  Put16(&f[2], pm25);
  Put16(&f[4], pm10);
  f[6] = devId[0];
  f[7] = devId[1];
  unsigned s = 0;
  // The short frame's checksum covers bytes 2..7, and its tail is at byte 9.
  for (int i = 2; i <= 7; ++i) s += f[i];
  f[8] = uint8_t(s);
  f[9] = 0xAB;
  return sendRaw(Bytes(f, f + 10));
}

bool SimSensor::sendRaw(const Bytes& bytes) {
  // Empty counts as sent, so suppressed answers do not look like link failures.
  if (bytes.empty()) return true;
  return link_.write && link_.write(bytes.data(), bytes.size());
}

}  // namespace testsupport

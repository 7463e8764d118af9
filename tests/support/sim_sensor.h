// A simulated particulate sensor for transport and device-manager tests.
// It speaks the device wire protocol from its own frame code (it does not
// use the program's codec, so it checks it independently): it answers the
// info query (0xA6) and the version query (0xB4 / 7 -> 0xB5), echoes map
// writes (0xA8) and answers map reads (0xA9) from maps of its own, switches
// payload scrambling on or off on 0xC6 (byte 3 non-zero: on) and answers
// with the new state, and sends 0xA5 data frames and 10-byte 0xC0
// frames when told to. Hooks make it stay silent, send garbage, answer with
// wrong values, or replace any answer.
//
// It runs on whatever link it is given (the master side of a pty, or a UDP
// socket on loopback, see sim_udp_link.h) and does nothing by itself: the test calls poll() to let it
// read its commands and answer them. No threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// How the simulator moves bytes. read: up to n bytes without waiting
// (0 when none, < 0 on error); write: all bytes, true when sent.
struct SimLink {
  std::function<int(uint8_t* p, size_t n)> read;
  std::function<bool(const uint8_t* p, size_t n)> write;
};
// A link over a non-blocking descriptor (e.g. PtyPair::master()).
SimLink FdLink(int fd);

// Frame helpers of the simulator's own.
uint8_t SimChecksum(const uint8_t* frame19);  // sum of bytes 2..16
void SimSeal(uint8_t* frame19);               // head, tail and checksum
void SimScramble(uint8_t* frame19, uint8_t key);
void SimDescramble(uint8_t* frame19, uint8_t key);

class SimSensor {
 public:
  enum class Behaviour {
    Normal,
    Silent,   // reads commands, answers nothing
    Garbage,  // answers every command with bytes that hold no frame
    Wrong,    // answers with changed values (map echo and read: y + 1, type 65: ST + 1)
  };

  explicit SimSensor(SimLink link);

  // Identity the info and version replies carry.
  std::array<uint8_t, 6> hwId{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  uint8_t hwId7 = 0;  // the seventh id byte: only the version reply carries it
  std::array<uint8_t, 4> devId{0x1A, 0x2B, 0x00, 0x00};  // name "1A2B-0000"
  uint8_t modelCode = 220;                                 // info reply byte 12
  uint8_t family = 0;                                      // info reply byte 15
  std::array<uint8_t, 3> firmware{15, 8, 6};

  // Payload scrambling (replies other than 0xA5 and 0xC6 are scrambled and
  // commands other than 0xC6 are expected scrambled while on).
  bool scrambling = false;
  uint8_t scrambleKey = 0x5C;

  Behaviour behaviour = Behaviour::Normal;
  // Called with every good command; a value replaces the normal answer
  // (an empty vector: answer nothing).
  std::function<std::optional<Bytes>(const std::array<uint8_t, 19>& cmd)> onCommand;

  // The simulator's calibration maps: type -> five (x, y) points (not used
  // for type 65, see th).
  std::map<int, std::array<std::pair<uint16_t, uint16_t>, 5>> maps;
  // The temperature and humidity bytes DT, ST, DH, SH (DT and DH signed).
  // A map write or read of type 65 is answered with them in bytes 4..7,
  // whatever the point: the write frame carries fixed bytes, not values a
  // device could take, so a write leaves them as they are.
  std::array<uint8_t, 4> th{0xFE, 100, 3, 98};

  // Reads every byte waiting on the link, answers each complete command and
  // returns how many commands were handled.
  int poll();

  // Sends a 19-byte 0xA5 data frame of the given data type (1-6: counts,
  // PM2.5 and PM10 x10, sensor type).
  bool sendData(uint16_t pm25, uint16_t pm10, uint16_t count1um = 0, uint16_t count25um = 0,
                uint8_t dataType = 1, uint8_t sensorType = 0);
  // Sends a 10-byte 0xC0 data frame (PM2.5, PM10, 2-byte id).
  bool sendShortData(uint16_t pm25, uint16_t pm10);
  bool sendRaw(const Bytes& bytes);

  // The commands received so far (descrambled), oldest first.
  const std::vector<std::array<uint8_t, 19>>& commands() const { return commands_; }
  // Bytes that were thrown away while looking for a frame.
  size_t droppedBytes() const { return dropped_; }

  // The frames the simulator would send for a command (no link involved).
  Bytes answer(const std::array<uint8_t, 19>& cmd);
  static Bytes DataFrame(uint16_t pm25, uint16_t pm10, uint16_t count1um, uint16_t count25um,
                         uint8_t dataType, uint8_t sensorType);

 private:
  Bytes finish(std::array<uint8_t, 19> reply);
  void putTh(std::array<uint8_t, 19>& reply) const;
  std::array<std::pair<uint16_t, uint16_t>, 5>& mapOf(int type);

  SimLink link_;
  Bytes pending_;
  std::vector<std::array<uint8_t, 19>> commands_;
  size_t dropped_ = 0;
  uint32_t garbageSeed_ = 12345;
};

}  // namespace testsupport

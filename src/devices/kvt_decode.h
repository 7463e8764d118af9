// The codec of the maker's device protocol: builds every command frame the
// device manager sends, stamps map commands with a sequence number and the
// device's id bytes, scrambles and descrambles payloads, and decodes replies
// (the maker's 19- and 10-byte frames and other makers' sensor frames) into
// reply codes, writing what a reply says into the device's record.
//
// No I/O, but not stateless: it keeps the command sequence counter, frame
// counters, the gate of replies a running step waits for and a random
// source. Messages raised while decoding are queued (platform::QueueMessage)
// and shown after the acquisition tick.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "devices/kvt_frame.h"
#include "devices/scramble.h"
#include "model/device_info.h"

class SKVTDecode {
 public:
  // Source of the pseudo-random bytes of the scrambling-mode frame.
  using RandomSource = std::function<uint32_t()>;

  SKVTDecode();

  // Replaces the random source (tests make it repeatable).
  void SetRandomSource(RandomSource source);

  // --- frame utilities
  // Byte 17 := sum of bytes 2..16 modulo 256.
  static void SetChecksum(uint8_t* frame);
  static bool VerifyChecksum(const uint8_t* frame);
  // Writes the counter's low 16 bits (LE) at frame+0, advances the counter
  // and registers the number as pending in the device (a full pending list
  // leaves it unregistered; its reply is then rejected).
  void PutSequence(uint8_t* at, KVTDeviceInfo& dev);
  // The first four id bytes of the device at at[0..3] (shorter ids leave
  // zeros). False, nothing written, when the device yields no id bytes.
  static bool PutIdBytes(uint8_t* at, const KVTDeviceInfo& dev);

  // --- builders: each writes into the transmit buffer (kvt::kTxBufferLen
  // bytes) and returns true when it wrote a frame to send. A builder that
  // cannot build returns false, leaves the buffer all zero (no earlier frame
  // can be resent by mistake) and the caller sends nothing.
  bool BuildInfoQuery(uint8_t* buf);
  bool BuildMapWrite(int mapType, int point, KVTDeviceInfo& dev, uint8_t* buf);
  bool BuildMapRead(int mapType, int point, uint8_t* buf, KVTDeviceInfo& dev);
  bool BuildBE(uint8_t* buf, uint8_t param);
  bool BuildPower(uint8_t* buf, uint8_t first, uint8_t second);
  bool BuildScrambleMode(uint8_t* buf, uint8_t first, uint8_t second);
  bool BuildSignalQuery(uint8_t* buf, const KVTDeviceInfo& dev);
  bool BuildFrameFormat(int format, uint8_t* buf, const KVTDeviceInfo& dev, int targetFlag);
  bool BuildQueryData(uint8_t* buf);
  bool BuildReportMode(uint8_t* buf, bool set, uint8_t mode);
  bool BuildSetId(uint8_t* buf, const std::string& idText);
  bool BuildWorkState(uint8_t* buf, bool set, uint8_t state);
  bool BuildQueryVersion(uint8_t* buf);
  bool BuildCycle(uint8_t* buf, bool set, uint8_t minutes);
  // The 5-byte poll of the 2191 sensor; the only builder that does not
  // clear the buffer first.
  bool BuildSensor2191Poll(uint8_t* buf);
  // 10-byte relay frame for modes 0-3; false for any other mode.
  bool BuildRelayFrame(uint8_t* buf, int mode);
  // Commands without a defined layout yet: no frame, false.
  bool BuildHistoryRequest(uint8_t* buf, int kind, int chunk);
  bool BuildChcFrame(uint8_t* buf, int mapType, int point, KVTDeviceInfo& dev);
  bool BuildFollowUp(uint8_t* buf, KVTDeviceInfo& dev);
  bool BuildResetHalf(uint8_t* buf);
  bool BuildCommInterval(uint8_t* buf, int interval);
  bool BuildSensor2191Raw(uint8_t* buf);

  // --- scrambling of bytes 2..16 of a 19-byte frame, in place; the
  // checksum is not touched.
  void Scramble(uint8_t* frame, uint8_t key) const;
  void Descramble(uint8_t* frame, uint8_t key) const;
  static uint8_t RotateBits(uint8_t b, int n) { return kvt::RotateRight(b, n); }

  // --- decoding
  // One received frame of one device -> reply code (kvt::Reply, or the
  // command byte); a length other than 19 or 10 gives its negation (0 for
  // lengths below 1). Frames of other makers' sensors go by model code. A
  // scrambled frame is descrambled in place.
  int Decode(uint8_t* frame, int length, KVTDeviceInfo& dev);
  int Decode19(uint8_t* frame, int length, KVTDeviceInfo& dev);
  int Decode10(const uint8_t* frame, int length, KVTDeviceInfo& dev);
  int DecodeThirdParty(const uint8_t* frame, int length, KVTDeviceInfo& dev);
  // Fills the sample from a 0xA5 payload (frame byte 3 on, n bytes) of the
  // given data type; returns the data type (255 when n is too short).
  int ParseDataFrame(const uint8_t* payload, int n, int dataType, SAirData& sample, uint16_t modelCode);

  // Replies that only a running batch step asks for. The device manager
  // tells the codec with every change of its step; a reply nobody waits
  // for decodes to 0 and changes no device.
  struct StepReplies {
    bool stepRunning = false;  // channel-threshold points (0xBF)
    bool writingMaps = false;  // map-write echoes (0xA8)
  };
  void SetStepReplies(StepReplies r) { m_StepReplies = r; }

  // --- state, in the order of the codec record
  int32_t m_PointCount = 5;     // points of a calibration map
  uint32_t m_DataNo = 0;        // next command sequence number (low 16 bits on the wire)
  int32_t m_ChcStart = 2;       // channel-map parameters
  int32_t m_ChcWidth = 10;
  int32_t m_ChcRatioMax = 1024;
  float m_GainLow = 0.4f;
  float m_GainHigh = 1.2f;
  uint32_t m_Type3Frames = 0;   // 0xA5 frames of data type 3
  uint32_t m_MultiFrames = 0;   // 0xA5 frames of data type 33 or 34
  uint32_t m_ValidFrames = 0;   // 19-byte frames with correct head and tail
  uint32_t m_DataFrames = 0;    // measurement frames decoded
  uint32_t m_ReadCount = 0;     // reads made by the device manager
  uint32_t m_LongFrames = 0;    // 19-byte frames handed in, before any test
  uint8_t m_RotTable[kvt::kScrambleLen];
  uint8_t m_KeyTable[kvt::kScrambleLen];

 private:
  int decodeMapEcho(const uint8_t* f, KVTDeviceInfo& dev);
  int decodeMapRead(const uint8_t* f, KVTDeviceInfo& dev);
  int decodeHistory(const uint8_t* f, KVTDeviceInfo& dev);
  int decodeHistoryPacked(const uint8_t* f, KVTDeviceInfo& dev);
  int decodeBaseNoise(const uint8_t* f, KVTDeviceInfo& dev);
  int decodeChcPoints(const uint8_t* f, KVTDeviceInfo& dev);
  int decodeScramble(const uint8_t* f, KVTDeviceInfo& dev);
  int decodeSignal(const uint8_t* f, KVTDeviceInfo& dev);

  StepReplies m_StepReplies;
  RandomSource random_;
};

// The fan and purifier relay of the test chamber: switches the fan, presses
// the purifier's keys by pulsing relay lines, and runs the automatic that
// steps the chamber's particle level down: the purifier goes off once the
// reference PM2.5 falls below the current level's threshold, the level is
// held for a fixed number of acquisition ticks, then the purifier cleans
// down to the next level.
//
// The relay board sits on a serial port; a network relay can take the fan
// commands through the IP device library instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/serial_com.h"

namespace platform {
class IpDevLib;
}

class SFanCom {
 public:
  static constexpr int kLevels = 5;
  static constexpr int kCmdLen = 8;
  static constexpr int kRelayFrameLen = 10;
  static constexpr int kTicksBeforeOff = 20;   // purifier runs more ticks than this before it may stop
  static constexpr int kTicksPerLevel = 900;   // ticks a level is held
  static constexpr unsigned kKeyPulseMs = 1000;
  static constexpr uint8_t kOff = 1;
  static constexpr uint8_t kOn = 2;

  SFanCom();
  ~SFanCom();
  SFanCom(const SFanCom&) = delete;
  SFanCom& operator=(const SFanCom&) = delete;

  // Remembers the number and opens the relay port (a port that cannot be
  // opened shows the port's message). True.
  bool OpenFanCom(int port);
  // Builds 55 01 01 a b c d sum and writes it; true when it was sent.
  bool SendRelayCmd(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

  // The commands below change the relay's state record whatever happens on
  // the line (nothing reads the board back); the result says whether every
  // frame of the command was sent.
  bool FanOn();
  bool FanOff();
  // Toggles the purifier: presses key line d for one second.
  bool SwitchPurifier();
  // Presses the other key (line c) for one second; the purifier is off.
  bool ClosePurifier();
  // Starts the automatic at level 0. True.
  bool SetFanLevels();
  // Level 0, then SwitchPurifier; its result.
  bool RestartAuto();
  // The five level thresholds. True.
  bool SetPurifierLevels();

  // One step of the automatic with the reference PM2.5 value; the status
  // text. No reference device (-1) counts as below every level.
  std::string AutoControl(float mBDPM25Data);
  std::string GetStateText() const;
  void CopyLog(std::vector<std::string>& target) const { target = m_Log; }

  // Dotted IPv4 text to a network-order address; false for anything else.
  static bool IpToAddr(const std::string& text, uint32_t& address);
  // Sends the fan commands to a network relay at `relayIp` through `lib`
  // (null: back to the serial board). False, nothing changed, for an
  // address that is not IPv4 text.
  bool SetNetworkRelay(platform::IpDevLib* lib, const std::string& relayIp);

  const uint8_t* LastCommand() const { return m_Cmd; }
  float LevelThreshold(int level) const;

  LPSTDCom m_Port;
  std::vector<std::string> m_Log;
  int32_t m_LevelCount = kLevels;
  int32_t m_NetMode = 0;  // 1 = fan commands go to the network relay
  float m_Levels[kLevels] = {};
  int32_t m_FanState = kOff;
  int32_t m_PurifierState = kOff;
  int32_t m_TicksOff = 0;
  int32_t m_TicksOn = 0;
  int32_t m_StateNo = -1;  // -1 = automatic idle, else the current level
  uint8_t m_Cmd[kCmdLen] = {};
  int32_t m_PortNo = 0;

 private:
  bool sendNetwork(int firstMode, int secondMode, int thirdMode);
  bool pressKey(bool lineC);

  platform::IpDevLib* m_NetLib = nullptr;
  std::string m_RelayIp;
};

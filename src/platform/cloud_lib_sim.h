// A simulated cloud data service, in-process: accounts, device groups,
// history series and a queue of real-time packets, reached through the
// same call table as a real service (Library()). Calls other than the
// login give nothing until an account has logged in; packets are handed out
// only while the transfer runs. A packet's device id is the first
// kCloudIdBytes bytes of the device's name.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud_lib.h"

namespace platform {

class CloudSim {
 public:
  void AddAccount(const std::string& user, const std::string& password);
  void SetGroup(const std::string& group, const std::vector<std::string>& names);
  // One history sample of a device's series (time in days).
  void AddSample(const std::string& name, int kind, double time, float value);
  // A real-time frame from a device, pending until fetched.
  void PushPacket(const std::string& name, const uint8_t* frame);

  int PendingPackets() const { return static_cast<int>(m_Packets.size()); }
  bool TransferOn() const { return m_Transfer; }
  bool LoggedIn() const { return m_LoggedIn; }
  int ListCalls() const { return m_ListCalls; }
  // What was sent to a device, message by message.
  std::vector<std::vector<uint8_t>> Sent(const std::string& name) const;

  // The call table bound to this service; it must outlive the table.
  CloudLib Library();

 private:
  int login(const char* user, const char* password);
  int listDevices(const char* group, char* names, int count, int size);
  int history(const char* name, int kind, float* values, double* times, int capacity, double start, double end);
  int fetch(uint8_t* ids, int32_t* values, int32_t* extra, uint8_t* frames, int frameBytes);
  int send(const char* name, const uint8_t* bytes, int count);

  struct Packet {
    uint8_t id[kCloudIdBytes];
    uint8_t frame[kCloudFrameBytes];
  };
  std::map<std::string, std::string> m_Accounts;
  std::map<std::string, std::vector<std::string>> m_Groups;
  std::map<std::pair<std::string, int>, std::vector<std::pair<double, float>>> m_History;
  std::deque<Packet> m_Packets;
  std::map<std::string, std::vector<std::vector<uint8_t>>> m_Sent;
  bool m_LoggedIn = false;
  bool m_Transfer = false;
  int m_ListCalls = 0;
};

}  // namespace platform

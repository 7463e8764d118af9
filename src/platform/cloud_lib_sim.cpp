/*
 * Implements the simulated service: the public Add, Set and Push calls fill the accounts, groups,
 * history and packet queue, and the private calls answer through the table Library() builds around
 * this object. A successful login sets the logged-in flag that every other call checks first, and
 * startTransfer must run before fetch drains the queue oldest first.
 */
#include "platform/cloud_lib_sim.h"

#include <algorithm>
#include <cstring>

namespace platform {

void CloudSim::AddAccount(const std::string& user, const std::string& password) { m_Accounts[user] = password; }

void CloudSim::SetGroup(const std::string& group, const std::vector<std::string>& names) { m_Groups[group] = names; }

void CloudSim::AddSample(const std::string& name, int kind, double time, float value) {
  // Samples keep the order they were added in; history hands them out in that order, not sorted by
  // time.
  m_History[{name, kind}].push_back({time, value});
}

void CloudSim::PushPacket(const std::string& name, const uint8_t* frame) {
  Packet p{};
  // Packet p{} zeroes the id, so a short name is zero-padded; a longer one is cut to its first
  // kCloudIdBytes bytes.
  std::memcpy(p.id, name.data(), std::min<size_t>(name.size(), kCloudIdBytes));
  std::memcpy(p.frame, frame, kCloudFrameBytes);
  m_Packets.push_back(p);
}

std::vector<std::vector<uint8_t>> CloudSim::Sent(const std::string& name) const {
  auto it = m_Sent.find(name);
  return it == m_Sent.end() ? std::vector<std::vector<uint8_t>>{} : it->second;
}

int CloudSim::login(const char* user, const char* password) {
  auto it = m_Accounts.find(user ? user : "");
  // A failed login also clears the flag, so a wrong password after a good one logs the account
  // out.
  m_LoggedIn = it != m_Accounts.end() && it->second == (password ? password : "");
  return m_LoggedIn ? 1 : 0;
}

int CloudSim::listDevices(const char* group, char* names, int count, int size) {
  ++m_ListCalls;
  if (!m_LoggedIn || !names || count <= 0 || size <= 0) return 0;
  auto it = m_Groups.find(group ? group : "");
  if (it == m_Groups.end()) return 0;
  const int n = std::min(count, static_cast<int>(it->second.size()));
  for (int i = 0; i < n; ++i) {
    char* field = names + static_cast<size_t>(i) * static_cast<size_t>(size);
    std::memset(field, 0, static_cast<size_t>(size));
    const std::string& name = it->second[static_cast<size_t>(i)];
    // At most size bytes go into the zeroed field, so a name of size bytes or more has no
    // terminator.
    std::memcpy(field, name.data(), std::min(name.size(), static_cast<size_t>(size)));
  }
  return n;
}

int CloudSim::history(const char* name, int kind, float* values, double* times, int capacity, double start,
                      double end) {
  if (!m_LoggedIn || !values || !times || capacity <= 0) return 0;
  auto it = m_History.find({name ? name : "", kind});
  if (it == m_History.end()) return 0;
  int n = 0;
  for (const auto& [t, v] : it->second) {
    // Stops at capacity even when later samples fall in the window; start and end are both
    // inclusive.
    if (n >= capacity) break;
    if (t < start || t > end) continue;
    times[n] = t;
    values[n] = v;
    ++n;
  }
  return n;
}

int CloudSim::fetch(uint8_t* ids, int32_t* values, int32_t* extra, uint8_t* frames, int frameBytes) {
  if (extra) *extra = 0;
  if (!m_LoggedIn || !m_Transfer || !ids || !frames || frameBytes < kCloudFrameBytes) return 0;
  // Example: frameBytes 50 gives room for 2 packets; the cap of kCloudMaxPackets holds however
  // large the table is.
  const int room = std::min(frameBytes / kCloudFrameBytes, kCloudMaxPackets);
  int n = 0;
  while (n < room && !m_Packets.empty()) {
    const Packet& p = m_Packets.front();
    std::memcpy(ids + static_cast<size_t>(n) * kCloudIdBytes, p.id, kCloudIdBytes);
    std::memcpy(frames + static_cast<size_t>(n) * kCloudFrameBytes, p.frame, kCloudFrameBytes);
    if (values) values[n] = 0;
    m_Packets.pop_front();
    ++n;
  }
  // The further value is the number of packets still pending after this fetch.
  if (extra) *extra = static_cast<int32_t>(m_Packets.size());
  return n;
}

int CloudSim::send(const char* name, const uint8_t* bytes, int count) {
  if (!m_LoggedIn || !name || !bytes || count <= 0) return 0;
  m_Sent[name].emplace_back(bytes, bytes + count);
  return 1;
}

CloudLib CloudSim::Library() {
  CloudLib lib;
  // Each entry calls back into this object, so the table must not be used after it is destroyed.
  lib.login = [this](const char* u, const char* p) { return login(u, p); };
  lib.listDevices = [this](const char* g, char* n, int c, int s) { return listDevices(g, n, c, s); };
  lib.history = [this](const char* n, int k, float* v, double* t, int c, double s, double e) {
    return history(n, k, v, t, c, s, e);
  };
  lib.fetchPackets = [this](uint8_t* i, int32_t* v, int32_t* x, uint8_t* f, int b) { return fetch(i, v, x, f, b); };
  lib.startTransfer = [this] {
    // Only a logged-in service starts the transfer; stopping needs no login.
    if (!m_LoggedIn) return 0;
    m_Transfer = true;
    return 1;
  };
  lib.stopTransfer = [this] {
    m_Transfer = false;
    return 1;
  };
  lib.send = [this](const char* n, const uint8_t* b, int c) { return send(n, b, c); };
  return lib;
}

}  // namespace platform

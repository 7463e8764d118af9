/*
 * Runs the LAN transport. ReadData takes one message from the device library and finds its device,
 * through a cache of the library's place indexes or through the sender's address key. It appends
 * the bytes to that device's receive buffer, and ReadDeviceFrame then cuts frames from it. Unknown
 * senders become devices only when m_AutoAdd is on. WriteData turns a device's key back into an
 * address to send to. The discard count covers the current socket only.
 */
#include "devices/ethernet_com.h"

#include <cstring>

#include "platform/hooks.h"

SEthernet::SEthernet(uint16_t port, uint16_t devicePort) : m_Lib(port, devicePort) {}

// Packs the address's bytes, in memory order, with the first byte lowest. For bytes 192,168,1,25
// the key is 0x1901A8C0, so the last octet lies in the top byte, where PrintDeviceMap reads it.
// AddressFromKey undoes the packing.
uint32_t SEthernet::KeyFromAddress(uint32_t address) {
  uint8_t b[4];
  std::memcpy(b, &address, 4);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

uint32_t SEthernet::AddressFromKey(uint32_t key) {
  const uint8_t b[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                        static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
  uint32_t address;
  std::memcpy(&address, b, 4);
  return address;
}

bool SEthernet::Open() {
  InitSocket();
  return true;
}

bool SEthernet::InitSocket() {
  // Read before Init, so the discard count is reset only when Init opens a socket that was not
  // open already.
  const bool fresh = !m_Lib.IsOpen();
  if (m_Lib.Init()) {
    if (fresh) m_Discarded = 0;  // the counts are those of this socket
    m_SocketReady = 1;
    return true;
  }
  platform::ShowMessage("", "socket初始化失败，请确认端口6000未被其他程序占用", platform::MsgKind::Info);
  return false;
}

void SEthernet::Close() {
  m_Lib.Close();
  m_SocketReady = 0;
}

int SEthernet::ReadData(int& devNo) {
  uint8_t msg[kMsgCapacity];  // only the bytes received are read
  // A message thrown away does not use up the call, or a flood from one
  // stranger would hold every sensor's frames back behind it.
  for (int dropped = 0; dropped < m_DropsPerRead; ++dropped) {
    uint32_t sender = 0;
    uint32_t extra = 0;
    int place = -1;
    const int n = m_Lib.Receive(&sender, msg, kMsgCapacity, &extra, &place);
    if (n == platform::IpDevLib::kEmptyDatagram) {
      ++m_Discarded;  // nothing to file, from a device or not
      continue;
    }
    // A result of zero or below ends the call with no device and devNo unchanged.
    if (n <= 0) return 0;
    // A place missing from the cache, or -1, falls back to the lookup by sender key in slotFor.
    int slot = place >= 0 && size_t(place) < m_SlotOfPlace.size() ? m_SlotOfPlace[size_t(place)] : -1;
    if (slot < 0) slot = slotFor(sender, place, n);
    if (slot < 0) {
      ++m_Discarded;
      continue;
    }
    SEthernetDevice& d = m_Devices[slot];
    devNo = d.m_Info.m_DevNo;
    // devNo is set only when bytes reach a device; the result is whatever AppendRx returns.
    return d.AppendRx(msg, n);
  }
  return 0;
}

int SEthernet::slotFor(uint32_t sender, int place, int length) {
  const uint32_t key = KeyFromAddress(sender);
  int slot = FindDeviceByIP(key);
  if (slot < 0) {
    // An unknown sender is taken only when m_AutoAdd is on and its message is 19, 10 or 38 bytes
    // long.
    if (!m_AutoAdd || (length != 19 && length != 10 && length != 38)) return -1;
    slot = AddDevice(key);
    if (slot < 0) return -1;
    if (length == 10) m_Devices[slot].m_Info.m_ReportState = 2;
  }
  if (place >= 0) {
    // New cache entries start at -1, so places never mapped still fall back to the key lookup.
    if (size_t(place) >= m_SlotOfPlace.size()) m_SlotOfPlace.resize(size_t(place) + 1, -1);
    m_SlotOfPlace[size_t(place)] = slot;
  }
  return slot;
}

// The poll may deliver bytes to another device. The frame is then cut from this slot's buffer,
// which may also hold bytes from earlier polls.
int SEthernet::ReadDeviceFrame(int slot, uint8_t* frame) {
  if (!GetDevice(slot)) return -1;
  int devNo = -1;
  ReadData(devNo);
  return m_Devices[slot].GetFrame(frame);
}

int SEthernet::FindDeviceByIP(uint32_t key) const {
  return m_SlotOfKey.Find(key);
}

int SEthernet::AddDevice(uint32_t key) {
  // At kMaxDevices this returns -1, and slotFor then discards the message.
  if (GetDeviceCount() >= kMaxDevices) return -1;
  KVTDeviceInfo& info = m_Devices.AddNew().m_Info;
  info.m_TransportKey = key;
  info.m_FrameLen = kFrameLen;
  m_SlotOfKey.Insert(key, info.m_Slot);
  return info.m_Slot;
}

KVTDeviceInfo* SEthernet::FindDeviceById(int devNo) { return m_Devices.Find(devNo); }

int SEthernet::WriteData(int slot, const uint8_t* bytes, int length) {
  SEthernetDevice* d = GetDevice(slot);
  if (!d) return -1;
  if (m_Lib.Send(AddressFromKey(d->m_Info.m_TransportKey), bytes, length)) return length;
  // The test runs before the count is raised, so a message shows when 1, 101, 201 and so on
  // failures came before this one.
  if (d->m_WriteErrors % 100 == 1)
    platform::ShowMessage(d->m_Info.GetIpText(2), "SEthernet IP WriteData Error", platform::MsgKind::Info);
  ++d->m_WriteErrors;
  return 0;
}

bool SEthernet::WriteAll(const uint8_t* bytes, int length) {
  uint32_t table[platform::IpDevLib::kMaxListed] = {};
  const int n = m_Lib.ListAddresses(table, platform::IpDevLib::kMaxListed);
  // Sends to each listed address, known device or not, and returns true whatever the sends do.
  for (int i = 0; i < n; ++i) m_Lib.Send(table[i], bytes, length);
  return true;
}

bool SEthernet::PrintDeviceMap(std::vector<std::string>& lines) const {
  lines.clear();
  // Rows by the tens of the last octet, columns by the units; octets from
  // 90 up have no row and are left out.
  bool grid[9][10] = {};
  for (const SEthernetDevice& d : m_Devices) {
    const unsigned octet = (d.m_Info.m_TransportKey >> 24) & 0xFF;
    if (octet < 90) grid[octet / 10][octet % 10] = true;
  }
  // Every row from 1 to 8 gets a header line, but rows 5 and 6 get no column lines. Only columns 1
  // to 8 are listed, so row 0 and columns 0 and 9 never show. Octet 37 shows as "7:***" under row
  // 3.
  for (int r = 1; r <= 8; ++r) {
    lines.push_back(std::to_string(r) + std::string(19, '>'));
    if (r == 5 || r == 6) continue;
    for (int c = 1; c <= 8; ++c)
      lines.push_back(std::to_string(c) + (grid[r][c] ? ":***" : ":" + std::string(23, '-')));
  }
  return true;
}

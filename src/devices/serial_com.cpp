#include "devices/serial_com.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "devices/command_scrambler.h"
#include "devices/zigbee_frame.h"
#include "platform/com_port_map.h"
#include "platform/hooks.h"

namespace {

std::string OpenFailedText(const std::string& path, int language) {
  return language < 2 ? "抱歉！打开 " + path + " 错误!!" : "Sorry, Open " + path + " Failed!";
}

// Bytes waiting at the port; a queue larger than the buffer can hold is
// purged and counts as nothing waiting.
int QueuedWithin(platform::SerialPort& port, uint32_t capacity) {
  const int queued = port.Queued();
  if (queued <= 0) return 0;
  if (uint32_t(queued) > capacity) {
    port.PurgeRx();
    return 0;
  }
  return queued;
}

}  // namespace

LPSTDCom::LPSTDCom() = default;

LPSTDCom::~LPSTDCom() { CloseCom(); }

LPSTDCom::LPSTDCom(LPSTDCom&& o) noexcept
    : m_TxMode(o.m_TxMode),
      m_Info(std::move(o.m_Info)),
      m_HeadByte(o.m_HeadByte),
      m_ZigbeeFrameLen(o.m_ZigbeeFrameLen),
      m_ZigbeeStart(o.m_ZigbeeStart),
      m_ZigbeeEnd(o.m_ZigbeeEnd),
      m_BaudIndex(o.m_BaudIndex),
      m_DataBitsIndex(o.m_DataBitsIndex),
      m_ParityIndex(o.m_ParityIndex),
      m_StopBitsIndex(o.m_StopBitsIndex),
      m_RxCapacity(o.m_RxCapacity),
      m_RxFill(o.m_RxFill),
      m_Opened(std::exchange(o.m_Opened, 0)),
      m_Lost(o.m_Lost),
      m_Port(o.m_Port),
      m_Handle(std::move(o.m_Handle)),
      m_DevicePath(std::move(o.m_DevicePath)),
      m_FrameAcc(o.m_FrameAcc),
      m_LastQueued(o.m_LastQueued) {
  std::memcpy(m_RxBuf, o.m_RxBuf, sizeof m_RxBuf);
  std::memcpy(m_TxBuf, o.m_TxBuf, sizeof m_TxBuf);
}

LPSTDCom& LPSTDCom::operator=(LPSTDCom&& o) noexcept {
  if (this != &o) {
    CloseCom();
    m_TxMode = o.m_TxMode;
    m_Info = std::move(o.m_Info);
    m_HeadByte = o.m_HeadByte;
    m_ZigbeeFrameLen = o.m_ZigbeeFrameLen;
    m_ZigbeeStart = o.m_ZigbeeStart;
    m_ZigbeeEnd = o.m_ZigbeeEnd;
    m_BaudIndex = o.m_BaudIndex;
    m_DataBitsIndex = o.m_DataBitsIndex;
    m_ParityIndex = o.m_ParityIndex;
    m_StopBitsIndex = o.m_StopBitsIndex;
    m_RxCapacity = o.m_RxCapacity;
    m_RxFill = o.m_RxFill;
    m_Opened = std::exchange(o.m_Opened, 0);
    m_Lost = o.m_Lost;
    m_Port = o.m_Port;
    m_Handle = std::move(o.m_Handle);
    m_DevicePath = std::move(o.m_DevicePath);
    m_FrameAcc = o.m_FrameAcc;
    m_LastQueued = o.m_LastQueued;
    std::memcpy(m_RxBuf, o.m_RxBuf, sizeof m_RxBuf);
    std::memcpy(m_TxBuf, o.m_TxBuf, sizeof m_TxBuf);
  }
  return *this;
}

bool LPSTDCom::OpenCom(int port, int language) {
  if (m_Handle.IsOpen()) {
    if (port == m_Port) return true;
    CloseCom();
    platform::SleepMs(20);
    m_Opened = 0;
  }
  const std::string path = platform::ComPortMap().PathOf(port);
  m_DevicePath = platform::ComPortDisplayPath(port, path);
  if (path.empty() || !m_Handle.Open(path)) {
    platform::ShowMessage(OpenFailedText(m_DevicePath, language));
    return false;
  }
  if (!SetComState()) {
    platform::ShowMessage("通讯端口设置错误！！！");
    m_Handle.Close();
    m_Opened = 0;
    return false;
  }
  m_Port = port;
  m_Info.m_TransportKey = uint32_t(port);
  m_Opened = 1;
  m_Lost = 0;
  ClearRxBuffer();
  return true;
}

void LPSTDCom::CloseCom() {
  // Closed on purpose: nothing is lost any more.
  m_Lost = 0;
  if (!m_Handle.IsOpen()) return;
  m_Opened = 0;
  m_Handle.Close();
}

bool LPSTDCom::lostNow() {
  if (m_Handle.LastError() != platform::SerialError::Gone) return false;
  // Every later call would meet the same dead terminal: let it go, so the
  // device's path is free for whatever is plugged in next.
  CloseCom();
  m_Lost = 1;
  m_FrameAcc = 0;
  return true;
}

bool LPSTDCom::CheckLost() {
  if (IsOpened() && m_Handle.Queued() < 0) lostNow();
  return IsLost();
}

bool LPSTDCom::ReopenCom(int language) {
  CloseCom();
  // Another sensor may answer on the port now: nothing it has not said
  // since is known of it.
  m_Info.ForgetSensor();
  platform::SleepMs(500);
  if (OpenCom(m_Port, language)) return true;
  // Its device is not there (or not usable): lost until it opens again.
  m_Lost = 1;
  return false;
}

bool LPSTDCom::SetComState() {
  platform::SerialSettings s;
  if (!m_Handle.GetSettings(s)) return false;
  if (m_BaudIndex < kComBaudCount) s.baud = kComBaudTable[m_BaudIndex];
  if (m_DataBitsIndex < kComDataBitsCount) s.dataBits = kComDataBitsTable[m_DataBitsIndex];
  if (m_ParityIndex < kComParityCount) s.parity = platform::SerialParity(m_ParityIndex);
  if (m_StopBitsIndex < kComStopBitsCount) s.stopBits = platform::SerialStopBits(m_StopBitsIndex);
  return m_Handle.Configure(s);
}

bool LPSTDCom::ClearRxBuffer() {
  if (!IsOpened()) return false;
  m_Handle.PurgeRx();
  m_FrameAcc = 0;
  m_RxFill = 0;
  return true;
}

bool LPSTDCom::CheckTxData(uint8_t* bytes, int count) {
  if (m_TxMode != 1) return true;
  if (count != kScrambledCommandLen) {
    platform::QueueMessage("数据长度溢出！");
    return false;
  }
  ScrambleFrame12(bytes);
  return true;
}

int LPSTDCom::WriteData(uint8_t* bytes, int count) {
  if (!IsOpened()) return 0;
  if (bytes == nullptr || count <= 0 || count > kTxBufferSize) return 0;
  if (!CheckTxData(bytes, count)) return 0;
  std::memcpy(m_TxBuf, bytes, size_t(count));
  const int n = m_Handle.Write(m_TxBuf, size_t(count));
  if (n > 0) return n;
  lostNow();
  return -1;
}

int LPSTDCom::ReadData() {
  if (!IsOpened()) return 0;
  const int queued = QueuedWithin(m_Handle, m_RxCapacity);
  if (queued <= 0) {
    lostNow();
    return 0;
  }
  return takeQueued(queued);
}

int LPSTDCom::takeQueued(int queued) {
  const int n = m_Handle.Read(m_RxBuf, size_t(queued));
  if (n < 0) {
    lostNow();
    return 0;
  }
  m_RxFill = uint32_t(n);
  m_RxBuf[n] = 0;
  // The read went over the start of the buffer, where a begun frame stood:
  // that frame is gone, so the frame reader starts over at the next head.
  m_FrameAcc = 0;
  // What arrived meanwhile belongs to no frame we can place: dropped.
  m_Handle.PurgeRx();
  return n;
}

int LPSTDCom::ReadDataTo(uint8_t* buffer, int capacity) {
  const int n = ReadData();
  if (buffer == nullptr || capacity <= 0) return 0;
  const int copied = std::min(n, capacity);
  std::memcpy(buffer, m_RxBuf, size_t(copied));
  return copied;
}

int LPSTDCom::ReadAppend() {
  if (!IsOpened()) return 0;
  const int queued = m_Handle.Queued();
  if (queued <= 0) {
    lostNow();
    return 0;
  }
  // The capacity may have been set past the buffer: the buffer bounds it.
  const uint32_t capacity = std::min<uint32_t>(m_RxCapacity, kRxBufferSize);
  const uint32_t room = capacity > m_RxFill ? capacity - m_RxFill : 0;
  const uint32_t want = std::min<uint32_t>(uint32_t(queued), room);
  if (want == 0) return 0;
  const int n = m_Handle.Read(m_RxBuf + m_RxFill, want);
  if (n <= 0) {
    lostNow();
    return 0;
  }
  m_RxFill += uint32_t(n);
  m_Info.m_RxBytes += uint32_t(n);
  return n;
}

int LPSTDCom::GetZigbeeFrame(uint8_t* frame) {
  if (frame == nullptr) return 0;
  int fill = int(m_RxFill);
  const int len = zigbee::CutCoordinatorFrame(m_RxBuf, fill, frame, zigbee::kMinHeldToCut);
  m_RxFill = uint32_t(fill);
  if (len > 0) ++m_Info.m_RxFrames;
  return len;
}

int LPSTDCom::ReadDataStableOnce() {
  if (!IsOpened()) return -1;
  const int queued = m_Handle.Queued();
  if (queued <= 0) {
    lostNow();
    return 0;
  }
  if (uint32_t(queued) > m_RxCapacity) {
    m_Handle.PurgeRx();
    return -2;
  }
  if (uint32_t(queued) > m_LastQueued) {
    m_LastQueued = uint32_t(queued);
    return -3;
  }
  m_LastQueued = 0;
  return takeQueued(queued);
}

int LPSTDCom::ReadDataStable() {
  int r = ReadDataStableOnce();
  for (int i = 1; i < 20 && r == -3; ++i) {
    platform::SleepMs(2);
    r = ReadDataStableOnce();
  }
  return r;
}

int LPSTDCom::ReadFrame(int expected, uint8_t head) {
  if (expected < 1) return ReadDataStable();
  if (!IsOpened()) return 0;
  const int queued = QueuedWithin(m_Handle, m_RxCapacity);
  if (queued <= 0) {
    lostNow();
    return 0;
  }
  const uint32_t want = std::min<uint32_t>(uint32_t(expected), m_RxCapacity);
  // The expected length may have shrunk below what a begun frame already
  // holds (the model changed mid-frame): that frame can no longer complete,
  // so start over instead of asking for a negative count.
  if (m_FrameAcc >= want) m_FrameAcc = 0;
  uint32_t request = uint32_t(queued);
  if (m_FrameAcc + request > want) request = want - m_FrameAcc;
  const int n = m_Handle.Read(m_RxBuf + m_FrameAcc, request);
  if (n < 0) return lostNow() ? 0 : int(m_FrameAcc);
  const uint32_t got = uint32_t(n);
  m_Info.m_RxBytes += got;
  if (got > request) platform::QueueMessage("ERROR:mLenTmp<nBytesRead.");
  if (m_FrameAcc == 0) {
    const uint8_t* at = std::find(m_RxBuf, m_RxBuf + got, head);
    if (at == m_RxBuf + got) {
      std::memset(m_RxBuf, 0, m_RxCapacity);
      m_FrameAcc = 0;
      m_RxFill = got;
      return 0;
    }
    const uint32_t h = uint32_t(at - m_RxBuf);
    if (h > 0) {
      std::memmove(m_RxBuf, m_RxBuf + h, got - h);
      std::memset(m_RxBuf + (got - h), 0, m_RxCapacity - (got - h));
    }
    m_FrameAcc = got - h;
  } else {
    m_FrameAcc += got;
  }
  m_RxFill = got;
  if (m_FrameAcc == want && want == uint32_t(expected)) {
    m_RxBuf[want] = 0;
    m_FrameAcc = 0;
    return expected;
  }
  return int(m_FrameAcc);
}

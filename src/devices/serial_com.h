// One serial port of the workbench and, at once, the device that answers on
// it: the port, its line settings, a receive and a transmit buffer and the
// device record. Reads never wait: each takes only the bytes already queued.
//
// A port owns its open descriptor, so it is move-only: a vector of ports
// moves them when it grows, it never duplicates an open port.
#pragma once

#include <cstdint>

#include "model/device_info.h"
#include "platform/serial_port.h"

// Line setting tables, by index.
inline constexpr int kComBaudCount = 15;
inline constexpr uint32_t kComBaudTable[kComBaudCount] = {
    110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
inline constexpr int kComDataBitsCount = 5;
inline constexpr uint8_t kComDataBitsTable[kComDataBitsCount] = {4, 5, 6, 7, 8};
inline constexpr int kComParityCount = 5;   // none, odd, even, mark, space
inline constexpr int kComStopBitsCount = 3;  // 1, 1.5, 2

inline constexpr int kComBaud9600 = 6;
inline constexpr int kComBaud57600 = 11;
inline constexpr int kComBaud115200 = 12;

class LPSTDCom {
 public:
  static constexpr uint32_t kRxCapacity = 1024;
  static constexpr int kRxBufferSize = 2048;
  static constexpr int kTxBufferSize = 1024;

  LPSTDCom();
  ~LPSTDCom();
  LPSTDCom(const LPSTDCom&) = delete;
  LPSTDCom& operator=(const LPSTDCom&) = delete;
  LPSTDCom(LPSTDCom&& other) noexcept;
  LPSTDCom& operator=(LPSTDCom&& other) noexcept;

  // Opens the numbered port (device path from the port number map) with
  // the four line settings. `language` below 2: Chinese messages, else
  // English. Already open on this number: true at once.
  bool OpenCom(int port, int language);
  // Closes the port on purpose: it is no longer lost either.
  void CloseCom();
  // Close, wait 500 ms, open the same number again. A port that cannot be
  // opened again is lost. The record forgets the sensor it knew there
  // (KVTDeviceInfo::ForgetSensor): another one may answer now.
  bool ReopenCom(int language);
  // Applies the four line setting indexes; an index outside its table keeps
  // the value in force. False when the port refuses a value.
  bool SetComState();
  // Drops everything queued and any partial frame; false when not open.
  bool ClearRxBuffer();

  // Sends `count` bytes (1..1024). The bytes written (> 0); 0 when not open
  // or nothing may be sent, -1 when the write failed. In tx mode 1 the
  // 12-byte command is scrambled in place first.
  int WriteData(uint8_t* bytes, int count);
  bool CheckTxData(uint8_t* bytes, int count);

  // Everything queued into the receive buffer (purged afterwards); 0 when
  // more than the capacity was queued (those bytes are dropped). A read
  // drops any frame begun by ReadFrame.
  int ReadData();
  // ReadData, then copies at most `capacity` of the bytes to `buffer`;
  // returns the bytes copied.
  int ReadDataTo(uint8_t* buffer, int capacity);
  // Queued bytes appended behind the bytes held (as many as the capacity
  // leaves room for); the count appended, 0 when none came. Nothing is
  // purged: what did not fit waits in the queue.
  int ReadAppend();
  // Cuts one coordinator frame (0x7E, L, content, 0xCE: L + 2 bytes) out of
  // the held bytes into `frame` (room for 102 bytes) and removes it with
  // every byte before it: its length, or 0 when none is complete. Fewer
  // than 19 held bytes are left to wait for more.
  int GetZigbeeFrame(uint8_t* frame);
  // Reads once the queued count stops growing (-1 not open, -2 overflow,
  // -3 still growing after the last try).
  int ReadDataStable();
  int ReadDataStableOnce();
  // Collects one frame of `expected` bytes beginning with `head`; the frame
  // stands at the start of the receive buffer. `expected` bytes when
  // complete (the buffer then begins with `head`), else the bytes collected
  // so far (0: nothing begun).
  int ReadFrame(int expected, uint8_t head);

  bool IsOpened() const { return m_Opened != 0 && m_Handle.IsOpen(); }
  // The device went away under an open port (unplugged, hung up), or the
  // port could not be opened again: it stays closed until it opens again.
  bool IsLost() const { return m_Lost != 0; }
  // Asks an open port whether its device is still there (a port that was
  // never opened or was closed is not asked); true when it is lost.
  bool CheckLost();
  int PortNumber() const { return m_Port; }
  const uint8_t* RxBuffer() const { return m_RxBuf; }
  uint32_t RxFill() const { return m_RxFill; }
  uint32_t FrameLength() const { return m_FrameAcc; }
  // The device path of the last open attempt, for messages.
  const std::string& DevicePath() const { return m_DevicePath; }

  uint32_t m_TxMode = 0;
  KVTDeviceInfo m_Info;
  uint8_t m_HeadByte = 0xAA;
  int32_t m_ZigbeeFrameLen = 0;
  int32_t m_ZigbeeStart = 0;
  int32_t m_ZigbeeEnd = 0;
  uint8_t m_BaudIndex = kComBaud9600;
  uint8_t m_DataBitsIndex = 4;
  uint8_t m_ParityIndex = 0;
  uint8_t m_StopBitsIndex = 0;
  uint32_t m_RxCapacity = kRxCapacity;

 private:
  // Reads `queued` bytes to the start of the buffer, then purges the queue.
  int takeQueued(int queued);
  // After a failed operation: when the device went away, the port is lost
  // and lets the terminal go (true).
  bool lostNow();

  uint32_t m_RxFill = 0;
  uint8_t m_Opened = 0;
  uint8_t m_Lost = 0;
  int32_t m_Port = -1;
  platform::SerialPort m_Handle;
  std::string m_DevicePath;
  uint8_t m_RxBuf[kRxBufferSize] = {};
  uint8_t m_TxBuf[kTxBufferSize] = {};
  // Frame read state.
  uint32_t m_FrameAcc = 0;  // bytes of the frame collected, 0 = none begun
  uint32_t m_LastQueued = 0;
};

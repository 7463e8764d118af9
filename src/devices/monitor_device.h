// The workbench's single device manager. It owns every transport (USB,
// serial ports with the fan relay, the ZigBee coordinator, the LAN socket,
// the cloud service, file replay), the frame codec and the frame log, and
// gives every device one flat index counted in that transport order. The
// user interface reaches devices only through it: it sends frames whatever
// the transport, reads and decodes replies into the device records, runs
// the batch steps that bring every device through one job, and writes
// calibration maps point by point with acknowledgement.
//
// Everything runs on the caller's thread; reads never block. Pauses go
// through platform::SleepMs and time through platform::Now.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/air_file.h"
#include "devices/batch_step.h"
#include "devices/cloud_data.h"
#include "devices/device_remap.h"
#include "devices/ethernet_com.h"
#include "devices/kvt_decode.h"
#include "devices/monitor_device_log.h"
#include "devices/serial_com_set.h"
#include "devices/usb_io.h"
#include "devices/zigbee_com.h"
#include "model/device_info.h"
#include "model/hex_text.h"

struct HistoryPlan;

// What a device's part in the running batch step came to.
enum class StepOutcome : int {
  kNone = 0,  // takes no part (no step, marked done, or not written to)
  kRunning,   // still at work
  kDone,      // finished; after a map write: every point echoed with the values sent
  kMismatch,  // map write finished, but some point came back with other values
  kGaveUp,    // stopped after its tries without the answer it needed
};

// What SetStep does to the devices.
enum class StepDevices {
  kRestart,  // every device not marked done starts the step afresh
  kKeep,     // the devices keep their step state and the outcomes stay
};

// Who a map write reached, each list ascending by flat index.
struct MapWriteReport {
  struct Failure {
    int device = 0;
    bool echoedOther = false;  // a point came back with other values (else: no answer)
    // Marked bad ("当前标记为坏设备"): it takes no part in the step, so its
    // later points and retries never went out and its echoes were ignored.
    bool markedBad = false;
  };
  std::vector<int> written;      // every device written in the map-write step
  std::vector<int> confirmed;    // of these: every point echoed with the values sent
  std::vector<Failure> failed;   // the others
};

class SMonitorDevice {
 public:
  static constexpr int kRxBufferLen = 1024;
  static constexpr int kTxBufferLen = kvt::kTxBufferLen;
  // Step work a device gets without an answer before it is given up (the
  // id-and-version step and the map write).
  static constexpr int kStepTries = 6;
  // How long a sensor's other answers wait for the answer to a scrambling
  // command: past it, the sensor does not switch on command and is read as
  // it sends.
  static constexpr int kModeWaitSeconds = 3;
  // Commands a sensor needs to work, sent again once its scrambling is
  // known when they went out while it was undecided.
  static constexpr uint8_t kResendDataQuery = 1;
  static constexpr uint8_t kResendPowerOn = 2;

  // `lanPort`: the UDP port of the LAN part (tests use an ephemeral one).
  explicit SMonitorDevice(UsbApi usbApi = RealUsbApi(),
                          uint16_t lanPort = platform::IpDevLib::kDefaultPort);
  ~SMonitorDevice();
  SMonitorDevice(const SMonitorDevice&) = delete;
  SMonitorDevice& operator=(const SMonitorDevice&) = delete;

  // ---- flat index and per-index accessors (n = flat index)
  // Selectors of GetDeviceCount: every device, or the devices of one
  // transport kind (kTransportUsb .. kTransportFile).
  static constexpr int kAllDevices = -1;
  static constexpr int SelectorOf(int kind) { return kind - 1; }
  // That part's count; any other selector: all devices.
  int GetDeviceCount(int selector = kAllDevices) const;
  // The flat index of the device in `slot` of transport `kind` (1 USB ..
  // 6 file); -1 when there is none.
  int IndexOf(int kind, int slot) const;
  // Whether the transport of that kind is switched on (by its m_Use flag;
  // file replay always is). False for an unknown kind.
  bool UsesTransport(int kind) const;
  // Whether a transport whose devices are read one by one is switched on
  // (serial, USB or LAN): then every device is polled each tick.
  bool ReadsEveryDevice() const;
  KVTDeviceInfo* GetDevice(int n);
  const KVTDeviceInfo* GetDevice(int n) const;
  std::string GetDeviceLabel(int n) const;
  std::string GetDeviceName(int n) const;
  std::string GetDeviceIDStr(int n) const;
  int GetDeviceModel(int n) const;
  int GetDeviceComType(int n) const;
  bool IsDeviceEnabled(int n) const;
  // Device n went away with its transport (its transport entry's answer: a
  // serial port that hung up or could not be opened again, a ZigBee node
  // whose coordinator was pulled out or closed): not read until reopened.
  bool IsDeviceLost(int n) const;
  // Device n measures: its store grows with what it sends (every device
  // but recordings and computed results), lost or not.
  bool IsSensor(int n) const;
  bool HasDeviceId(int n) const;
  bool IsStandardDevice(int n) const;
  SAirData* GetDeviceSample(int n);
  // type -1: the map type in force.
  CalMap* GetDeviceMap(int n, int type = -1);
  bool SetDeviceType(int n, uint16_t modelCode);

  // A device keeps the number it was given for as long as it exists. Where
  // devices went away, the others are numbered 0.. in the order of their
  // old numbers and the shared counter is set to the count, so no device is
  // left behind a gap where GetDevice cannot reach it; the step states,
  // the current and the logged device move along, and the listener is
  // handed the map. `labelsBefore`: every device's label by its number
  // before the removal. Nothing changes (and nobody is told) when no
  // device went away.
  void RenumberDevices(const std::vector<std::string>& labelsBefore = {});
  // Called with every renumbering that moved or dropped a number.
  void SetRenumberListener(std::function<void(const DeviceRemap&)> listener) { m_OnRenumber = std::move(listener); }
  // Every device's label, by its number.
  std::vector<std::string> DeviceLabels() const;

  // ---- opening and closing
  // Opens the USB devices when the USB flag is set; the USB device count.
  int OpenUsbDevices();
  // Closes and removes the serial ports, closes the USB devices and the
  // ZigBee coordinator; LAN, cloud and file devices stay.
  void CloseAll();
  // Closes and opens again the port of serial device n, or of every serial
  // device for n = -1; other kinds are skipped. A device opened again
  // forgets its sensor and is asked for the operator's scrambling choice.
  void ReopenComs(int n);
  // Every device of that kind forgets its sensor (KVTDeviceInfo::
  // ForgetSensor), as when its place opens again.
  void ForgetSensorsOf(int kind);
  // Devices whose place opened again since they were last set to be read
  // (their record's opening count moved) take part in the id-and-version
  // step: started when no step runs (the other devices keep their state),
  // joined when it runs; while a map write runs they wait for its end. The
  // devices set to be read.
  std::vector<int> ReadReopenedSensors();
  // Adds every port of the machine for the model; for model 188 every
  // device is then asked for data.
  void RescanComs(uint16_t modelCode);

  // ---- sending and reading
  // Sends a frame (at least 19 bytes readable at `frame`, or `frameSize`)
  // to device n: the transport's byte count (> 0) when sent, 0 when nothing
  // was sent, a negative transport error, -1 no device, -3 a transport that
  // cannot send. A device with scrambling on gets a scrambled copy; the
  // caller's bytes are never changed.
  int SendCommand(int n, const uint8_t* frame, int frameSize = kvt::kLongFrameLen);
  // One read of device n into `buffer`: its length, 0 when nothing came,
  // -1 no device, -3 unknown transport (serial reads may give the port's
  // own negative codes).
  int ReadDeviceData(int n, uint8_t* buffer, int capacity = kRxBufferLen);
  // Reads and decodes one frame of device n into its record; its current
  // sample goes to `sample` (when not null). The reply code, 0 for nothing.
  int ReadAndProcess(int n, SAirData* sample);
  // One frame from a ZigBee node / the cloud queue, decoded: the reply code
  // and the device's index in `devIndex`; 0 when nothing came. A node heard
  // for the first time is asked for the operator's scrambling choice before
  // anything else goes to it.
  int PollZigbee(int& devIndex);
  int PollCloud(int& devIndex);
  // One LAN message filed under its sender (its frames wait for that
  // device's own read): the sender's index in `devIndex`, or -1. A sender
  // heard for the first time becomes a device, is asked for the operator's
  // scrambling choice and then for its id. Always 0: nothing is decoded
  // here.
  int PollLan(int& devIndex);
  // One acquisition tick's share of the switched-on transports that bring
  // frames on a stream of their own, in kind order, as their table entries
  // say: ZigBee device count + 1 polls, one LAN message, cloud device
  // count / 10 + 1 polls 1 ms apart. Every reply (code not 0) goes to
  // `onReply` with its device index.
  void DrainTransports(const std::function<void(int devIndex, int code)>& onReply);
  // The 25-byte coordinator wrapper of a 19-byte frame for the node whose
  // address text is exactly four hex digits. True when written.
  bool SendZigbeeByAddress(const std::string& address, const uint8_t* frame);
  bool QueryZigbeeNode(const std::string& address);

  // ---- frame log
  // Appends a line for n >= 0; false (nothing added) for negative n.
  bool AddLog(int n, const std::string& hex, const std::string& direction);
  const SFrameLog& Log() const { return m_Log; }
  SFrameLog& Log() { return m_Log; }

  // ---- lists
  void ListDevices(std::vector<std::string>& lines, const std::vector<std::string>& names) const;
  void PrintNetDeviceMap(std::vector<std::string>& lines) const;
  void SetMapStatusAll(int type, uint8_t status);
  bool AllMapsComplete(int type) const;

  // ---- reply dispatch and batch steps
  // Decodes one frame of device n and acts on it; the reply code, -1 when
  // the device is missing.
  int OnDeviceData(int n, uint8_t* frame, int length);
  // Sets the batch step and, for steps 1-6, its text (step 0 keeps the
  // last one). kRestart: every device not marked done starts it afresh
  // (ClearTimes) and the outcomes of the last step are dropped. kKeep: the
  // devices keep their state; ending a step so keeps its outcomes to read.
  // A map write that begins (step 2 after another) reports only on the
  // devices written from then on.
  void SetStep(BatchStep step, StepDevices devices = StepDevices::kRestart);
  BatchStep GetStep() const { return m_Step; }
  const std::string& GetStepText() const { return m_StepText; }
  bool StepDevice(int n);
  // Runs one round of step work on every device: 0 without a step, the
  // step number once no device is left unfinished, else -1.
  int RunStep();
  // 0 without a step; -1 when there is no device or one is unfinished; else
  // the step number. In step 2 every write that has waited longer than its
  // device's interval first resends its next point or is given up, so a
  // device that went quiet ends up reported, not waited for forever.
  int GetStepResult();
  // How the running (or last) step went for device n.
  StepOutcome GetStepOutcome(int n) const;
  // The devices whose step came to `outcome`, ascending.
  std::vector<int> DevicesWithOutcome(StepOutcome outcome) const;

  // ---- maps
  // Starts a map write of the type in force to `devices`, as step 2 with
  // its text: each loses its pending sequence numbers and the point status
  // of that type and takes part in the step afresh; the other devices keep
  // their state. While step 2 runs already the devices join the write
  // under way, and one report covers them all. Nothing is sent yet.
  void StartMapWrite(const std::vector<int>& devices);
  // Writes the map of the type in force to device n (run in step 2): model
  // codes 0 and 1 get all points at once, each followed by a read-back;
  // others get point 0 and each echo releases the next point. The device
  // joins the map write's report. -1 missing.
  int WriteMap(int n);
  // Who the running (or last) map write reached; read it once the step
  // result is 2.
  MapWriteReport GetMapWriteReport() const;
  bool SendMapPoint(int n, int point);
  bool ReadMapPoint(int n, int point);
  // Asks device n again for what a calibration needs of it and is not
  // known: its id, and the points of the map of the type in force that it
  // has not vouched for (read from it, or echoed with the values written;
  // the rest follow with the replies). True when every question went out.
  bool AskSensorAgain(int n);
  // False when all five points of the type in force have a status; else
  // reads the first one without and gives true.
  bool ReadNextMapPoint(int n);
  void SetMapType(int type);
  int GetMapType() const { return m_MapType; }

  // ---- history
  // Reads the device's stored history chunk by chunk into m_Wave (models
  // 0, 1, 3 and 7 plain chunks, others packed). False for a missing device,
  // for ZigBee and cloud devices (their replies never come through
  // ReadAndProcess), at once when a request could not be built or sent, and
  // when a chunk did not come; what was read stays in m_Wave.
  bool ReadHistory(int n, int kind);
  bool ReadHistoryPacked(int n, int kind);
  bool ReadHistoryPlain(int n, int kind);
  // Polls device n every 40 ms, up to 100 times, for a history chunk
  // (plain or packed).
  bool WaitHistoryChunk(int n);

  std::string GetNoiseReport(float limit) const;

  // ---- command wrappers (sent only to enabled devices, only when the
  // codec built a frame; "sent" means the transport took the bytes)
  bool QueryDeviceInfo(int n);
  bool QueryAllDevices(bool forced);
  bool ReadNoiseFloor(int n, uint8_t parameter);
  bool AskSignalStrength(int n);
  bool QueryVersion(int n);
  int SetFrameFormat(int n, int format, int targetFlag);
  bool SetFrameFormatBoth(int n, int format);
  bool SetFrameFormatAll(int format);
  bool AskData(int n);
  bool ReportMode(int n, bool set, uint8_t mode);
  bool WorkState(int n, bool set, uint8_t state);
  bool CycleMinutes(int n, bool set, uint8_t minutes);
  // -1 no device, -2 unless the text is exactly 4 characters; else the
  // send result (0 when nothing was sent).
  int SetDeviceId(int n, const std::string& idText);
  int SyncZigbeeIdToAddress(int n);
  bool SyncAllZigbeeIds();
  bool SetPowerState(uint8_t a, uint8_t b, int n);
  bool SetScrambleMode(uint8_t b2, uint8_t b3, int n);
  int SetScrambleModeAll(uint8_t b2, uint8_t b3);
  // The operator switches scrambling on or off for every device; the
  // choice holds for the rest of the session: every device opened or
  // opened again afterwards is asked the same (the number of devices, as
  // SetScrambleModeAll).
  int ChooseScrambleMode(bool on);
  // Asks every device whose scrambling is not yet what the operator chose
  // (one opened or opened again is undecided until it answers) for that
  // choice; the devices asked. Nothing before the operator chose.
  std::vector<int> RepeatScrambleChoice();
  bool PollSensor2191();
  bool SendSensor2191Raw();
  bool SendInfoFollowUp(int n);
  bool SendResetHalf(int n);
  bool SetCommInterval(int n, int interval);

  // Raw bytes of the last read (map type 98 leaves them for the caller).
  const uint8_t* RxBuffer() const { return m_RxBuf; }
  int LastReadLength() const { return m_LastReadLen; }

  // ---- parts, in transport order
  LibUsbIO m_Usb;
  LPComs m_Coms;
  SZigbeeCom m_Zigbee;
  SEthernet m_Ethernet;
  SCloudData m_Cloud;
  SAirFile m_AirFile;

  int32_t m_LogDevice = -1;  // flat index whose frames are logged
  HEXTrans m_Hex;
  int32_t m_DevCounter = 0;  // next device number, shared by every part

  // Transport flags, set by the selection window from the settings; the
  // transport table names each kind's flag.
  uint8_t m_UseEthernet = 0;
  uint8_t m_UseSerial = 1;
  uint8_t m_UseUsb = 0;
  uint8_t m_UseZigbee = 0;
  uint8_t m_UseCloud = 0;

  SKVTDecode m_Decode;
  // Map type in force (2, 17, 33, 49, 65, 97; 98 = raw reading). Assigning
  // it sets the type without asking any device; SetMapType asks.
  int32_t m_MapType = 0;

  // Kept for the main window; the manager does not read them.
  int32_t m_PM25AndPM10 = 0;
  int32_t m_ModelCode = 0;
  std::string m_ModelTitle;
  int32_t m_CurrentDevice = 0;
  int32_t m_LongReport = 0;

 private:
  // Progress of one device's map write.
  struct MapWrite {
    bool active = false;
    int type = 0;
    uint8_t sent = 0;     // points sent at least once (bit p)
    uint8_t echoed = 0;   // points echoed, whatever the values
    uint8_t mismatch = 0; // points echoed with other values
    // The record's temperature and humidity offsets before the write: every
    // type-65 frame of one write is built from them, so a resend or the
    // five frames of models 0 and 1 move the offsets once, not per frame.
    int8_t thDT = 0, thDH = 0;
  };
  struct StepState {
    StepOutcome outcome = StepOutcome::kNone;
    MapWrite write;
    bool reported = false;  // written in the present map-write step
  };

  // Where device n lives: its transport kind and vector slot.
  struct DeviceRef {
    int kind = 0;
    int slot = -1;
  };
  KVTDeviceInfo* indexed(int n);
  void rebuildIndex();

  StepState& stepState(int n);
  void finishStep(int n, KVTDeviceInfo& dev, StepOutcome outcome);
  bool stepWriteParams(int n, KVTDeviceInfo& dev);
  void onMapEcho(int n, KVTDeviceInfo& dev, const uint8_t* frame);
  bool sendMapPointTracked(int n, int point);
  bool requestHistoryChunk(int n, int kind, int chunk);
  bool readHistoryChunks(int n, int kind, const HistoryPlan& plan);
  bool sendBuilt(int n, bool built);
  // Device n asked for the operator's scrambling choice; false without one.
  bool askAsChosen(int n);
  // The devices of that kind from slot `countBefore` on, which its part
  // added by itself, asked as chosen (and, with `askId`, for their id).
  void askAddedDevices(int kind, int countBefore, bool askId = false);
  // Whether the sensor's scrambling is still to settle on the operator's
  // choice (no choice made: nothing to settle).
  bool modeUndecided(const KVTDeviceInfo& dev) const;
  // Sends again what went out while device n was undecided.
  void resendOnMode(int n);
  // Step 6: whether the sensor's firmware version (with the hardware id),
  // its id and the map of the type in force are all known.
  bool sensorFactsKnown(const KVTDeviceInfo& dev) const;
  // Step 6: asks for each of them not yet known (the map's next point, the
  // others following with its replies); false when nothing was missing.
  bool askMissingFacts(int n, KVTDeviceInfo& dev);
  // Whether the answer to a scrambling question is still awaited; past
  // kModeWaitSeconds the wait ends (false from then on).
  bool scrambleAnswerDue(KVTDeviceInfo& dev);
  // Step 6, an answer came: the device's tries start again, and it is
  // finished once everything is known; `askAgain` asks for what is missing
  // at once (its earlier answers could not be read).
  void continueSensorRead(int n, KVTDeviceInfo& dev, bool askAgain = false);
  // A map write that did not end with every point confirmed: the points it
  // cannot vouch for are read back from the sensor, so the record holds
  // what the sensor holds.
  void rereadUnconfirmed(int n, KVTDeviceInfo& dev, int type);
  KVTDeviceInfo* enabledDevice(int n);
  static int64_t nowSeconds();

  BatchStep m_Step = kStepNone;  // one step at a time, for every device
  std::string m_StepText;        // its status text
  SFrameLog m_Log;
  int32_t m_LastReadLen = 0;
  uint8_t m_RxBuf[kRxBufferLen] = {};
  uint8_t m_TxBuf[kTxBufferLen] = {};
  std::vector<StepState> m_StepStates;  // by flat index
  std::vector<DeviceRef> m_Index;        // by flat index; rebuilt when it misses
  std::function<void(const DeviceRemap&)> m_OnRenumber;
  // The operator's scrambling choice this session: -1 none yet, 0 off, 1 on.
  int8_t m_ScrambleChoice = -1;
};

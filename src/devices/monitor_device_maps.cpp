// Calibration-map writing with acknowledgement, map-point reads, the map
// type in force, history reads and the noise-floor report.
#include <algorithm>
#include <cmath>

#include "devices/monitor_device.h"
#include "devices/monitor_device_history.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

namespace {

constexpr uint8_t kAllPoints = (1u << kCalMapPoints) - 1;

int FirstPointWithout(uint8_t mask) {
  for (int p = 0; p < kCalMapPoints; ++p)
    if (!(mask & (1u << p))) return p;
  return -1;
}

}  // namespace

bool SMonitorDevice::SendMapPoint(int n, int point) {
  KVTDeviceInfo* dev = enabledDevice(n);
  if (!dev || dev->IsStandard()) return false;
  // Older firmware has no channel-threshold map.
  if (m_MapType == kMapCHC && !dev->FirmwareAtLeast(15, 1, 23)) return false;
  return sendBuilt(n, m_Decode.BuildMapWrite(m_MapType, point, *dev, m_TxBuf));
}

bool SMonitorDevice::ReadMapPoint(int n, int point) {
  KVTDeviceInfo* dev = enabledDevice(n);
  if (!dev) return false;
  return sendBuilt(n, m_Decode.BuildMapRead(m_MapType, point, m_TxBuf, *dev));
}

bool SMonitorDevice::ReadNextMapPoint(int n) {
  const KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return false;
  const int row = KVTDeviceInfo::MapTypeIndex(m_MapType);
  if (row < 0) return false;
  for (int p = 0; p < kCalMapPoints; ++p) {
    if (dev->m_MapStatus[row][p] == 0) {
      ReadMapPoint(n, p);
      return true;
    }
  }
  return false;
}

void SMonitorDevice::SetMapType(int type) {
  if (type == m_MapType) return;
  m_MapType = type;
  for (int n = 0; n < GetDeviceCount(); ++n) {
    const KVTDeviceInfo* dev = GetDevice(n);
    if (dev && !dev->IsMapComplete(type)) ReadMapPoint(n, 0);
  }
}

bool SMonitorDevice::sendMapPointTracked(int n, int point) {
  MapWrite& w = stepState(n).write;
  w.sent |= uint8_t(1u << point);
  if (w.type == kMapTH) {
    if (KVTDeviceInfo* dev = GetDevice(n)) {
      dev->m_ThDT = w.thDT;
      dev->m_ThDH = w.thDH;
    }
  }
  return SendMapPoint(n, point);
}

void SMonitorDevice::StartMapWrite(const std::vector<int>& devices) {
  SetStep(kStepWriteMaps, StepDevices::kKeep);
  for (int n : devices) {
    KVTDeviceInfo* dev = GetDevice(n);
    if (!dev) continue;
    dev->ClearPending();
    dev->SetMapStatus(m_MapType, 0);
    // What an earlier step left must not count for this write.
    dev->m_StepDone = 0;
    dev->m_StepRetry = 0;
  }
}

MapWriteReport SMonitorDevice::GetMapWriteReport() const {
  MapWriteReport report;
  const int count = std::min(GetDeviceCount(), int(m_StepStates.size()));
  for (int n = 0; n < count; ++n) {
    const StepState& st = m_StepStates[size_t(n)];
    if (!st.reported) continue;
    report.written.push_back(n);
    const KVTDeviceInfo* dev = GetDevice(n);
    if (st.outcome == StepOutcome::kDone)
      report.confirmed.push_back(n);
    else
      report.failed.push_back({n, st.outcome == StepOutcome::kMismatch, dev && dev->m_Done != 0});
  }
  return report;
}

int SMonitorDevice::WriteMap(int n) {
  KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return -1;
  // The device takes part in the step again, whatever an earlier step left:
  // it is finished only by its echoes or by giving up.
  StepState& st = stepState(n);
  st.reported = true;
  st.write = MapWrite{};
  st.write.active = true;
  st.write.type = m_MapType;
  st.write.thDT = dev->m_ThDT;
  st.write.thDH = dev->m_ThDH;
  st.outcome = StepOutcome::kRunning;
  dev->m_StepDone = 0;
  dev->m_StepRetry = 0;

  if (dev->m_ModelCode < 2) {
    const int points = std::clamp(m_Decode.m_PointCount, 0, kCalMapPoints);
    for (int p = 0; p < points; ++p) {
      sendMapPointTracked(n, p);
      platform::SleepMs(20);
      ReadMapPoint(n, p);
    }
  } else {
    sendMapPointTracked(n, 0);
  }
  return 1;
}

void SMonitorDevice::onMapEcho(int n, KVTDeviceInfo& dev, const uint8_t* frame) {
  StepState& st = stepState(n);
  const int type = frame[2];
  const int point = frame[3];

  if (st.write.type == 0) {
    // Not written through WriteMap in this step: the chain follows the
    // device's point statuses.
    const int c = dev.GetMapStatusCount(m_MapType);
    if (c > 4) {
      const int row = KVTDeviceInfo::MapTypeIndex(m_MapType);
      bool same = row >= 0;
      for (int p = 0; same && p < kCalMapPoints; ++p)
        same = dev.m_MapStatus[row][p] == KVTDeviceInfo::EchoedStatus(m_MapType, true);
      finishStep(n, dev, same ? StepOutcome::kDone : StepOutcome::kMismatch);
    } else {
      SendMapPoint(n, c);
    }
    return;
  }
  // A write that finished or was given up takes no late echoes.
  if (!st.write.active || type != st.write.type) return;

  const int row = KVTDeviceInfo::MapTypeIndex(type);
  if (row < 0 || point >= kCalMapPoints) return;
  const uint8_t ok = KVTDeviceInfo::EchoedStatus(type, true);
  const uint8_t before = st.write.echoed;
  if (type == kMapTH) {
    // One echo answers for the whole temperature and humidity map.
    for (int p = 0; p < kCalMapPoints; ++p) {
      st.write.echoed |= uint8_t(1u << p);
      if (dev.m_MapStatus[row][p] != ok) st.write.mismatch |= uint8_t(1u << p);
    }
  } else {
    st.write.echoed |= uint8_t(1u << point);
    if (dev.m_MapStatus[row][point] != ok) st.write.mismatch |= uint8_t(1u << point);
    else st.write.mismatch &= uint8_t(~(1u << point));
  }
  // A device that answers gets its tries back.
  if (st.write.echoed != before) dev.m_StepRetry = 0;

  if (st.write.echoed == kAllPoints) {
    finishStep(n, dev, st.write.mismatch ? StepOutcome::kMismatch : StepOutcome::kDone);
    return;
  }
  const int next = FirstPointWithout(st.write.sent);
  if (next >= 0) sendMapPointTracked(n, next);
}

bool SMonitorDevice::AskSensorAgain(int n) {
  KVTDeviceInfo* dev = enabledDevice(n);
  if (!dev || IsDeviceLost(n)) return false;
  bool sent = true;
  if (dev->m_Family < 256 && !dev->m_IdKnown) sent = QueryDeviceInfo(n);
  if (!(dev = GetDevice(n))) return false;
  if (dev->ForgetUnvouchedPoints(m_MapType) == 0) return sent;
  const int row = KVTDeviceInfo::MapTypeIndex(m_MapType);
  for (int p = 0; p < kCalMapPoints; ++p)
    if (dev->m_MapStatus[row][p] == 0) return ReadMapPoint(n, p) && sent;
  return sent;
}

void SMonitorDevice::rereadUnconfirmed(int n, KVTDeviceInfo& dev, int type) {
  // A point echoed with the values sent, or read back, is what the sensor
  // holds; any other may hold the old value, the new one or neither.
  const bool unsure = dev.ForgetUnvouchedPoints(type) > 0;
  // Models 0 and 1 had every point read back with the write: those
  // answers are on their way, or the sensor is not answering at all.
  if (unsure && type == m_MapType && dev.m_ModelCode >= 2) ReadNextMapPoint(n);
}

bool SMonitorDevice::stepWriteParams(int n, KVTDeviceInfo& dev) {
  StepState& st = stepState(n);
  if (!st.write.active) {
    finishStep(n, dev, st.write.type == 0 ? StepOutcome::kNone : st.outcome);
    return false;
  }
  if (st.write.echoed == kAllPoints) {
    finishStep(n, dev, st.write.mismatch ? StepOutcome::kMismatch : StepOutcome::kDone);
    return false;
  }
  // The interval passed without the echo that was due: send the point
  // again, or give the device up after its tries. A device that stays
  // silent is never counted as written.
  if (++dev.m_StepRetry >= kStepTries) {
    finishStep(n, dev, StepOutcome::kGaveUp);
    return false;
  }
  const int p = FirstPointWithout(st.write.echoed);
  const bool sent = sendMapPointTracked(n, p);
  if (dev.m_ModelCode < 2) {
    platform::SleepMs(20);
    ReadMapPoint(n, p);
  }
  return sent;
}

// ---- history

bool SMonitorDevice::requestHistoryChunk(int n, int kind, int chunk) {
  if (!enabledDevice(n)) return false;
  // No frame, nothing sent: nothing to wait for.
  if (!m_Decode.BuildHistoryRequest(m_TxBuf, kind, chunk)) return false;
  if (SendCommand(n, m_TxBuf, kTxBufferLen) <= 0) return false;
  return WaitHistoryChunk(n);
}

bool SMonitorDevice::WaitHistoryChunk(int n) {
  for (int i = 0; i < 100; ++i) {
    platform::SleepMs(40);
    const int r = ReadAndProcess(n, nullptr);
    // Packed chunks come back as 0xAD frames.
    if (r == kvt::kReplyHistory || r == kvt::kReplyHistoryPacked) return true;
  }
  return false;
}

bool SMonitorDevice::ReadHistory(int n, int kind) {
  const KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return false;
  // Replies of these transports never come through ReadAndProcess.
  if (dev->m_Transport == kTransportZigbee || dev->m_Transport == kTransportCloud) return false;
  switch (dev->m_ModelCode) {
    case 0:
    case 1:
    case 3:
    case 7:
      return ReadHistoryPlain(n, kind);
    default:
      return ReadHistoryPacked(n, kind);
  }
}

bool SMonitorDevice::readHistoryChunks(int n, int kind, const HistoryPlan& plan) {
  for (size_t i = 0; i <= plan.chunks.size(); ++i) {
    KVTDeviceInfo* dev = GetDevice(n);
    if (!dev) return false;
    if (int(i) == plan.progressAfter) dev->m_WaveProgress = plan.progress;
    if (i < plan.chunks.size() && !requestHistoryChunk(n, kind, plan.chunks[i])) return false;
  }
  return true;
}

bool SMonitorDevice::ReadHistoryPacked(int n, int kind) {
  KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return false;
  dev->ClearWave();
  if (!requestHistoryChunk(n, kind, 0)) return false;
  if (!(dev = GetDevice(n))) return false;
  const HistoryPlan plan = PlanPackedHistory(dev->m_WaveCount);
  dev->m_WaveCount = plan.count;
  return readHistoryChunks(n, kind, plan);
}

bool SMonitorDevice::ReadHistoryPlain(int n, int kind) {
  KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return false;
  dev->ClearWave();
  if (!requestHistoryChunk(n, kind, 0)) return false;
  if (!(dev = GetDevice(n))) return false;
  return readHistoryChunks(n, kind, PlanPlainHistory(dev->m_WaveCount));
}

// ---- noise floor

std::string SMonitorDevice::GetNoiseReport(float limit) const {
  std::string text = "底噪超标：";
  float maxRatio = 0;
  for (int n = 0; n < GetDeviceCount(); ++n) {
    const KVTDeviceInfo* dev = GetDevice(n);
    if (!dev) continue;
    // Held to a range whose rounding cannot overflow; NaN counts as 0.
    const float ratio = std::isnan(dev->m_ChcRatio) ? 0.0f : std::clamp(dev->m_ChcRatio, -1e9f, 1e9f);
    if (ratio >= limit)
      text += "【" + platform::IntToStr(n + 1) + "】=" + platform::IntToStr(static_cast<long long>(ratio + 0.5f)) + ";";
    maxRatio = std::max(maxRatio, ratio);
  }
  return text + "【Max】=" + platform::FormatFixed(maxRatio, 1, 2);
}

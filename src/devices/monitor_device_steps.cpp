// Reply dispatch and the batch steps that bring every device through one job.
#include "devices/monitor_device.h"
#include "devices/transport_table.h"

#include <cstring>

namespace {

bool Unfinished(const KVTDeviceInfo* d) { return d && !d->m_Done && !d->m_StepDone; }

}  // namespace

SMonitorDevice::StepState& SMonitorDevice::stepState(int n) {
  if (size_t(n) >= m_StepStates.size()) m_StepStates.resize(size_t(n) + 1);
  return m_StepStates[size_t(n)];
}

void SMonitorDevice::finishStep(int n, KVTDeviceInfo& dev, StepOutcome outcome) {
  dev.m_StepDone = 1;
  StepState& st = stepState(n);
  st.outcome = outcome;
  const bool wrote = st.write.active;
  st.write.active = false;
  if (wrote && outcome != StepOutcome::kDone) rereadUnconfirmed(n, dev, st.write.type);
}

StepOutcome SMonitorDevice::GetStepOutcome(int n) const {
  if (n < 0 || size_t(n) >= m_StepStates.size()) return StepOutcome::kNone;
  return m_StepStates[size_t(n)].outcome;
}

std::vector<int> SMonitorDevice::DevicesWithOutcome(StepOutcome outcome) const {
  std::vector<int> out;
  for (int n = 0; n < GetDeviceCount(); ++n)
    if (GetStepOutcome(n) == outcome) out.push_back(n);
  return out;
}

int SMonitorDevice::OnDeviceData(int n, uint8_t* frame, int length) {
  KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return -1;
  if (frame == nullptr || length < 1) return 0;
  // The codec marks an echoed point before the write's state is looked at:
  // an echo that comes after the device's write ended (finished or given
  // up) must leave the points as they stand.
  const bool writeEnded = m_Step == kStepWriteMaps && size_t(n) < m_StepStates.size() &&
                          m_StepStates[size_t(n)].write.type != 0 && !m_StepStates[size_t(n)].write.active;
  uint8_t statusBefore[kMapTypeRows][kCalMapPoints];
  if (writeEnded) std::memcpy(statusBefore, dev->m_MapStatus, sizeof statusBefore);
  scrambleAnswerDue(*dev);
  const int r = m_Decode.Decode(frame, length, *dev);
  if (r != kvt::kReplyData && n == m_LogDevice) AddLog(n, m_Hex.BytesToHex(frame, length), "-R:");

  const BatchStep s = m_Step;
  auto byte = [&](int i) { return i < length ? frame[i] : uint8_t(0); };
  if (writeEnded && r == kvt::kReplyMapEcho && byte(kvt::kCmd) == kvt::kCmdMapWrite)
    std::memcpy(dev->m_MapStatus, statusBefore, sizeof statusBefore);
  switch (r) {
    case kvt::kReplyData:
      dev->m_ReportState = 1;
      if (!dev->m_StepDone) StepDevice(n);
      break;
    case kvt::kReplyInfo:
      if (dev->m_IdState == 0) {
        QueryDeviceInfo(n);
        return 0;
      }
      if (dev->m_IdState == 2 && byte(14) == 0) {
        SendInfoFollowUp(n);
        return kvt::kReplyInfo;
      }
      if (s == kStepReadNameMapsVersion) ReadMapPoint(n, 0);
      else if (s == kStepReadIdVersion) continueSensorRead(n, *dev);
      break;
    case kvt::kReplyMapEcho:
      // The codec passes a write echo only while maps are being written; a
      // read of the temperature and humidity map shares the code and
      // answers a write only while one runs.
      if (byte(kvt::kCmd) == kvt::kCmdMapWrite || s == kStepWriteMaps) onMapEcho(n, *dev, frame);
      break;
    case kvt::kReplyMapPoint:
      // The read-backs of a map write are the write's own; they ask for no
      // further points.
      if (s == kStepWriteMaps && size_t(n) < m_StepStates.size() && m_StepStates[size_t(n)].write.active) break;
      if (ReadNextMapPoint(n)) return kvt::kReplyMapPoint;
      if (s == kStepReadNameMapsVersion) QueryVersion(n);
      else if (s == kStepReadMaps) finishStep(n, *dev, StepOutcome::kDone);
      else if (s == kStepReadIdVersion) continueSensorRead(n, *dev);
      break;
    case kvt::kReplySettings:
      if ((byte(2) == 1 && s == kStepInit) || s == kStepReadNameMapsVersion) {
        dev->m_LastTime = 0;
        StepDevice(n);
      }
      break;
    case kvt::kReplyVersion:
      if (dev->m_IdState == 2) {
        SendInfoFollowUp(n);
        return kvt::kReplyVersion;
      }
      if (s == kStepReadNameMapsVersion && !dev->m_StepDone) finishStep(n, *dev, StepOutcome::kDone);
      else if (s == kStepReadIdVersion) continueSensorRead(n, *dev);
      break;
    case kvt::kReplyScramble:
      if (byte(2) == 1 && byte(3) == 9 && s == kStepInit) finishStep(n, *dev, StepOutcome::kDone);
      // Its mode is known now: what went out while it was undecided goes
      // again, in the form it reads, and the step asks again at once.
      resendOnMode(n);
      if ((dev = GetDevice(n)) != nullptr && s == kStepReadIdVersion) continueSensorRead(n, *dev, true);
      break;
    case kvt::kReplyBadScramble:
      SetScrambleMode(0, 0, n);
      break;
    default:
      break;
  }
  return r;
}

void SMonitorDevice::SetStep(BatchStep step, StepDevices devices) {
  if (step == kStepWriteMaps && m_Step != kStepWriteMaps)
    for (StepState& st : m_StepStates) st.reported = false;
  m_Step = step;
  if (const char* text = BatchStepText(step)) m_StepText = text;
  m_Decode.SetStepReplies({.stepRunning = step != kStepNone, .writingMaps = step == kStepWriteMaps});
  if (devices == StepDevices::kKeep) return;
  m_StepStates.clear();
  for (int n = 0; n < GetDeviceCount(); ++n) {
    KVTDeviceInfo* d = GetDevice(n);
    if (!d) continue;
    // Every device is read afresh: none waits to be read again.
    if (step == kStepReadIdVersion) d->m_ReopenedRead = d->m_Reopened;
    if (d->m_Done) continue;
    d->ClearTimes();
    if (step != kStepNone) stepState(n).outcome = StepOutcome::kRunning;
  }
}

bool SMonitorDevice::StepDevice(int n) {
  KVTDeviceInfo* dev = GetDevice(n);
  if (!Unfinished(dev)) return false;
  if (!dev->IntervalElapsed(nowSeconds())) return false;
  const BatchStep s = m_Step;
  if (s == kStepNone) return true;
  StepState& st = stepState(n);
  if (st.outcome == StepOutcome::kNone) st.outcome = StepOutcome::kRunning;

  switch (s) {
    case kStepReadMaps:
      if (ReadNextMapPoint(n)) return true;
      break;
    case kStepWriteMaps:
      return stepWriteParams(n, *dev);
    case kStepNoiseFloor:
      if (!dev->IsMapComplete(m_MapType)) {
        ReadNoiseFloor(n, 2);
        return true;
      }
      break;
    case kStepInit:
      if (dev->IsReportable()) {
        SetFrameFormatBoth(n, 1);
        return true;
      }
      if (dev->m_ScrambleState != 255) {
        SetScrambleMode(1, 1, n);
        return true;
      }
      break;
    case kStepReadNameMapsVersion:
      if (dev->IsReportable()) {
        SetFrameFormatBoth(n, 1);
        dev->m_LastTime = 0;
        return true;
      }
      if (!dev->m_IdKnown) {
        QueryDeviceInfo(n);
        return true;
      }
      if (ReadNextMapPoint(n)) return true;
      if (!dev->m_VersionKnown) {
        QueryVersion(n);
        return true;
      }
      break;
    case kStepReadIdVersion: {
      ++dev->m_StepRetry;
      if (sensorFactsKnown(*dev)) break;
      askMissingFacts(n, *dev);
      // Asked on this last try too; a late answer still fills the record.
      if ((dev = GetDevice(n)) != nullptr && dev->m_StepRetry >= kStepTries)
        finishStep(n, *dev, StepOutcome::kGaveUp);
      return true;
    }
    default:
      break;
  }
  finishStep(n, *dev, StepOutcome::kDone);
  return false;
}

int SMonitorDevice::RunStep() {
  const BatchStep s = m_Step;
  if (s == kStepNone) return 0;
  const int count = GetDeviceCount();
  for (int n = 0; n < count; ++n) StepDevice(n);
  // Done only when every device is: a device merely waiting for its
  // interval is still at work.
  for (int n = 0; n < count; ++n)
    if (Unfinished(GetDevice(n))) return -1;
  return s;
}

int SMonitorDevice::GetStepResult() {
  const BatchStep s = m_Step;
  if (s == kStepNone) return 0;
  const int count = GetDeviceCount();
  if (count == 0) return -1;
  if (s == kStepWriteMaps) {
    for (int n = 0; n < count; ++n) {
      KVTDeviceInfo* d = GetDevice(n);
      if (!Unfinished(d)) continue;
      // Not written to in this step: nothing to wait for.
      if (!stepState(n).write.active) finishStep(n, *d, StepOutcome::kNone);
      else StepDevice(n);
    }
  } else if (s == kStepReadIdVersion) {
    // A sensor that sends no measurements is asked again once its interval
    // passed, and given up after its tries, as one that does.
    for (int n = 0; n < count; ++n)
      if (Unfinished(GetDevice(n))) StepDevice(n);
  }
  for (int n = 0; n < count; ++n)
    if (Unfinished(GetDevice(n))) return -1;
  return s;
}

bool SMonitorDevice::sensorFactsKnown(const KVTDeviceInfo& dev) const {
  // A recording or a computed result has no sensor to ask.
  if (!RecordsLiveKind(dev)) return true;
  if (!dev.m_VersionKnown) return false;
  // Another maker's sensor has a name of its model, and neither ids nor
  // maps to read.
  if (dev.m_Family >= 256) return true;
  const int row = KVTDeviceInfo::MapTypeIndex(m_MapType);
  if (!dev.m_IdKnown) return false;
  if (row < 0) return true;
  for (uint8_t st : dev.m_MapStatus[row])
    if (st == 0) return false;
  return true;
}

bool SMonitorDevice::scrambleAnswerDue(KVTDeviceInfo& dev) {
  if (dev.m_ScrambleAskedAt == 0) return false;
  if (nowSeconds() - dev.m_ScrambleAskedAt <= kModeWaitSeconds) return true;
  // No answer came: the sensor does not switch on command, and what it
  // sends is read as it comes.
  dev.m_ScrambleAskedAt = 0;
  return false;
}

bool SMonitorDevice::askMissingFacts(int n, KVTDeviceInfo& dev) {
  // Its answers could not be read before it answered the scrambling
  // question, which asks for them again.
  if (scrambleAnswerDue(dev)) return true;
  const bool ownProtocol = dev.m_Family < 256;
  const bool id = ownProtocol && !dev.m_IdKnown, version = !dev.m_VersionKnown;
  // The id first, the version after it: its reply, with the longer
  // hardware id, comes last and names the map files as at start-up.
  if (id) QueryDeviceInfo(n);
  if (version) QueryVersion(n);
  // The rest of the map follows point by point with the replies.
  const bool map = ownProtocol && ReadNextMapPoint(n);
  return id || version || map;
}

void SMonitorDevice::continueSensorRead(int n, KVTDeviceInfo& dev, bool askAgain) {
  if (!Unfinished(&dev)) return;
  // It answers: its tries start again. What is still missing was asked by
  // the try that this answers, unless the answers before it could not be
  // read (`askAgain`).
  dev.m_StepRetry = 0;
  if (sensorFactsKnown(dev)) finishStep(n, dev, StepOutcome::kDone);
  else if (askAgain) askMissingFacts(n, dev);
}

// What the window keeps of the sensor behind each device entry (its last
// sample, whether it has sent one, the calibration reading, whose records
// the store holds) follows the device record: forgotten when the place
// opens again, and the records kept with the sensor that sent them.
#include <QLabel>
#include <QLineEdit>

#include "app/form_main.h"

void TFormMain::FollowReopenedPlaces() {
  const int count = std::min(m_MonitorDevice->GetDeviceCount(), kSlots);
  for (int n = 0; n < count; ++n) FollowReopenedPlace(n);
}

void TFormMain::FollowReopenedPlace(int n) {
  const KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
  SDeviceState* st = m_DeviceStates->At(n);
  if (!dev || !st || st->reopened == dev->m_Reopened) return;
  st->reopened = dev->m_Reopened;
  // Whoever answers now has sent nothing yet.
  st->sampled = false;
  if (st->live) st->live->m_Current = SAirData{};
  if (st->second) st->second->m_Current = SAirData{};
  m_DeviceStates->BeginStretch(n, st->label);
  if (n == m_OldPM25Device) ClearCurrentValue();
  RewriteDeviceLine(n);
}

void TFormMain::NoteSensorOf(int n, int code) {
  SMonitorDevice& md = *m_MonitorDevice;
  const KVTDeviceInfo* dev = md.GetDevice(n);
  const SDeviceState* st = m_DeviceStates->At(n);
  if (!dev || !st) return;
  // A measurement of a sensor that said who it is tells nothing new (and
  // comes many times a second).
  const bool sample = code == kvt::kReplyData || code == kvt::kReplyRaw || code == kvt::kReplyParam2;
  if (sample && !st->stretches.empty() && st->stretches.back().sensor.Known()) return;
  m_DeviceStates->NoteSensor(n, SensorIdentity::Of(*dev), md.GetDeviceLabel(n));
  // Another sensor than the one before: the records so far go with it.
  if (m_DeviceStates->SettleStretches(n, m_RecordInterval >= 0, false) && m_ViewKind == app::kViewLiveCurves)
    ShowCurves(m_DisplayMode);
}

void TFormMain::ReadReopenedSensors() {
  if (!m_MonitorDevice->ReadReopenedSensors().empty())
    LabelTaskInfo1->setText(app::Q(m_MonitorDevice->GetStepText()));
}

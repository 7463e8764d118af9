// The stretches of a device entry's live store: each sensor's records kept
// with that sensor when another one answers at the same place.
#include <algorithm>

#include "app/device_states.h"

namespace {

int IndexAt(const SRecordData& s, uint64_t seconds) {
  const uint64_t step = std::max<uint32_t>(s.m_StepSeconds, 1);
  return static_cast<int>(std::min<uint64_t>(seconds / step, uint64_t(s.m_LastIndex + 1)));
}

uint64_t SecondsAt(const SRecordData& s) {
  return uint64_t(s.m_LastIndex + 1) * std::max<uint32_t>(s.m_StepSeconds, 1);
}

}  // namespace

void SDeviceStates::BeginStretch(int n, const std::string& labelNow) {
  SDeviceState* st = At(n);
  if (!st || !st->live) return;
  if (st->stretches.empty()) st->stretches.push_back(StoreStretch{});
  StoreStretch& last = st->stretches.back();
  const uint64_t now = SecondsAt(*st->live);
  // A stretch without a record holds nothing to keep apart: it starts
  // again for whoever answers now.
  if (now <= last.fromSeconds) {
    last.sensor = {};
    last.label.clear();
    return;
  }
  if (last.label.empty()) last.label = labelNow;
  st->stretches.push_back(StoreStretch{now, {}, ""});
}

void SDeviceStates::NoteSensor(int n, const SensorIdentity& sensor, const std::string& label) {
  SDeviceState* st = At(n);
  if (!st) return;
  if (st->stretches.empty()) st->stretches.push_back(StoreStretch{});
  StoreStretch& last = st->stretches.back();
  if (sensor.Known()) last.sensor = sensor;
  last.label = label;
}

bool SDeviceStates::SettleStretches(int n, bool keepIndex, bool forSave) {
  SDeviceState* st = At(n);
  if (!st || !st->live || st->stretches.size() < 2) return false;
  std::vector<StoreStretch>& parts = st->stretches;
  const StoreStretch& now = parts.back();
  const bool known = now.sensor.Known();
  if (!known && !forSave) return false;

  SRecordData& live = *st->live;
  const uint64_t step = std::max<uint32_t>(live.m_StepSeconds, 1);
  struct Range {
    int first, end;
  };
  std::vector<Range> gone;
  std::vector<StoreStretch> kept;
  int taken = 0;  // records taken out before the stretch looked at
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    const StoreStretch& e = parts[k];
    const bool goes = known ? CompareSensors(e.sensor, now.sensor) != SensorMatch::kSame : e.sensor.Known();
    const Range r{IndexAt(live, e.fromSeconds), IndexAt(live, parts[k + 1].fromSeconds)};
    // Without memory for the copy its records stay where they are.
    SRecordStorePtr copy(goes && r.first < r.end ? SRecordData_CopyRange(&live, r.first, r.end) : nullptr);
    if (goes && r.first < r.end && copy) {
      SDeviceState piece;
      piece.live = std::move(copy);
      piece.label = e.label.empty() ? st->label : e.label;
      piece.colour = st->colour;
      m_Departed.push_back(std::move(piece));
      gone.push_back(r);
      if (!keepIndex) taken += r.end - r.first;
    } else if (!goes || r.first < r.end) {
      // It stays: its boundary moves down by what went before it.
      StoreStretch moved = e;
      moved.fromSeconds = uint64_t(std::max(r.first - taken, 0)) * step;
      kept.push_back(moved);
    }
  }
  if (gone.empty() && kept.size() + 1 == parts.size()) {
    // Nothing went: with the sensor known, its stretches are one.
    if (known) parts = {StoreStretch{0, now.sensor, now.label}};
    return false;
  }
  int removed = 0;
  for (const Range& g : gone) {
    if (keepIndex) {
      SRecordData_ZeroRange(&live, g.first, g.end);
    } else {
      SRecordData_RemoveRange(&live, g.first - removed, g.end - removed);
      removed += g.end - g.first;
    }
  }
  StoreStretch last = now;
  last.fromSeconds -= uint64_t(taken) * step;
  if (known) {
    parts = {StoreStretch{0, now.sensor, now.label}};
  } else {
    kept.push_back(last);
    parts = std::move(kept);
  }
  return true;
}

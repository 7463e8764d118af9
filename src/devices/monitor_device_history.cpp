/*
 * Turns the value count reported by history chunk 0 into the ordered chunk numbers still to
 * request, plus the progress value and the point at which it is set.
 */
#include "devices/monitor_device_history.h"

#include <algorithm>

HistoryPlan PlanPackedHistory(int waveCount) {
  HistoryPlan plan;
  plan.count = std::clamp(waveCount, 0, 299);
  const int g = plan.count / 12;
  for (int c = 1; c <= 3 * g - 1; ++c) plan.chunks.push_back(c);
  plan.progress = plan.count;
  plan.progressAfter = int(plan.chunks.size());
  const int r = plan.count - 12 * g;
  // Worked example: a count of 30 gives g 2 and chunks 1 to 5, and r 6 adds 2 more, chunks 6 and
  // 7.
  const int extra = r == 0 ? 0 : r <= 2 ? 1 : r <= 7 ? 2 : 3;
  for (int c = 3 * g; c < 3 * g + extra; ++c) plan.chunks.push_back(c);
  return plan;
}

HistoryPlan PlanPlainHistory(int waveCount) {
  HistoryPlan plan;
  plan.count = std::max(waveCount, 0);
  // Worked example: a count of 30 gives k 4 and chunks 1 to 3, and rest 6 adds chunk 4, with
  // progress 30.
  const int k = std::min((plan.count / 12) * 2, 48);
  for (int c = 1; c <= k - 1; ++c) plan.chunks.push_back(c);
  const int rest = plan.count % 12;
  plan.progress = 6 * k + rest;
  plan.progressAfter = int(plan.chunks.size());
  const int extra = (rest + 5) / 6;
  for (int c = k; c < k + extra; ++c) plan.chunks.push_back(c);
  return plan;
}

// Which history chunks a device is asked for once chunk 0 has told how many
// values it holds. Two chunk layouts exist: packed chunks (12 values in
// every 3 chunks) and plain chunks (6 values each).
#pragma once

#include <vector>

struct HistoryPlan {
  int count = 0;            // values to read (packed: held below 300)
  int progress = 0;         // what m_WaveProgress is set to
  std::vector<int> chunks;  // chunk numbers to request after chunk 0, in order
  int progressAfter = 0;    // chunks requested before m_WaveProgress is set
};

// Packed: count := at most 299; g := count / 12 whole groups; chunks 1 to
// 3g - 1, then 0-3 extra chunks for the rest (0 for none, 1 for 1-2 values,
// 2 for 3-7, 3 for 8-11).
HistoryPlan PlanPackedHistory(int waveCount);
// Plain: k := (count / 12) * 2, at most 48; chunks 1 to k - 1, then
// ((count mod 12) + 5) / 6 chunks from k on.
HistoryPlan PlanPlainHistory(int waveCount);

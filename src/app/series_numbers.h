// Which of the window's numbered chart series holds what. Series[k] is
// series k (index 0 unused): the live chart holds one curve per device,
// the mapping chart one map curve per device, the averaged dot view and ten
// point series. The analysis commands draw into fixed series over the live
// curves, so clearing the live curves clears theirs too.
#pragma once

#include <cstddef>

namespace app {

// ---- live chart: device n (0..49) has curve n + 1
inline constexpr int kLiveCurves = 50;
inline constexpr int kFirstLiveSeries = 1;
inline constexpr int kLastLiveSeries = kLiveCurves;
constexpr int LiveSeries(int n) { return n + 1; }

// ---- mapping chart: map curves of devices 0..29, the averaged dot view,
// map curves of devices 30..49 (calmath::MapSeriesIndex), then point series
// no view draws.
inline constexpr int kFirstMapSeries = 51;
inline constexpr int kAvgDotsSeries = 81;  // also the correlation's pairs
inline constexpr int kLastMapSeries = 101;
inline constexpr int kFirstPointSeries = 102;
inline constexpr int kLastPointSeries = 111;
inline constexpr std::size_t kSeriesCount = kLastPointSeries + 1;
static_assert(kLastMapSeries == kFirstMapSeries + kLiveCurves, "a map curve per device and the dot view");

// ---- fixed series of the analysis commands
// The window's own laser recording: group sums, histogram, next samples.
inline constexpr int kOwnRecordingSeries = 1;
// Fluctuation of a series (or of the group sums) and the group means beside it.
inline constexpr int kFluctuationSeries = 10;
inline constexpr int kGroupMeanSeries = 11;
// Stored records replayed through the laser curve and smoothing.
inline constexpr int kReplayPM25Series = 1;
inline constexpr int kReplayPM10Series = 2;
inline constexpr int kReplayRaw10Series = 3;
inline constexpr int kStoredPM25Series = 4;
inline constexpr int kStoredPM10Series = 5;
// The firmware filter's result; the second one only for the stepped input.
inline constexpr int kFilterSeries = 3;
inline constexpr int kFilterSecondSeries = 4;
// Centre curve of the variance report.
inline constexpr int kCentreCurveSeries = 50;
// Reference log (small and large counts), the device series read from a
// recording, their scatter plot and its line fit.
inline constexpr int kReferenceSmallSeries = 1;
inline constexpr int kReferenceLargeSeries = 2;
inline constexpr int kDeviceCount1umSeries = 3;
inline constexpr int kDeviceCount25umSeries = 4;
inline constexpr int kDevicePM25Series = 2;
inline constexpr int kScatterSeries = 5;
inline constexpr int kLineFitSeries = 1;
// Arrays 1 and 3 of the window's curve-fitting data.
inline constexpr int kFittingArray1Series = 1;
inline constexpr int kFittingArray3Series = 3;
// Raw PM2.5 and PM10 averages of the raw-values display mode.
inline constexpr int kRawPM25Series = 1;
inline constexpr int kRawPM10Series = 2;
// Marks are shown on the first ten live curves and on this one.
inline constexpr int kExtraMarkedSeries = 27;

}  // namespace app

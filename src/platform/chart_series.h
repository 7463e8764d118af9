// Chart data as plain values: what the analysis code draws, without any
// widget. The windows render these later through a thin adapter that
// decimates; every change bumps `version` so the adapter can tell what to
// push again.
//
// Curves run to millions of points, so a point costs four bytes: its y as a
// float, its x only when it is not the point's number. Colours and labels
// are kept once per run of points that share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The toolkit's "default colour": the series colour is used.
inline constexpr Rgb kSeriesColour{1, 2, 3};

enum class SeriesKind { Line, Point, HorizBar };

// Shape of the markers drawn at the points of a line or point series.
enum class MarkerShape { None, Square, Circle, Triangle, DownTriangle, Star };

struct ChartPoint {
  double x = 0, y = 0;
};

struct ChartBar {
  double start = 0, end = 0, height = 0;
};

class ChartSeries {
 public:
  explicit ChartSeries(SeriesKind kind = SeriesKind::Line) : kind_(kind) {}

  // Adds y at x = number of points so far.
  void AddY(double y, const std::string& label = "", Rgb colour = kSeriesColour);
  void AddXY(double x, double y, const std::string& label = "", Rgb colour = kSeriesColour);
  // Adds ys[0 .. n-1] as AddY would, one after the other, all with the
  // same label and colour.
  void AddYs(const float* ys, size_t n, const std::string& label = "", Rgb colour = kSeriesColour);
  void AddBar(double start, double end, double height, const std::string& label = "",
              Rgb colour = kSeriesColour);
  // Removes every point (keeping the room they took).
  void Clear();
  // Reserves room for n more points.
  void Reserve(size_t n);

  void SetActive(bool on);
  void SetColour(Rgb c);
  void SetTitle(const std::string& t);
  void SetShowMarks(bool on);
  void SetMarkerShape(MarkerShape m);

  SeriesKind kind() const { return kind_; }
  bool active() const { return active_; }
  Rgb colour() const { return colour_; }
  const std::string& title() const { return title_; }
  bool showMarks() const { return marks_; }
  MarkerShape markerShape() const { return shape_; }
  size_t count() const { return kind_ == SeriesKind::HorizBar ? bars_.size() : ys_.size(); }

  double x(size_t i) const { return xs_.empty() ? static_cast<double>(i) : xs_[i]; }
  double y(size_t i) const { return ys_[i]; }
  // The stored values for renderers: ys() always, xs() only once some point
  // had an x other than its number (empty while x is the point number).
  const std::vector<float>& ys() const { return ys_; }
  const std::vector<float>& xs() const { return xs_; }
  bool xIsIndex() const { return xs_.empty(); }
  // Whether x never decreases from one point to the next.
  bool xSorted() const { return sorted_; }
  const std::vector<ChartBar>& bars() const { return bars_; }

  // Label and colour of point (or bar) i ("" and the series colour when none
  // was given).
  std::string label(size_t i) const;
  Rgb pointColour(size_t i) const;
  // Whether any point carries a text label.
  bool hasLabels() const { return labelled_ > 0; }

  // Points start .. the next run's start - 1 were given `colour`
  // (kSeriesColour: the series' own). Before the first run: the series'.
  struct ColourRun {
    size_t start;
    Rgb colour;
  };
  const std::vector<ColourRun>& colourRuns() const { return colours_; }

  uint64_t version() const { return version_; }
  // Bumped by Clear only: between two equal values the points were only
  // appended to, which lets a decimation cache keep what it already did.
  uint64_t clears() const { return clears_; }

 private:
  struct LabelRun {
    size_t start;
    uint32_t offset, length;  // in labelText_
  };
  void noteExtra(size_t index, const std::string& label, Rgb colour);
  void grow();
  std::string runText(const LabelRun& r) const { return labelText_.substr(r.offset, r.length); }

  SeriesKind kind_;
  std::vector<float> ys_, xs_;
  std::vector<ChartBar> bars_;
  std::vector<ColourRun> colours_;
  std::vector<LabelRun> labels_;
  std::string labelText_;
  bool sorted_ = true;
  bool active_ = true;
  Rgb colour_{255, 0, 0};
  std::string title_;
  bool marks_ = false;
  MarkerShape shape_ = MarkerShape::Circle;
  size_t labelled_ = 0;
  uint64_t version_ = 0;
  uint64_t clears_ = 0;
};

// A text that stands at value x of an axis.
struct AxisLabel {
  double x;
  std::string text;
  bool operator==(const AxisLabel&) const = default;
};

struct ChartAxis {
  double min = 0, max = 100;
  bool automatic = true;
  std::string title;
};

// A chart panel's own settings: title lines, axes and legend.
struct ChartModel {
  std::vector<std::string> titleLines;
  ChartAxis left, bottom;
  bool legend = true;
  uint64_t version = 0;
  void SetTitle(const std::vector<std::string>& lines) { titleLines = lines; ++version; }
  void SetLeftAxis(double mn, double mx) { left.min = mn; left.max = mx; left.automatic = false; ++version; }
  void SetBottomAxis(double mn, double mx) { bottom.min = mn; bottom.max = mx; bottom.automatic = false; ++version; }
};

}  // namespace platform

// The thin adapter between plain chart series (what the workbench draws
// into) and Qt Charts. It never appends point by point: each changed series
// gets one replace() with its min/max envelope decimated to the plot's pixel
// width, at most once per event-loop turn. Marks are small images in the
// series' shape; horizontal-bar series are painted by one overlay item; the
// point labels of a curve stand on the bottom axis.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "app/chart_marks.h"
#include "platform/chart_series.h"
#include "platform/decimate.h"

QT_BEGIN_NAMESPACE
class QChart;
class QXYSeries;
class QValueAxis;
class QCategoryAxis;
QT_END_NAMESPACE

namespace app {

class ChartBarOverlay;

class ChartBinding : public QObject {
  Q_OBJECT
 public:
  // Series are added to `chart` and attached to its two value axes.
  ChartBinding(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis, QObject* parent = nullptr);

  // Shows `src` (which must outlive the binding or be unbound) in the chart.
  // A horizontal-bar series has no Qt series of its own: nullptr.
  QXYSeries* bind(const platform::ChartSeries* src);
  void unbindAll();

  // Asks for a sync at the next turn of the event loop; repeated requests
  // before it runs cost nothing.
  void requestSync();
  // Pushes every series whose data changed since its last push (or every
  // series when the visible range or width changed).
  void syncNow();

  // Points shown with markers when at most this many are visible.
  static constexpr int kMarkerLimit = 60;
  // Size of a mark in pixels.
  static constexpr int kMarkSize = 7;
  // About this many point labels on the bottom axis.
  static constexpr int kAxisLabels = 10;
  int pushCount() const { return pushes_; }
  // The axis that shows point labels (nullptr until a curve had labels);
  // while it shows them the plain bottom axis is hidden.
  QCategoryAxis* labelAxis() const { return labels_; }
  ChartBarOverlay* barOverlay() const { return overlay_; }

 private:
  struct Binding {
    const platform::ChartSeries* src;
    QPointer<QXYSeries> dst;
    uint64_t version;
    platform::DecimationCache cache;
    // The mark image set on dst, to set it again only when it changes.
    platform::MarkerShape markShape = platform::MarkerShape::None;
    platform::Rgb markColour{};
  };
  void syncBars(bool viewChanged);
  void syncLabels();

  QChart* chart_;
  QValueAxis* x_;
  QValueAxis* y_;
  std::vector<Binding> bindings_;
  struct BarBinding {
    const platform::ChartSeries* src;
    uint64_t version;
  };
  std::vector<BarBinding> bars_;
  ChartBarOverlay* overlay_ = nullptr;  // owned by the chart
  QCategoryAxis* labels_ = nullptr;      // owned by the chart
  std::vector<AxisLabel> shownLabels_;
  bool pending_ = false;
  int pushes_ = 0;
  double lastMin_ = 0, lastMax_ = 0;
  int lastWidth_ = 0;
};

}  // namespace app

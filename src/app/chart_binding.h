// The thin adapter between plain chart series (what the workbench draws
// into) and Qt Charts. It never appends point by point: each changed series
// gets one replace() with its min/max envelope decimated to the plot's pixel
// width, at most once per event-loop turn.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "platform/chart_series.h"
#include "platform/decimate.h"

QT_BEGIN_NAMESPACE
class QChart;
class QXYSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace app {

class ChartBinding : public QObject {
  Q_OBJECT
 public:
  // Series are added to `chart` and attached to its two value axes.
  ChartBinding(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis, QObject* parent = nullptr);

  // Shows `src` (which must outlive the binding or be unbound) in the chart.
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
  int pushCount() const { return pushes_; }

 private:
  struct Binding {
    const platform::ChartSeries* src;
    QPointer<QXYSeries> dst;
    uint64_t version;
    platform::DecimationCache cache;
  };
  QChart* chart_;
  QValueAxis* x_;
  QValueAxis* y_;
  std::vector<Binding> bindings_;
  bool pending_ = false;
  int pushes_ = 0;
  double lastMin_ = 0, lastMax_ = 0;
  int lastWidth_ = 0;
};

}  // namespace app

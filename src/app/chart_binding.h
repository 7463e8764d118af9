// The thin adapter between plain chart series (what the workbench draws
// into) and the chart library. The library draws the frame: title, axes,
// grid and legend. The curves themselves are drawn by the adapter into one
// image over the plot area: each series decimated to the plot's pixel width
// (see CurveEnvelope), each piece in the colour its points were given,
// markers at every point when they fit and at every k-th point when they do
// not. Marks (the point's label or value) are drawn on top; horizontal-bar
// series are painted by one overlay item. Changes reach the screen at most
// once per event-loop turn.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

#include "app/chart_marks.h"
#include "app/chart_raster.h"
#include "platform/chart_series.h"
#include "platform/decimate.h"

QT_BEGIN_NAMESPACE
class QChart;
class QPainter;
class QRectF;
class QXYSeries;
class QValueAxis;
class QCategoryAxis;
QT_END_NAMESPACE

namespace app {

class ChartBarOverlay;
class ChartCurveLayer;

class ChartBinding : public QObject {
  Q_OBJECT
 public:
  // Series are drawn over the plot area of `chart`, placed by its two axes.
  ChartBinding(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis, QObject* parent = nullptr);
  ~ChartBinding() override;

  // Shows `src` (which must outlive the binding or be unbound) in the chart,
  // over the series bound before it.
  void bind(const platform::ChartSeries* src);
  // Lets go of every series and of the bottom axis' labeler.
  void unbindAll();

  // Asks for a sync at the next turn of the event loop; repeated requests
  // before it runs cost nothing.
  void requestSync();
  // Brings every series whose data changed since its last sync (or every
  // series when the visible range or width changed) up to date and asks for
  // a repaint.
  void syncNow();

  // Texts for the bottom axis at round values of x in [xmin, xmax], about
  // `most` of them. Without one, or when it gives none, the point labels of
  // the first shown curve that has labels stand there, or plain numbers.
  using AxisLabeler = std::function<std::vector<AxisLabel>(double xmin, double xmax, int most)>;
  void setBottomLabeler(AxisLabeler labeler);

  // Draws the curves into `r`, sized for a plot area of w x h pixels
  // (`scale` pixels per unit of the scene). Called when the plot is painted.
  void rasterise(ChartRaster& r, int w, int h, double scale);
  // Draws the marks of the series that show them over `area`.
  void paintMarks(QPainter* p, const QRectF& area);
  // The colours `src` was drawn in at the last rasterise (lines and markers).
  std::vector<platform::Rgb> drawnColours(const platform::ChartSeries* src) const;
  // Brings the image over the plot area up to date now (as painting would).
  void rasteriseNow();

  // Size of a marker in pixels.
  static constexpr int kMarkerSize = 7;
  // Markers and marks of a dense curve stand at least this many pixels apart.
  static constexpr double kMarkerSpacing = 12;
  static constexpr double kMarkSpacing = 60;
  // About this many labels on the bottom axis.
  static constexpr int kAxisLabels = 10;
  // Number of series brought up to date so far.
  int pushCount() const { return pushes_; }
  // The axis that shows texts (nullptr until one was needed); while it
  // shows them the plain bottom axis is hidden.
  QCategoryAxis* labelAxis() const;
  ChartBarOverlay* barOverlay() const { return overlay_; }

 private:
  struct Binding {
    const platform::ChartSeries* src;
    QPointer<QXYSeries> legend;  // an empty series that gives the legend its entry
    uint64_t version;
    platform::CurveEnvelope envelope;
    std::vector<platform::Rgb> drawn;
  };
  // Notes the visible range and the plot's width in columns; true when
  // either differs from the last time.
  bool viewMoved(int columns);
  // Decimates again the series whose data changed (every one when `all`);
  // true when any was.
  bool refresh(bool all);
  void drawSeries(Binding& b, ChartRaster& r, double scale);
  void syncBars(bool viewChanged);
  void syncLabels();
  const MarkMask& maskFor(platform::MarkerShape shape, int size);

  // The chart may go first when its window is torn down.
  QPointer<QChart> chart_;
  QPointer<QValueAxis> x_, y_;
  std::vector<Binding> bindings_;
  struct BarBinding {
    const platform::ChartSeries* src;
    uint64_t version;
  };
  std::vector<BarBinding> bars_;
  ChartCurveLayer* layer_ = nullptr;     // owned by the chart
  ChartBarOverlay* overlay_ = nullptr;   // owned by the chart
  QPointer<QCategoryAxis> labels_;       // owned by the chart
  AxisLabeler labeler_;
  std::vector<AxisLabel> shownLabels_;
  std::map<std::pair<int, int>, MarkMask> masks_;
  ChartRaster scratch_;
  bool pending_ = false;
  int pushes_ = 0;
  double lastMin_ = 0, lastMax_ = 0;
  int lastColumns_ = 0;
  double scale_ = 1;  // pixels per scene unit at the last paint
  // The plot's pixel mapping during a rasterise.
  double px0_ = 0, pxScale_ = 1, py0_ = 0, pyScale_ = 1;
};

}  // namespace app

// One chart panel of a window: the chart library's view, chart and two
// value axes behind a plain widget, with the adapter that draws the plain
// series into it. Windows use only this class; nothing outside the adapter
// names the library's types.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <string>
#include <vector>

#include "app/chart_binding.h"
#include "platform/chart_series.h"

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QValueAxis;
QT_END_NAMESPACE

namespace app {

class ChartPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ChartPanel(QWidget* parent = nullptr);
  ~ChartPanel() override;

  // Series shown in this panel, later ones over earlier ones (see
  // ChartBinding::bind).
  void bind(const platform::ChartSeries* src) { binding_->bind(src); }
  void unbindAll() { binding_->unbindAll(); }
  void requestSync() { binding_->requestSync(); }
  void syncNow() { binding_->syncNow(); }
  void setBottomLabeler(ChartBinding::AxisLabeler labeler) { binding_->setBottomLabeler(std::move(labeler)); }

  // Title lines, axis titles and ranges, legend. An automatic axis takes the
  // range given here (the data's).
  void apply(const platform::ChartModel& m, double xmin, double xmax, double ymin, double ymax);
  void setBackground(platform::Rgb c);

  // What the panel shows, for the window's own checks and for tests.
  std::string titleText() const;
  std::string bottomTitle() const;
  double xMin() const;
  double xMax() const;
  // The texts under the bottom axis (empty while it shows plain numbers).
  std::vector<std::string> bottomTexts() const;
  // The colours `src` is drawn in (lines and markers), drawn now if needed.
  std::vector<platform::Rgb> drawnColours(const platform::ChartSeries* src);
  // The panel as it would appear on screen, and where chart value (x, y)
  // lands in that image.
  QImage grabImage();
  QPoint pixelAt(double x, double y) const;
  ChartBinding* binding() const { return binding_; }

 signals:
  void doubleClicked();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QChartView* view_;
  QChart* chart_;
  QValueAxis* x_;
  QValueAxis* y_;
  ChartBinding* binding_;
};

}  // namespace app

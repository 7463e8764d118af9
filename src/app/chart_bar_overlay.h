// Horizontal bars (start, end, height) and their labels drawn over a
// chart's plot area as one light graphics item, however many bars there
// are. Values are mapped through the chart's two value axes at paint time,
// so a new range or plot size only needs a repaint.
#pragma once

#include <QGraphicsItem>
#include <QPointer>
#include <vector>

#include "platform/chart_series.h"

QT_BEGIN_NAMESPACE
class QChart;
class QValueAxis;
QT_END_NAMESPACE

namespace app {

class ChartBarOverlay : public QGraphicsItem {
 public:
  // Becomes a child item of `chart`, which owns it.
  ChartBarOverlay(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis);

  // Bar series shown (each must outlive the overlay or be removed).
  void add(const platform::ChartSeries* src) { series_.push_back(src); }
  void clear() { series_.clear(); }
  // Call when the plot area moved or resized.
  void areaChanged();

  // Bar thickness in pixels, and the room between a bar and its label.
  static constexpr double kThickness = 8;
  static constexpr double kLabelGap = 3;

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QChart* chart_;
  QPointer<QValueAxis> x_, y_;
  std::vector<const platform::ChartSeries*> series_;
  QRectF area_;
};

}  // namespace app

// The curves of a chart as one image over its plot area. The image is drawn
// again only when the data, the axes or the plot's size changed; otherwise a
// repaint only copies it.
#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QPointer>

#include "app/chart_raster.h"

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace app {

class ChartBinding;

class ChartCurveLayer : public QGraphicsItem {
 public:
  // Becomes a child item of `chart`, which owns it; `binding` draws into it.
  ChartCurveLayer(QChart* chart, ChartBinding* binding);

  // The curves changed: drawn again at the next paint.
  void changed();
  // Call when the plot area moved or resized.
  void areaChanged();
  // Draws the image now if it is out of date (at the last paint's scale).
  void ensure();

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  void draw(double scale);

  QChart* chart_;
  QPointer<ChartBinding> binding_;
  QRectF area_;
  ChartRaster raster_;
  QImage image_;
  double scale_ = 1;
  bool dirty_ = true;
};

}  // namespace app

/*
 * Keeps the chart's curves as one cached image over the plot area and redraws it only when
 * something made it stale. changed() and areaChanged() mark it stale. paint() reads the device's
 * pixel ratio, and draw() has the binding rasterise into raster_ and copies the result into
 * image_. paint() then draws that image and lets the binding paint marks over it. ensure() runs
 * the same check outside painting, at the last paint's scale.
 */
#include "app/chart_curve_layer.h"

#include <QChart>
#include <QPainter>
#include <QPaintDevice>
#include <cmath>

#include "app/chart_binding.h"

namespace app {

ChartCurveLayer::ChartCurveLayer(QChart* chart, ChartBinding* binding)
    : QGraphicsItem(chart), chart_(chart), binding_(binding), area_(chart->plotArea()) {
  setZValue(8);  // over the grid and the library's own series, under the bars
  setAcceptedMouseButtons(Qt::NoButton);
}

void ChartCurveLayer::changed() {
  dirty_ = true;
  update();
}

void ChartCurveLayer::areaChanged() {
  // prepareGeometryChange must come before area_ changes, because boundingRect returns area_ and
  // the scene needs the old bounds to repaint them.
  if (chart_->plotArea() != area_) {
    prepareGeometryChange();
    area_ = chart_->plotArea();
    dirty_ = true;
  }
  update();
}

QRectF ChartCurveLayer::boundingRect() const { return area_; }

void ChartCurveLayer::draw(double scale) {
  // Example: a plot 400.3 units wide at scale 2 gives ceil(800.6) = 801 pixel columns.
  const int w = static_cast<int>(std::ceil(area_.width() * scale));
  const int h = static_cast<int>(std::ceil(area_.height() * scale));
  if (!dirty_ && scale == scale_ && image_.width() == w && image_.height() == h) return;
  scale_ = scale;
  dirty_ = false;
  if (binding_) binding_->rasterise(raster_, w, h, scale);
  if (image_.width() != w || image_.height() != h) image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  if (image_.isNull()) return;
  // bytesPerLine is in bytes, so dividing by 4 gives the stride in 32-bit pixels.
  raster_.CopyArgb(reinterpret_cast<uint32_t*>(image_.bits()), image_.bytesPerLine() / 4);
  image_.setDevicePixelRatio(scale);
}

void ChartCurveLayer::ensure() { draw(scale_); }

void ChartCurveLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (area_.isEmpty()) return;
  const double scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  draw(scale);
  painter->drawImage(area_.topLeft(), image_);
  if (binding_) binding_->paintMarks(painter, area_);
}

}  // namespace app

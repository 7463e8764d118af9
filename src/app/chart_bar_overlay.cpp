/*
 * Paints every active registered bar series as a filled strip at its height, followed by its
 * label, inside the plot area cached in area_. boundingRect returns that cached rectangle, so
 * areaChanged has to announce a change of geometry before replacing it. Nothing is cached between
 * paints: the axes are read anew each time.
 */
#include "app/chart_bar_overlay.h"

#include <QChart>
#include <QFontMetricsF>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>

namespace app {

ChartBarOverlay::ChartBarOverlay(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis)
    : QGraphicsItem(chart), chart_(chart), x_(xAxis), y_(yAxis), area_(chart->plotArea()) {
  // Mouse buttons are refused so that clicks pass through to the chart below.
  setZValue(10);  // over the series
  setAcceptedMouseButtons(Qt::NoButton);
}

void ChartBarOverlay::areaChanged() {
  if (chart_->plotArea() != area_) {
    // The scene must be told before boundingRect's result changes, or it keeps indexing the item
    // by the old rectangle.
    prepareGeometryChange();
    area_ = chart_->plotArea();
  }
  update();
}

QRectF ChartBarOverlay::boundingRect() const { return area_; }

void ChartBarOverlay::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (!x_ || !y_ || area_.isEmpty()) return;
  const double x0 = x_->min(), xs = x_->max() - x0, y0 = y_->min(), ys = y_->max() - y0;
  // A zero, inverted or NaN axis span would make the divisions in px and py meaningless.
  if (!(xs > 0) || !(ys > 0)) return;
  const auto px = [&](double x) { return area_.left() + (x - x0) / xs * area_.width(); };
  const auto py = [&](double y) { return area_.bottom() - (y - y0) / ys * area_.height(); };
  painter->save();
  painter->setClipRect(area_);
  const QFontMetricsF fm(painter->font());
  for (const platform::ChartSeries* s : series_) {
    if (!s->active()) continue;
    const auto& bars = s->bars();
    for (size_t i = 0; i < bars.size(); ++i) {
      const platform::ChartBar& b = bars[i];
      // start and end may come in either order.
      const double l = px(std::min(b.start, b.end)), r = px(std::max(b.start, b.end));
      const double y = py(b.height);
      // Bars entirely outside the plot area are skipped; the thickness margin keeps a strip that
      // only partly overlaps the top or bottom edge.
      if (r < area_.left() || l > area_.right() || y + kThickness < area_.top() || y - kThickness > area_.bottom())
        continue;
      const platform::Rgb c = s->pointColour(i);
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor(c.r, c.g, c.b));
      // At least one pixel wide, so a bar of one record still shows.
      const double width = std::max(1.0, r - l);
      painter->drawRect(QRectF(l, y - kThickness / 2, width, kThickness));
      // The label just after the bar's end.
      const std::string label = s->label(i);
      if (label.empty()) continue;
      painter->setPen(QColor(0, 0, 0));
      // The baseline is shifted by half of (ascent - descent), which centres the text on the bar;
      // an ascent of 12 and a descent of 3 put the baseline 4.5 px below y.
      painter->drawText(QPointF(l + width + kLabelGap, y + (fm.ascent() - fm.descent()) / 2),
                        QString::fromStdString(label));
    }
  }
  painter->restore();
}

}  // namespace app

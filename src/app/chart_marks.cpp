/*
 * Draws marker images and picks the point labels that stand on the bottom axis. MarkerImage fills
 * one shape in one colour on a transparent square. PickAxisLabels steps through round x values
 * RoundStep apart across the visible range. For each value it binary-searches for the first point
 * at or after it, and keeps that point's label when the point lies inside the step and the range
 * and its text is new.
 */
#include "app/chart_marks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace app {

QImage MarkerImage(platform::MarkerShape shape, const QColor& colour, int size) {
  using platform::MarkerShape;
  if (shape == MarkerShape::None || size < 1) return {};
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  // The square is left without antialiasing so its edges fill whole pixels.
  p.setRenderHint(QPainter::Antialiasing, shape != MarkerShape::Square);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const double s = size;
  switch (shape) {
    case MarkerShape::Square: p.drawRect(QRectF(0, 0, s, s)); break;
    case MarkerShape::Circle: p.drawEllipse(QRectF(0, 0, s, s)); break;
    case MarkerShape::Triangle: p.drawPolygon(QPolygonF({{s / 2, 0}, {s, s}, {0, s}})); break;
    case MarkerShape::DownTriangle: p.drawPolygon(QPolygonF({{0, 0}, {s, 0}, {s / 2, s}})); break;
    case MarkerShape::Star: {
      // Five points, inner radius 0.4 of the outer.
      QPolygonF star;
      // Ten vertices alternate between the outer and inner radius, starting straight up (-pi/2)
      // and turning pi/5 each time.
      for (int k = 0; k < 10; ++k) {
        const double r = (k % 2 ? 0.4 : 1.0) * s / 2;
        const double a = -M_PI / 2 + k * M_PI / 5;
        star << QPointF(s / 2 + r * std::cos(a), s / 2 + r * std::sin(a));
      }
      p.drawPolygon(star);
      break;
    }
    case MarkerShape::None: break;
  }
  return img;
}

namespace {
// The smallest step of 1, 2 or 5 times a power of ten (at least 1) that
// cuts `span` into at most `most` parts.
double RoundStep(double span, int most) {
  const double raw = span / std::max(1, most);
  // Example: span 95 and most 10 give raw 9.5; unit stays 1 because 10 > 9.5; 1, 2 and 5 fall
  // short, so the step is 10. unit never drops below 1, so steps are never fractional.
  double unit = 1;
  while (unit * 10 <= raw) unit *= 10;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (unit * m >= raw) return unit * m;
  return unit * 10;
}
}  // namespace

std::vector<AxisLabel> PickAxisLabels(const platform::ChartSeries& s, double xmin, double xmax, int most) {
  std::vector<AxisLabel> out;
  const size_t n = s.count();
  if (!s.hasLabels() || n == 0 || !std::isfinite(xmin) || !std::isfinite(xmax) || !(xmax > xmin) || most < 1)
    return out;
  const double step = RoundStep(xmax - xmin, most);
  // The first point at or after x (points in x order).
  const auto firstFrom = [&s, n](double x) {
    // A lower-bound search, so it is only correct while the series' x values ascend.
    size_t lo = 0, hi = n;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (s.x(mid) < x)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  // Labels sit on whole multiples of step starting at the first one at or after xmin, so a wider
  // xmax adds labels without moving the ones already chosen.
  for (double k = std::ceil(xmin / step); k * step <= xmax && int(out.size()) <= most; k += 1) {
    const double x = k * step;
    const size_t i = firstFrom(x);
    if (i == n) break;
    // Example: with step 10 at x = 20, a first point at 34 belongs to a later step, so this step
    // gets no label instead of repeating that point.
    if (s.x(i) >= x + step || s.x(i) > xmax) continue;  // no point in this step
    std::string text = s.label(i);
    if (text.empty() || (!out.empty() && out.back().text == text)) continue;
    out.push_back({s.x(i), std::move(text)});
  }
  return out;
}

}  // namespace app

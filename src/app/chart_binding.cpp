#include "app/chart_binding.h"

#include <QChart>
#include <QColor>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTimer>
#include <QValueAxis>

#include "platform/decimate.h"

namespace app {

ChartBinding::ChartBinding(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis, QObject* parent)
    : QObject(parent), chart_(chart), x_(xAxis), y_(yAxis) {
  chart_->setAnimationOptions(QChart::NoAnimation);
  connect(x_, &QValueAxis::rangeChanged, this, [this] { requestSync(); });
}

QXYSeries* ChartBinding::bind(const platform::ChartSeries* src) {
  QXYSeries* s = src->kind() == platform::SeriesKind::Point ? static_cast<QXYSeries*>(new QScatterSeries)
                                                             : static_cast<QXYSeries*>(new QLineSeries);
  chart_->addSeries(s);
  s->attachAxis(x_);
  s->attachAxis(y_);
  bindings_.push_back({src, s, src->version() - 1, {}});
  requestSync();
  return s;
}

void ChartBinding::unbindAll() {
  for (auto& b : bindings_)
    if (b.dst) {
      chart_->removeSeries(b.dst);
      delete b.dst;
    }
  bindings_.clear();
}

void ChartBinding::requestSync() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] { syncNow(); });
}

void ChartBinding::syncNow() {
  pending_ = false;
  const double mn = x_->min(), mx = x_->max();
  int width = static_cast<int>(chart_->plotArea().width());
  if (width < 100) width = 800;  // not laid out yet: a typical plot width
  const bool viewChanged = mn != lastMin_ || mx != lastMax_ || width != lastWidth_;
  lastMin_ = mn;
  lastMax_ = mx;
  lastWidth_ = width;
  QList<QPointF> pts;
  for (auto& b : bindings_) {
    if (!b.dst) continue;
    const platform::ChartSeries& src = *b.src;
    if (!viewChanged && b.version == src.version()) continue;
    b.version = src.version();
    const auto& shown = b.cache.Update(src, mn, mx, width);
    pts.clear();
    pts.reserve(static_cast<qsizetype>(shown.size()));
    for (const auto& p : shown) pts.append(QPointF(p.x, p.y));
    const auto c = src.colour();
    b.dst->setColor(QColor(c.r, c.g, c.b));
    b.dst->setName(QString::fromStdString(src.title()));
    b.dst->setVisible(src.active());
    b.dst->setPointsVisible(src.showMarks() || shown.size() <= static_cast<size_t>(kMarkerLimit));
    b.dst->replace(pts);
    ++pushes_;
  }
}

}  // namespace app

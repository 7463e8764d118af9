#include "app/chart_binding.h"

#include <QCategoryAxis>
#include <QChart>
#include <QColor>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTimer>
#include <QValueAxis>

#include "app/chart_bar_overlay.h"
#include "platform/decimate.h"

namespace app {

ChartBinding::ChartBinding(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis, QObject* parent)
    : QObject(parent), chart_(chart), x_(xAxis), y_(yAxis) {
  chart_->setAnimationOptions(QChart::NoAnimation);
  connect(x_, &QValueAxis::rangeChanged, this, [this] { requestSync(); });
  // Bars are placed by both axes and the plot area.
  connect(y_, &QValueAxis::rangeChanged, this, [this] {
    if (overlay_) overlay_->update();
  });
  connect(chart_, &QChart::plotAreaChanged, this, [this] {
    if (overlay_) overlay_->areaChanged();
  });
}

QXYSeries* ChartBinding::bind(const platform::ChartSeries* src) {
  if (src->kind() == platform::SeriesKind::HorizBar) {
    if (!overlay_) overlay_ = new ChartBarOverlay(chart_, x_, y_);
    overlay_->add(src);
    bars_.push_back({src, src->version() - 1});
    requestSync();
    return nullptr;
  }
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
  bars_.clear();
  if (overlay_) {
    overlay_->clear();
    overlay_->update();
  }
  syncLabels();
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
  bool anyPushed = false;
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
    // A point series is nothing but its marks; a line shows them when asked
    // or when few points are visible.
    const bool scatter = src.kind() == platform::SeriesKind::Point;
    const bool marks = scatter || src.showMarks() || shown.size() <= static_cast<size_t>(kMarkerLimit);
    const platform::MarkerShape shape = marks ? src.markerShape() : platform::MarkerShape::None;
    if (shape != b.markShape || (shape != platform::MarkerShape::None && !(c == b.markColour))) {
      b.dst->setLightMarker(MarkerImage(shape, QColor(c.r, c.g, c.b), kMarkSize));
      b.markShape = shape;
      b.markColour = c;
    }
    if (shape != platform::MarkerShape::None) b.dst->setMarkerSize(kMarkSize);
    // A point series without a shape of its own keeps the default dots.
    b.dst->setPointsVisible(scatter || shape != platform::MarkerShape::None);
    b.dst->replace(pts);
    ++pushes_;
    anyPushed = true;
  }
  syncBars(viewChanged);
  if (anyPushed || viewChanged) syncLabels();
}

void ChartBinding::syncBars(bool viewChanged) {
  if (!overlay_) return;
  bool changed = viewChanged;
  for (auto& b : bars_) {
    if (b.version == b.src->version()) continue;
    b.version = b.src->version();
    changed = true;
  }
  if (changed) overlay_->areaChanged();
}

void ChartBinding::syncLabels() {
  // The first shown curve that carries labels names the bottom axis.
  std::vector<AxisLabel> picked;
  for (const auto& b : bindings_) {
    if (!b.dst || !b.src->active() || !b.src->hasLabels()) continue;
    picked = PickAxisLabels(*b.src, x_->min(), x_->max(), kAxisLabels);
    if (!picked.empty()) break;
  }
  if (picked.empty()) {
    if (labels_ && labels_->isVisible()) {
      labels_->setVisible(false);
      x_->setVisible(true);
    }
    shownLabels_.clear();
    return;
  }
  if (!labels_) {
    labels_ = new QCategoryAxis;
    labels_->setObjectName("BottomLabels");
    labels_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart_->addAxis(labels_, Qt::AlignBottom);
    connect(x_, &QValueAxis::titleTextChanged, labels_, &QCategoryAxis::setTitleText);
  }
  labels_->setTitleText(x_->titleText());
  if (labels_->min() != x_->min() || labels_->max() != x_->max()) labels_->setRange(x_->min(), x_->max());
  labels_->setStartValue(x_->min());
  if (picked != shownLabels_) {
    for (const QString& l : labels_->categoriesLabels()) labels_->remove(l);
    for (const AxisLabel& l : picked) labels_->append(QString::fromStdString(l.text), l.x);
    shownLabels_ = std::move(picked);
  }
  if (x_->isVisible()) x_->setVisible(false);
  if (!labels_->isVisible()) labels_->setVisible(true);
}

}  // namespace app

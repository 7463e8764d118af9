/*
 * Couples platform ChartSeries to a QChart. Each line or point series gets a QLineSeries or
 * QScatterSeries that gets no points here and carries only the legend's colour, name and
 * visibility, while the curves are drawn into a ChartRaster by drawSeries through the
 * ChartCurveLayer. Horizontal bars go to a ChartBarOverlay instead. Axis, plot-area and binding
 * changes all end in requestSync, which runs a single deferred syncNow. syncNow compares each
 * series' version number with the last one seen, rebuilds the envelopes of changed line series,
 * and updates the legend entries, the bars and the bottom label axis.
 */
#include "app/chart_binding.h"

#include <QCategoryAxis>
#include <QChart>
#include <QColor>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QTimer>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "app/chart_bar_overlay.h"
#include "app/chart_curve_layer.h"

namespace app {

namespace {
QColor ToQColor(platform::Rgb c) { return QColor(c.r, c.g, c.b); }

void NoteColour(std::vector<platform::Rgb>& drawn, platform::Rgb c) {
  if (std::find(drawn.begin(), drawn.end(), c) == drawn.end()) drawn.push_back(c);
}
}  // namespace

ChartBinding::ChartBinding(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis, QObject* parent)
    : QObject(parent), chart_(chart), x_(xAxis), y_(yAxis) {
  chart->setAnimationOptions(QChart::NoAnimation);
  layer_ = new ChartCurveLayer(chart, this);
  // Envelopes depend on the x range, so a new x range needs a full sync.
  connect(xAxis, &QValueAxis::rangeChanged, this, [this] { requestSync(); });
  // A new y range only moves the drawn pixels: the layer and the overlay repaint, but no envelope
  // is rebuilt.
  connect(yAxis, &QValueAxis::rangeChanged, this, [this] {
    if (layer_ && chart_) layer_->changed();
    if (overlay_ && chart_) overlay_->update();
  });
  connect(chart, &QChart::plotAreaChanged, this, [this] {
    if (!chart_) return;
    layer_->areaChanged();
    if (overlay_) overlay_->areaChanged();
    requestSync();
  });
}

// The chart's items belong to the chart; nothing of it is touched here, as
// the chart may already be gone.
ChartBinding::~ChartBinding() = default;

QCategoryAxis* ChartBinding::labelAxis() const { return labels_; }

void ChartBinding::bind(const platform::ChartSeries* src) {
  if (!chart_) return;
  if (src->kind() == platform::SeriesKind::HorizBar) {
    if (!overlay_) overlay_ = new ChartBarOverlay(chart_, x_, y_);
    overlay_->add(src);
    // One version behind the series, so the first sync sees it as changed.
    bars_.push_back({src, src->version() - 1});
    requestSync();
    return;
  }
  QXYSeries* legend = src->kind() == platform::SeriesKind::Point ? static_cast<QXYSeries*>(new QScatterSeries)
                                                                  : static_cast<QXYSeries*>(new QLineSeries);
  chart_->addSeries(legend);
  legend->attachAxis(x_);
  legend->attachAxis(y_);
  bindings_.push_back({src, legend, src->version() - 1, {}, {}});
  requestSync();
}

void ChartBinding::unbindAll() {
  // Only the legend series are removed and deleted; the bar overlay stays on the chart, emptied.
  if (chart_) {
    for (auto& b : bindings_)
      if (b.legend) {
        chart_->removeSeries(b.legend);
        delete b.legend;
      }
    if (overlay_) {
      overlay_->clear();
      overlay_->update();
    }
    layer_->changed();
  }
  bindings_.clear();
  bars_.clear();
  // The labeler may belong to a window that is going away.
  labeler_ = nullptr;
  syncLabels();
}

void ChartBinding::requestSync() {
  // Signals arriving in the same pass of the event loop lead to a single syncNow, which clears
  // pending_.
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] { syncNow(); });
}

void ChartBinding::setBottomLabeler(AxisLabeler labeler) {
  labeler_ = std::move(labeler);
  requestSync();
}

// The stored view is replaced on every call, so only the first call after a change returns true.
// syncNow passes the plot width times scale_, and rasterise passes the raster width.
bool ChartBinding::viewMoved(int columns) {
  const double mn = x_->min(), mx = x_->max();
  const bool moved = mn != lastMin_ || mx != lastMax_ || columns != lastColumns_;
  lastMin_ = mn;
  lastMax_ = mx;
  lastColumns_ = columns;
  return moved;
}

bool ChartBinding::refresh(bool all) {
  bool any = false;
  for (auto& b : bindings_) {
    const platform::ChartSeries& src = *b.src;
    // With `all` set, every envelope is rebuilt, because a changed view changes the columns it is
    // built for.
    if (!all && b.version == src.version()) continue;
    b.version = src.version();
    if (src.kind() == platform::SeriesKind::Line) b.envelope.Update(src, lastMin_, lastMax_, lastColumns_);
    ++pushes_;
    any = true;
  }
  return any;
}

void ChartBinding::syncNow() {
  pending_ = false;
  if (!chart_ || !x_ || !y_) return;
  // scale_ is the one last given to rasterise; a plot 640.3 px wide at scale 1.5 gives 961
  // columns.
  int columns = static_cast<int>(std::ceil(chart_->plotArea().width() * scale_));
  if (columns < 2) columns = 800;  // not laid out yet: a typical plot width
  const bool viewChanged = viewMoved(columns);
  // refresh runs first, so its envelopes use the view just recorded by viewMoved.
  const bool changed = refresh(viewChanged) || viewChanged;
  // The legend's entries, here and not while painting: they are items of
  // the scene being painted.
  for (auto& b : bindings_)
    if (b.legend) {
      b.legend->setColor(ToQColor(b.src->colour()));
      b.legend->setName(QString::fromStdString(b.src->title()));
      b.legend->setVisible(b.src->active());
    }
  syncBars(viewChanged);
  if (changed) layer_->changed();
  syncLabels();
}

void ChartBinding::rasteriseNow() {
  if (!chart_) return;
  // A chart never laid out is drawn at a typical plot size.
  if (chart_->plotArea().width() >= 2 && chart_->plotArea().height() >= 2)
    layer_->ensure();
  else
    rasterise(scratch_, 800, 500, 1);
}

const MarkMask& ChartBinding::maskFor(platform::MarkerShape shape, int size) {
  // An entry of size 0 has just been created by operator[], so each shape and size pair is built
  // only once. A null image leaves the mask all false but still sets its size, so it is not
  // rebuilt.
  MarkMask& m = masks_[{static_cast<int>(shape), size}];
  if (m.size == 0) {
    const QImage img = MarkerImage(shape, Qt::black, size);
    m.size = size;
    m.cells.assign(static_cast<size_t>(size * size), false);
    if (!img.isNull())
      for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) m.cells[static_cast<size_t>(j * size + i)] = qAlpha(img.pixel(i, j)) > 128;
  }
  return m;
}

void ChartBinding::rasterise(ChartRaster& r, int w, int h, double scale) {
  r.Reset(w, h);
  // The colour lists are cleared before any early return, so drawnColours never reports an earlier
  // raster.
  for (auto& b : bindings_) b.drawn.clear();
  if (!chart_ || !x_ || !y_ || w < 1 || h < 1) return;
  scale_ = scale;
  refresh(viewMoved(w));
  const double xmin = x_->min(), xmax = x_->max(), ymin = y_->min(), ymax = y_->max();
  // Value to pixel: the axis ends fall on the first and the last pixel.
  pxScale_ = xmax > xmin ? (w - 1) / (xmax - xmin) : 0;
  px0_ = xmax > xmin ? 0.5 - xmin * pxScale_ : w / 2.0;
  // The scale is negative so that ymax maps to the top row (0.5) and ymin maps to the bottom row
  // (h-0.5).
  pyScale_ = ymax > ymin ? -(h - 1) / (ymax - ymin) : 0;
  py0_ = ymax > ymin ? 0.5 - ymax * pyScale_ : h / 2.0;
  for (auto& b : bindings_)
    if (b.src->active()) drawSeries(b, r, scale);
}

void ChartBinding::drawSeries(Binding& b, ChartRaster& r, double scale) {
  const platform::ChartSeries& s = *b.src;
  const auto px = [this](double x) { return px0_ + x * pxScale_; };
  const auto py = [this](double y) { return py0_ + y * pyScale_; };
  const auto resolve = [&s](platform::Rgb c) { return c == platform::kSeriesColour ? s.colour() : c; };
  if (s.kind() == platform::SeriesKind::Line) {
    // A segment takes the colour of the point it ends at.
    const platform::CurvePiece* prev = nullptr;
    double lastX = 0;
    platform::Rgb colour{};
    uint16_t ink = 0;
    // Each piece covers one column span, x0..x1, with its range lo..hi and its first and last
    // values. Block fills that range, and Line joins the previous piece's last value to this
    // piece's first value.
    for (const platform::CurvePiece& p : b.envelope.pieces()) {
      const platform::Rgb c = resolve(p.colour);
      const bool newColour = !prev || !(c == colour);
      if (newColour) {
        colour = c;
        // An ink is looked up only when the colour changes along the curve.
        ink = r.Ink(c);
        NoteColour(b.drawn, c);
      }
      const double xa = px(p.x0), xb = px(p.x1);
      // Between neighbouring columns whose spans reach each other's ends the
      // joining line lies inside the two spans: a dense curve skips it.
      const bool covered = prev && !newColour && xa - lastX <= 1 && p.first >= prev->lo && p.first <= prev->hi &&
                           prev->last >= p.lo && prev->last <= p.hi;
      if (prev && !covered) r.Line(lastX, py(prev->last), xa, py(p.first), ink);
      r.Block(xa, xb, py(p.lo), py(p.hi), ink);
      lastX = xb;
      prev = &p;
    }
  }
  const bool points = s.kind() == platform::SeriesKind::Point;
  platform::MarkerShape shape = s.markerShape();
  if (shape == platform::MarkerShape::None) {
    if (!points) return;
    shape = platform::MarkerShape::Circle;  // a point series is nothing but its markers
  }
  // The size is forced to be odd by OR-ing with 1, so a marker has a centre pixel; a
  // kMarkerSize*scale of 6 gives 7.
  const int size = std::max(1, static_cast<int>(std::lround(kMarkerSize * scale)) | 1);
  const MarkMask& mask = maskFor(shape, size);
  const double xmin = x_->min(), xmax = x_->max();
  std::vector<size_t> marked;
  if (points) {
    marked.resize(s.count());
    for (size_t i = 0; i < s.count(); ++i) marked[i] = i;
  } else {
    // Line series mark only the points chosen by MarkedPoints at the scaled spacing; point series
    // mark every point.
    marked = platform::MarkedPoints(s, xmin, xmax, r.width(), kMarkerSpacing * scale);
  }
  // A marker on a pixel that already has one of this series adds nothing.
  std::vector<bool> taken;
  // The one-marker-per-pixel grid is kept only above 1000 markers, and only then are markers off
  // the raster skipped before stamping.
  if (marked.size() > 1000) taken.assign(static_cast<size_t>(r.width()) * static_cast<size_t>(r.height()), false);
  platform::Rgb colour{};
  uint16_t ink = 0;
  bool haveInk = false;
  for (size_t i : marked) {
    const double x = px(s.x(i)), y = py(s.y(i));
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (!taken.empty()) {
      if (x < 0 || y < 0 || x >= r.width() || y >= r.height()) continue;
      // The coordinates are truncated, so every position within the same pixel maps to the same
      // cell.
      const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(r.width()) + static_cast<size_t>(x);
      if (taken[cell]) continue;
      taken[cell] = true;
    }
    const platform::Rgb c = s.pointColour(i);
    if (!haveInk || !(c == colour)) {
      colour = c;
      ink = r.Ink(c);
      haveInk = true;
      NoteColour(b.drawn, c);
    }
    r.Stamp(mask, x, y, ink);
  }
}

std::vector<platform::Rgb> ChartBinding::drawnColours(const platform::ChartSeries* src) const {
  // Returns a copy of the colours noted by the last rasterise; a series that is not bound gets an
  // empty list.
  for (const auto& b : bindings_)
    if (b.src == src) return b.drawn;
  return {};
}

void ChartBinding::paintMarks(QPainter* p, const QRectF& area) {
  if (!x_ || !y_) return;
  const double xmin = x_->min(), xmax = x_->max(), ymin = y_->min(), ymax = y_->max();
  if (!(xmax > xmin) || !(ymax > ymin) || area.isEmpty()) return;
  const auto at = [&](double x, double y) {
    return QPointF(area.left() + (x - xmin) / (xmax - xmin) * area.width(),
                   area.bottom() - (y - ymin) / (ymax - ymin) * area.height());
  };
  const QFontMetricsF fm(p->font());
  bool saved = false;
  for (const auto& b : bindings_) {
    const platform::ChartSeries& s = *b.src;
    if (!s.active() || !s.showMarks() || s.count() == 0) continue;
    // The painter is saved and clipped only once a series actually has marks, and is restored once
    // at the end.
    if (!saved) {
      p->save();
      p->setClipRect(area);
      saved = true;
    }
    for (size_t i : platform::MarkedPoints(s, xmin, xmax, static_cast<int>(area.width()), kMarkSpacing)) {
      const QPointF pt = at(s.x(i), s.y(i));
      if (!area.contains(pt)) continue;
      const std::string label = s.label(i);
      // With no label text, the point's y value is shown with six significant digits.
      const QString text = label.empty() ? QString::number(s.y(i), 'g', 6) : QString::fromStdString(label);
      // A small box above the point, joined to it by a short line.
      const QSizeF size(fm.horizontalAdvance(text) + 6, fm.height() + 2);
      // The box sits above the point, clear of the marker by kMarkerSize plus 4 px.
      const QRectF box(pt.x() - size.width() / 2, pt.y() - kMarkerSize - size.height() - 4, size.width(),
                       size.height());
      p->setPen(QColor(0, 0, 0));
      p->drawLine(pt, QPointF(pt.x(), box.bottom()));
      p->setBrush(QColor(255, 255, 225));
      p->drawRect(box);
      p->drawText(box, Qt::AlignCenter, text);
    }
  }
  if (saved) p->restore();
}

void ChartBinding::syncBars(bool viewChanged) {
  if (!overlay_ || !chart_) return;
  bool changed = viewChanged;
  for (auto& b : bars_) {
    if (b.version == b.src->version()) continue;
    b.version = b.src->version();
    changed = true;
  }
  // The overlay reads its series only at paint time, so a repaint through areaChanged is all that
  // a change needs.
  if (changed) overlay_->areaChanged();
}

void ChartBinding::syncLabels() {
  if (!chart_ || !x_) return;
  std::vector<AxisLabel> picked;
  // A labeler that is set takes precedence; the curves are asked only when it picks nothing.
  if (labeler_) picked = labeler_(x_->min(), x_->max(), kAxisLabels);
  if (picked.empty()) {
    // The first shown curve that carries labels names the bottom axis.
    for (const auto& b : bindings_) {
      if (!b.src->active() || !b.src->hasLabels()) continue;
      picked = PickAxisLabels(*b.src, x_->min(), x_->max(), kAxisLabels);
      if (!picked.empty()) break;
    }
  }
  if (picked.empty()) {
    // With no labels, the category axis is hidden and the value axis is shown again.
    if (labels_ && labels_->isVisible()) {
      labels_->setVisible(false);
      x_->setVisible(true);
    }
    shownLabels_.clear();
    return;
  }
  // The category axis is created once and follows the value axis's title from then on.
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
  // Categories are replaced only when the picked labels differ from those already shown.
  if (picked != shownLabels_) {
    for (const QString& l : labels_->categoriesLabels()) labels_->remove(l);
    for (const AxisLabel& l : picked) labels_->append(QString::fromStdString(l.text), l.x);
    shownLabels_ = std::move(picked);
  }
  // The value axis is hidden while the labels stand in for it on the bottom edge.
  if (x_->isVisible()) x_->setVisible(false);
  if (!labels_->isVisible()) labels_->setVisible(true);
}

}  // namespace app

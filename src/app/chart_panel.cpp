/*
 * Builds one chart panel: a chart with its legend hidden and bottom and left value axes, shown in
 * a view that fills the widget, plus the ChartBinding that draws bound series into it. apply()
 * pushes the model's title, legend, axis titles and ranges, and leaves the title and ranges alone
 * when they are unchanged. The query methods read back what is shown. drawnColours and grabImage
 * sync the binding first so their answers reflect current data. pixelAt maps a chart value through
 * the plot area to widget coordinates.
 */
#include "app/chart_panel.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QLegend>
#include <QValueAxis>
#include <QVBoxLayout>

namespace app {

ChartPanel::ChartPanel(QWidget* parent) : QWidget(parent) {
  chart_ = new QChart;
  chart_->legend()->hide();
  x_ = new QValueAxis;
  y_ = new QValueAxis;
  x_->setObjectName("BottomAxis");
  y_->setObjectName("LeftAxis");
  chart_->addAxis(x_, Qt::AlignBottom);
  chart_->addAxis(y_, Qt::AlignLeft);
  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing, false);
  // Mouse events inside the chart go to the view's viewport, so the filter is placed there to see
  // double clicks.
  view_->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  binding_ = new ChartBinding(chart_, x_, y_, this);
}

// The series go before the chart does, while both still exist.
ChartPanel::~ChartPanel() { binding_->unbindAll(); }

bool ChartPanel::eventFilter(QObject* o, QEvent* e) {
  if (o == view_->viewport() && e->type() == QEvent::MouseButtonDblClick) emit doubleClicked();
  // The double click is only reported, never consumed: the base filter returns false, so the
  // viewport still gets it.
  return QWidget::eventFilter(o, e);
}

void ChartPanel::apply(const platform::ChartModel& m, double xmin, double xmax, double ymin, double ymax) {
  QStringList lines;
  for (const std::string& l : m.titleLines) lines << QString::fromStdString(l);
  const QString title = lines.join('\n');
  // Compared first, so applying an unchanged model leaves the chart untouched.
  if (chart_->title() != title) chart_->setTitle(title);
  chart_->legend()->setVisible(m.legend);
  x_->setTitleText(QString::fromStdString(m.bottom.title));
  // A fixed axis overrides the data range passed in. Example: automatic false with min 0 and max
  // 100 shows 0..100, whatever xmin and xmax were.
  if (!m.bottom.automatic) xmin = m.bottom.min, xmax = m.bottom.max;
  if (x_->min() != xmin || x_->max() != xmax) x_->setRange(xmin, xmax);
  y_->setTitleText(QString::fromStdString(m.left.title));
  if (!m.left.automatic) ymin = m.left.min, ymax = m.left.max;
  if (y_->min() != ymin || y_->max() != ymax) y_->setRange(ymin, ymax);
}

void ChartPanel::setBackground(platform::Rgb c) { chart_->setBackgroundBrush(QColor(c.r, c.g, c.b)); }

std::string ChartPanel::titleText() const { return chart_->title().toStdString(); }
std::string ChartPanel::bottomTitle() const { return x_->titleText().toStdString(); }
double ChartPanel::xMin() const { return x_->min(); }
double ChartPanel::xMax() const { return x_->max(); }

std::vector<std::string> ChartPanel::bottomTexts() const {
  std::vector<std::string> out;
  QCategoryAxis* labels = binding_->labelAxis();
  // A label axis that was never created, or is hidden, means the axis shows plain numbers, so the
  // list is empty.
  if (!labels || !labels->isVisible()) return out;
  for (const QString& l : labels->categoriesLabels()) out.push_back(l.toStdString());
  return out;
}

std::vector<platform::Rgb> ChartPanel::drawnColours(const platform::ChartSeries* src) {
  // Syncing and rasterising here means data bound or changed since the last paint is counted
  // without waiting for the event loop.
  binding_->syncNow();
  binding_->rasteriseNow();
  return binding_->drawnColours(src);
}

QImage ChartPanel::grabImage() {
  binding_->syncNow();
  return grab().toImage();
}

QPoint ChartPanel::pixelAt(double x, double y) const {
  const QRectF a = chart_->plotArea();
  // A zero or inverted range maps to the middle. Example: axis 0..10 and x = 2.5 give fx 0.25, a
  // quarter of the way across from the left.
  const double fx = x_->max() > x_->min() ? (x - x_->min()) / (x_->max() - x_->min()) : 0.5;
  const double fy = y_->max() > y_->min() ? (y - y_->min()) / (y_->max() - y_->min()) : 0.5;
  // fy is measured up from the bottom edge, because rows grow downward.
  const QPointF scene = chart_->mapToScene(QPointF(a.left() + fx * a.width(), a.bottom() - fy * a.height()));
  // Scene to view coordinates, then view to panel coordinates.
  return view_->mapTo(this, view_->mapFromScene(scene));
}

}  // namespace app

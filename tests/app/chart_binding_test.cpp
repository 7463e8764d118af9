#include "app/chart_binding.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QImage>
#include <QLineSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/chart_bar_overlay.h"
#include "app/chart_marks.h"

using app::ChartBinding;

namespace {
struct ChartFixture {
  QChart chart;
  QValueAxis* x = new QValueAxis;
  QValueAxis* y = new QValueAxis;
  ChartFixture() {
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
  }
};
}  // namespace

TEST(ChartBinding, PushesOnceEachTurnAndOnlyChangedSeries) {
  ChartFixture f;
  ChartBinding binding(&f.chart, f.x, f.y);
  platform::ChartSeries a, b;
  for (int i = 0; i < 10; ++i) a.AddY(i), b.AddY(-i);
  auto* qa = binding.bind(&a);
  binding.bind(&b);
  f.x->setRange(0, 9);
  QCoreApplication::processEvents();
  EXPECT_EQ(qa->count(), 10);
  int pushes = binding.pushCount();
  for (int i = 0; i < 100; ++i) {
    a.AddY(i);
    binding.requestSync();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(binding.pushCount(), pushes + 1);  // b unchanged, a pushed once
}

TEST(ChartBinding, LongCurvesAreDecimatedToThePlotWidth) {
  ChartFixture f;
  ChartBinding binding(&f.chart, f.x, f.y);
  platform::ChartSeries a;
  a.Reserve(186400);
  for (int i = 0; i < 186400; ++i) a.AddY(i % 100);
  auto* qa = binding.bind(&a);
  f.x->setRange(0, 186399);
  binding.syncNow();
  EXPECT_LT(qa->count(), 5000);
  EXPECT_GT(qa->count(), 100);
  EXPECT_FALSE(qa->pointsVisible());
}

// ---- marks, bars and point labels

namespace {
using platform::MarkerShape;

bool Filled(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 128; }

// A laid-out chart in a view, both axes 0..100, rendered offscreen.
struct ViewFixture {
  QChartView view;
  QChart* chart = view.chart();
  QValueAxis* x = new QValueAxis;
  QValueAxis* y = new QValueAxis;
  ViewFixture() {
    chart->legend()->hide();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    x->setRange(0, 100);
    y->setRange(0, 100);
    view.setRenderHint(QPainter::Antialiasing, false);
    view.resize(500, 400);
    view.show();
    QCoreApplication::processEvents();
  }
  QImage render() {
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
    return view.grab().toImage();
  }
  // Where chart value (vx, vy) lands in the view's image.
  QPoint at(double vx, double vy) const {
    const QRectF a = chart->plotArea();
    return view.mapFromScene(chart->mapToScene(
        QPointF(a.left() + vx / 100 * a.width(), a.bottom() - vy / 100 * a.height())));
  }
  static int Count(const QImage& img, QRgb c) {
    int n = 0;
    for (int py = 0; py < img.height(); ++py)
      for (int px = 0; px < img.width(); ++px) n += (img.pixel(px, py) & 0xffffff) == (c & 0xffffff);
    return n;
  }
};
}  // namespace

TEST(ChartMarks, ImagesHaveTheirShape) {
  const int s = 21, m = s / 2;
  struct Case {
    MarkerShape shape;
    bool topLeft, bottomLeft, topMiddle, bottomMiddle, centre;
  };
  const Case cases[] = {
      {MarkerShape::Square, true, true, true, true, true},
      {MarkerShape::Circle, false, false, true, true, true},
      {MarkerShape::Triangle, false, true, true, true, true},
      {MarkerShape::DownTriangle, true, false, true, true, true},
      {MarkerShape::Star, false, false, true, false, true},
  };
  for (const Case& c : cases) {
    const QImage img = app::MarkerImage(c.shape, QColor(0, 0, 255), s);
    ASSERT_EQ(img.size(), QSize(s, s)) << int(c.shape);
    EXPECT_EQ(Filled(img, 0, 0), c.topLeft) << int(c.shape);
    EXPECT_EQ(Filled(img, 0, s - 1), c.bottomLeft) << int(c.shape);
    EXPECT_EQ(Filled(img, m, 1), c.topMiddle) << int(c.shape);
    EXPECT_EQ(Filled(img, m, s - 2), c.bottomMiddle) << int(c.shape);
    EXPECT_EQ(Filled(img, m, m), c.centre) << int(c.shape);
    EXPECT_EQ(img.pixelColor(m, m).blue(), 255) << int(c.shape);
  }
  EXPECT_TRUE(app::MarkerImage(MarkerShape::None, Qt::red, s).isNull());
}

TEST(ChartBinding, MarksFollowTheShapeAndOnlyWhileFewPointsShow) {
  ChartFixture f;
  ChartBinding binding(&f.chart, f.x, f.y);
  platform::ChartSeries a, none;
  a.SetMarkerShape(MarkerShape::DownTriangle);
  a.SetColour({0, 0, 255});
  none.SetMarkerShape(MarkerShape::None);
  for (int i = 0; i < 10; ++i) a.AddY(i), none.AddY(i);
  auto* qa = binding.bind(&a);
  auto* qn = binding.bind(&none);
  f.x->setRange(0, 9);
  binding.syncNow();
  EXPECT_TRUE(qa->pointsVisible());
  const QImage mark = qa->lightMarker();
  ASSERT_FALSE(mark.isNull());
  EXPECT_EQ(mark.pixelColor(mark.width() / 2, 1).blue(), 255);
  EXPECT_FALSE(Filled(mark, mark.width() / 2, mark.height() - 1));  // pointing down
  EXPECT_FALSE(qn->pointsVisible());

  // A new colour gives a new mark; many points none at all.
  a.SetColour({255, 0, 0});
  binding.syncNow();
  EXPECT_EQ(qa->lightMarker().pixelColor(mark.width() / 2, 1).red(), 255);
  for (int i = 0; i < 1000; ++i) a.AddY(i);
  f.x->setRange(0, 1009);
  binding.syncNow();
  EXPECT_FALSE(qa->pointsVisible());
  EXPECT_TRUE(qa->lightMarker().isNull());
  // ... unless asked for.
  a.SetShowMarks(true);
  binding.syncNow();
  EXPECT_TRUE(qa->pointsVisible());
  EXPECT_FALSE(qa->lightMarker().isNull());
}

TEST(ChartBinding, MarksAreDrawnOnScreen) {
  // The same three points with and without square marks: the marks add
  // pixels of the series colour around each point.
  auto blue = [](MarkerShape shape) {
    ViewFixture v;
    ChartBinding binding(v.chart, v.x, v.y);
    platform::ChartSeries a;
    a.SetColour({0, 0, 255});
    a.SetMarkerShape(shape);
    for (double x : {20.0, 50.0, 80.0}) a.AddXY(x, 50);
    binding.bind(&a);
    binding.syncNow();
    return ViewFixture::Count(v.render(), qRgb(0, 0, 255));
  };
  const int plain = blue(MarkerShape::None);
  const int squares = blue(MarkerShape::Square);
  EXPECT_GT(plain, 50);  // the line itself
  EXPECT_GE(squares, plain + 3 * 20);
}

TEST(ChartBinding, HorizontalBarsArePaintedWhereTheAxesPutThem) {
  ViewFixture v;
  ChartBinding binding(v.chart, v.x, v.y);
  platform::ChartSeries bars(platform::SeriesKind::HorizBar);
  bars.SetColour({0, 128, 0});
  bars.AddBar(20, 60, 50);                        // series colour
  bars.AddBar(70, 90, 20, "b", {255, 0, 255});    // its own colour
  EXPECT_EQ(binding.bind(&bars), nullptr);
  ASSERT_NE(binding.barOverlay(), nullptr);
  binding.syncNow();
  QImage img = v.render();
  const auto colourAt = [&](double x, double y) {
    const QPoint p = v.at(x, y);
    return img.pixel(p) & 0xffffff;
  };
  EXPECT_EQ(colourAt(40, 50), qRgb(0, 128, 0) & 0xffffffu);
  EXPECT_EQ(colourAt(80, 20), qRgb(255, 0, 255) & 0xffffffu);
  EXPECT_NE(colourAt(40, 60), qRgb(0, 128, 0) & 0xffffffu);  // above the bar
  EXPECT_NE(colourAt(10, 50), qRgb(0, 128, 0) & 0xffffffu);  // before its start

  // A new range moves the bars; an inactive series hides them.
  v.x->setRange(0, 200);
  binding.syncNow();
  img = v.render();
  EXPECT_EQ(colourAt(20, 50), qRgb(0, 128, 0) & 0xffffffu);  // x 40 at half the width
  EXPECT_NE(colourAt(40, 50), qRgb(0, 128, 0) & 0xffffffu);
  bars.SetActive(false);
  binding.syncNow();
  EXPECT_EQ(ViewFixture::Count(v.render(), qRgb(0, 128, 0)), 0);
}

TEST(ChartBinding, ManyBarsCostNoSeries) {
  ChartFixture f;
  ChartBinding binding(&f.chart, f.x, f.y);
  platform::ChartSeries bars(platform::SeriesKind::HorizBar);
  for (int i = 0; i < 10000; ++i) bars.AddBar(i, i + 1, i % 100);
  binding.bind(&bars);
  binding.syncNow();
  EXPECT_TRUE(f.chart.series().isEmpty());
}

TEST(ChartMarks, AxisLabelsAtRoundStepsSkippingGapsAndRepeats) {
  platform::ChartSeries s;
  for (int i = 0; i < 1000; ++i) s.AddY(i, "L" + std::to_string(i));
  auto labels = app::PickAxisLabels(s, 0, 999, 10);
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels[0], (app::AxisLabel{0, "L0"}));
  EXPECT_EQ(labels[9], (app::AxisLabel{900, "L900"}));
  // Growing by one point keeps the same labels (no churn on a live tick).
  s.AddY(0, "L1000");
  EXPECT_EQ(app::PickAxisLabels(s, 0, 1000, 10).size(), 11u);
  EXPECT_EQ(app::PickAxisLabels(s, 0, 999.5, 10), labels);
  // A zoomed range gets a finer step.
  labels = app::PickAxisLabels(s, 13, 37, 10);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), (app::AxisLabel{15, "L15"}));
  EXPECT_LE(labels.size(), 11u);

  // Points without a label and repeated texts are skipped.
  platform::ChartSeries t;
  for (int i = 0; i < 100; ++i) t.AddY(i, i < 50 ? "" : (i < 80 ? "same" : "x" + std::to_string(i)));
  labels = app::PickAxisLabels(t, 0, 99, 10);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], (app::AxisLabel{50, "same"}));
  EXPECT_EQ(labels[1], (app::AxisLabel{80, "x80"}));

  // Nothing to show.
  platform::ChartSeries plain;
  for (int i = 0; i < 10; ++i) plain.AddY(i);
  EXPECT_TRUE(app::PickAxisLabels(plain, 0, 9, 10).empty());
  EXPECT_TRUE(app::PickAxisLabels(s, 5, 5, 10).empty());
  EXPECT_TRUE(app::PickAxisLabels(s, 0, std::numeric_limits<double>::infinity(), 10).empty());
  EXPECT_TRUE(app::PickAxisLabels(s, std::nan(""), 10, 10).empty());
}

TEST(ChartBinding, PointLabelsStandOnTheBottomAxis) {
  ViewFixture v;
  ChartBinding binding(v.chart, v.x, v.y);
  platform::ChartSeries plain, labelled;
  for (int i = 0; i <= 100; ++i) {
    plain.AddY(i);
    labelled.AddY(i, "t" + std::to_string(i));
  }
  binding.bind(&plain);
  binding.bind(&labelled);
  v.x->setTitleText("time");
  binding.syncNow();
  QCategoryAxis* axis = binding.labelAxis();
  ASSERT_NE(axis, nullptr);
  EXPECT_TRUE(axis->isVisible());
  EXPECT_FALSE(v.x->isVisible());
  EXPECT_EQ(axis->titleText(), "time");
  const QStringList names = axis->categoriesLabels();
  ASSERT_EQ(names.size(), 11);
  EXPECT_EQ(names.front(), "t0");
  EXPECT_EQ(names.back(), "t100");
  EXPECT_DOUBLE_EQ(axis->endValue("t50"), 50);
  EXPECT_DOUBLE_EQ(axis->min(), 0);
  EXPECT_DOUBLE_EQ(axis->max(), 100);
  v.x->setTitleText("minutes");
  EXPECT_EQ(axis->titleText(), "minutes");

  // Once no shown curve has labels the plain axis comes back.
  labelled.SetActive(false);
  binding.syncNow();
  EXPECT_FALSE(axis->isVisible());
  EXPECT_TRUE(v.x->isVisible());
  labelled.SetActive(true);
  binding.syncNow();
  EXPECT_TRUE(axis->isVisible());
  labelled.Clear();
  binding.syncNow();
  EXPECT_FALSE(axis->isVisible());
  EXPECT_TRUE(v.x->isVisible());
}

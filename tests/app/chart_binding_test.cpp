// The chart adapter: what reaches the screen of a chart panel for plain
// series (colours per point, markers on dense curves, marks, bars and their
// labels, the texts of the bottom axis), and that it does so once per turn
// of the event loop.
#include "app/chart_binding.h"

#include <QCategoryAxis>
#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/chart_bar_overlay.h"
#include "app/chart_marks.h"
#include "app/chart_panel.h"

using app::ChartBinding;
using app::ChartPanel;
using platform::MarkerShape;
using platform::Rgb;

namespace {

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 128, 0}, kBlack{0, 0, 0}, kGrey{128, 128, 128},
    kFuchsia{255, 0, 255};

bool Filled(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 128; }

// A panel on screen (offscreen), both axes 0..100 unless set otherwise.
struct Panel {
  ChartPanel panel;
  explicit Panel(double xmax = 100) {
    panel.resize(500, 400);
    range(0, xmax);
    panel.show();
    QCoreApplication::processEvents();
  }
  void range(double xmin, double xmax) {
    platform::ChartModel m;
    m.legend = false;
    m.SetBottomAxis(xmin, xmax);
    m.SetLeftAxis(0, 100);
    panel.apply(m, 0, 1, 0, 1);
  }
  QImage render() {
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
    return panel.grabImage();
  }
  static bool Is(QRgb px, Rgb c) { return (px & 0xffffff) == (uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b); }
  static int Count(const QImage& img, Rgb c) {
    int n = 0;
    for (int py = 0; py < img.height(); ++py)
      for (int px = 0; px < img.width(); ++px) n += Is(img.pixel(px, py), c);
    return n;
  }
  Rgb at(const QImage& img, double x, double y) const {
    const QRgb p = img.pixel(panel.pixelAt(x, y));
    return {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))};
  }
  // Whether colour c is within a pixel of where value (x, y) lands.
  bool near(const QImage& img, double x, double y, Rgb c) const {
    const QPoint p = panel.pixelAt(x, y);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (Is(img.pixel(p.x() + dx, p.y() + dy), c)) return true;
    return false;
  }
  // Runs of colour c along the image row where value y lies, between x0 and x1.
  int runsAlong(const QImage& img, double y, double x0, double x1, Rgb c) const {
    const int row = panel.pixelAt(0, y).y();
    int runs = 0;
    bool in = false;
    for (int px = panel.pixelAt(x0, y).x(); px <= panel.pixelAt(x1, y).x(); ++px) {
      const bool hit = Is(img.pixel(px, row), c);
      if (hit && !in) ++runs;
      in = hit;
    }
    return runs;
  }
};

}  // namespace

TEST(ChartBinding, SyncsOnceEachTurnAndOnlyChangedSeries) {
  Panel v;
  platform::ChartSeries a, b;
  for (int i = 0; i < 10; ++i) a.AddY(i), b.AddY(-i);
  v.panel.bind(&a);
  v.panel.bind(&b);
  v.render();
  const int pushes = v.panel.binding()->pushCount();
  for (int i = 0; i < 100; ++i) {
    a.AddY(i);
    v.panel.requestSync();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(v.panel.binding()->pushCount(), pushes + 1);  // b unchanged, a once
}

TEST(ChartBinding, EveryPartOfACurveIsDrawnInItsPointsColour) {
  // A curve whose points were given colours that differ from the series'
  // own: the points' colours are drawn, the series colour only where the
  // points were given none.
  Panel v;
  platform::ChartSeries named, centre;
  named.SetColour(kFuchsia);
  named.SetMarkerShape(MarkerShape::None);
  centre.SetMarkerShape(MarkerShape::None);
  centre.SetColour({255, 255, 0});
  for (int i = 0; i <= 100; ++i) {
    named.AddY(20, "", i <= 50 ? kGrey : platform::kSeriesColour);
    centre.AddY(i < 30 ? 60 : 80, "", i < 30 ? kRed : kBlack);
  }
  v.panel.bind(&named);
  v.panel.bind(&centre);
  const QImage img = v.render();
  EXPECT_TRUE(v.near(img, 25, 20, kGrey));
  EXPECT_TRUE(v.near(img, 75, 20, kFuchsia));
  EXPECT_TRUE(v.near(img, 15, 60, kRed));
  EXPECT_TRUE(v.near(img, 90, 80, kBlack));
  EXPECT_EQ(Panel::Count(img, {255, 255, 0}), 0);  // the centre curve's own colour
  EXPECT_EQ(v.panel.drawnColours(&named), (std::vector<Rgb>{kGrey, kFuchsia}));
  EXPECT_EQ(v.panel.drawnColours(&centre), (std::vector<Rgb>{kRed, kBlack}));
  // A hidden series draws nothing.
  centre.SetActive(false);
  EXPECT_TRUE(v.panel.drawnColours(&centre).empty());
  EXPECT_EQ(Panel::Count(v.render(), kBlack), 0);
}

TEST(ChartBinding, DenseCurvesKeepTheirSpikesAndEveryFewPixelsAMarker) {
  constexpr int n = 186400;
  auto draw = [](MarkerShape shape, int& runs) {
    Panel v(n - 1);
    platform::ChartSeries s;
    s.SetColour(kBlue);
    s.SetMarkerShape(shape);
    s.Reserve(n);
    for (int i = 0; i < n; ++i) s.AddY(i == n / 2 ? 90 : 50);
    v.panel.bind(&s);
    const QImage img = v.render();
    EXPECT_TRUE(v.near(img, n / 2, 89, kBlue));  // the spike of one point
    // Two pixels above the line only markers are blue.
    const double above = 50 + 2.0 * 100 / (v.panel.pixelAt(0, 0).y() - v.panel.pixelAt(0, 100).y());
    runs = v.runsAlong(img, above, n * 0.1, n * 0.4, kBlue);
    return Panel::Count(img, kBlue);
  };
  int noRuns = 0, squareRuns = 0;
  const int plain = draw(MarkerShape::None, noRuns);
  const int squares = draw(MarkerShape::Square, squareRuns);
  EXPECT_EQ(noRuns, 0);
  // Some 30 % of a 400-pixel plot, markers at least 12 pixels apart.
  EXPECT_GE(squareRuns, 5);
  EXPECT_LE(squareRuns, 12);
  EXPECT_GE(squares, plain + 10 * 30);
}

TEST(ChartBinding, PointSeriesAreTheirMarkersInTheirPointsColours) {
  Panel v;
  platform::ChartSeries dots(platform::SeriesKind::Point);
  dots.SetColour(kGreen);
  dots.AddXY(20, 30, "", kRed);
  dots.AddXY(50, 70);
  dots.AddXY(80, 30, "", kRed);
  v.panel.bind(&dots);
  const QImage img = v.render();
  EXPECT_TRUE(v.near(img, 20, 30, kRed));
  EXPECT_TRUE(v.near(img, 50, 70, kGreen));
  EXPECT_TRUE(v.near(img, 80, 30, kRed));
  EXPECT_EQ(v.runsAlong(img, 30, 0, 100, kRed), 2);  // no line between them
}

TEST(ChartBinding, MarksShowTheLabelOrTheValueOnlyWhenAsked) {
  const Rgb box{255, 255, 225};
  Panel v;
  platform::ChartSeries s;
  s.AddXY(20, 40, "A");
  s.AddXY(60, 40);
  v.panel.bind(&s);
  EXPECT_EQ(Panel::Count(v.render(), box), 0);
  s.SetShowMarks(true);
  const QImage img = v.render();
  EXPECT_GT(Panel::Count(img, box), 100);
  // Each box stands above its point.
  EXPECT_TRUE(v.near(img, 20, 45, box));
  EXPECT_TRUE(v.near(img, 60, 45, box));
  EXPECT_FALSE(v.near(img, 40, 45, box));
}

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

TEST(ChartBinding, HorizontalBarsAndTheirLabelsArePaintedWhereTheAxesPutThem) {
  Panel v;
  platform::ChartSeries bars(platform::SeriesKind::HorizBar);
  bars.SetColour(kGreen);
  bars.AddBar(20, 40, 50);                      // series colour, no label
  bars.AddBar(50, 60, 20, "BDPNo=1", kFuchsia);  // its own colour and a label
  v.panel.bind(&bars);
  ASSERT_NE(v.panel.binding()->barOverlay(), nullptr);
  QImage img = v.render();
  EXPECT_EQ(v.at(img, 30, 50), kGreen);
  EXPECT_EQ(v.at(img, 55, 20), kFuchsia);
  EXPECT_NE(v.at(img, 30, 60), kGreen);  // above the bar
  EXPECT_NE(v.at(img, 10, 50), kGreen);  // before its start
  // The label's text stands just after the second bar's end, none after the first.
  const auto inkAfter = [&](double x0, double x1, double y) {
    int dark = 0;
    const QPoint a = v.panel.pixelAt(x0, y), b = v.panel.pixelAt(x1, y);
    for (int px = a.x(); px <= b.x(); ++px)
      for (int py = a.y() - 5; py <= a.y() + 5; ++py) dark += qGray(img.pixel(px, py)) < 100;
    return dark;
  };
  EXPECT_GT(inkAfter(61, 80, 20), 10);
  EXPECT_EQ(inkAfter(41, 48, 50), 0);

  // A new range moves the bars; an inactive series hides them.
  v.range(0, 200);
  img = v.render();
  EXPECT_EQ(v.at(img, 30, 50), kGreen);
  EXPECT_NE(v.at(img, 45, 50), kGreen);
  bars.SetActive(false);
  v.panel.requestSync();
  EXPECT_EQ(Panel::Count(v.render(), kGreen), 0);
}

TEST(ChartBinding, ManyBarsCostNoSeries) {
  Panel v;
  platform::ChartSeries bars(platform::SeriesKind::HorizBar);
  for (int i = 0; i < 10000; ++i) bars.AddBar(i, i + 1, i % 100);
  v.panel.bind(&bars);
  v.render();
  EXPECT_TRUE(v.panel.drawnColours(&bars).empty());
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

TEST(ChartBinding, TheBottomAxisShowsPointLabelsOrTheLabelersTexts) {
  Panel v;
  platform::ChartSeries plain, labelled;
  for (int i = 0; i <= 100; ++i) {
    plain.AddY(i);
    labelled.AddY(i, "t" + std::to_string(i));
  }
  v.panel.bind(&plain);
  v.panel.bind(&labelled);
  v.panel.syncNow();
  std::vector<std::string> texts = v.panel.bottomTexts();
  ASSERT_EQ(texts.size(), 11u);
  EXPECT_EQ(texts.front(), "t0");
  EXPECT_EQ(texts.back(), "t100");

  // Once no shown curve has labels the plain numbers come back.
  labelled.SetActive(false);
  v.panel.syncNow();
  EXPECT_TRUE(v.panel.bottomTexts().empty());
  labelled.SetActive(true);
  v.panel.syncNow();
  EXPECT_FALSE(v.panel.bottomTexts().empty());

  // A labeler names the axis whatever the points carry.
  v.panel.setBottomLabeler([](double xmin, double xmax, int) {
    return std::vector<app::AxisLabel>{{xmin, "from"}, {xmax, "to"}};
  });
  v.panel.syncNow();
  EXPECT_EQ(v.panel.bottomTexts(), (std::vector<std::string>{"from", "to"}));
  platform::ChartModel m;
  m.bottom.title = "time";
  v.panel.apply(m, 0, 100, 0, 100);
  EXPECT_EQ(v.panel.bottomTitle(), "time");
  EXPECT_EQ(v.panel.binding()->labelAxis()->titleText().toStdString(), "time");
}

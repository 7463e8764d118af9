#include "app/chart_binding.h"

#include <QChart>
#include <QCoreApplication>
#include <QLineSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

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

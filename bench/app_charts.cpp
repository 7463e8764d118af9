// The live chart with fifty full curves (50 stores of 186 400 records,
// offscreen at 1200 x 700), against plain Qt Charts holding the same points
// in the same run. Goals:
//   - a frame (one live record per curve, update and render) <= 16 ms;
//   - the first update and render after a rebuild of every curve <= 33 ms;
//   - the averaged redraw (window 5, group view) <= 300 ms on its first run,
//     resident memory after it within 50 MiB of before;
//   - peak resident memory with the 50 full stores drawn <= 1.2 x the
//     stores' own bytes.
// The memory figure runs first, before anything else has grown the process.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include "app/form_main.h"
#include "platform/fake_clock.h"
#include "platform/files.h"
#include "platform/message_recorder.h"

namespace {

constexpr int kDevices = 50;
constexpr int kLong = 186400;
constexpr int kWidth = 1200, kHeight = 700;

// Resident and peak resident memory of the process in MiB.
double StatusMiB(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(f, line))
    if (line.rfind(k, 0) == 0) return std::stod(line.substr(k.size())) / 1024.0;
  return 0;
}
double RssMiB() { return StatusMiB("VmRSS"); }
double PeakMiB() { return StatusMiB("VmHWM"); }
// Starts a new peak at the present resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The value of record i of device n (the same for ours and the anchor).
uint16_t Word(int n, int i) { return static_cast<uint16_t>(100 + (i * 7 + n * 13) % 900); }

struct Env {
  std::string dir;
  std::unique_ptr<QApplication> app;
  std::unique_ptr<platform::FakeClock> clock;
  std::unique_ptr<platform::MessageRecorder> rec;
  std::unique_ptr<TFormMain> form;
  QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  int records = -1;

  Env() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_app_charts";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    char tmpl[] = "/tmp/wb_bench_charts_XXXXXX";
    dir = mkdtemp(tmpl);
    platform::SetProgramDir(dir);
    clock = std::make_unique<platform::FakeClock>();
    rec = std::make_unique<platform::MessageRecorder>();
    form = std::make_unique<TFormMain>();
    for (int k = 0; k < kDevices; ++k) form->m_MonitorDevice->m_AirFile.AddComputedDevice(k);
    // The curves (10 to 99.9) fill the plot from bottom to top.
    form->EditYTopMax->setText("100");
    form->ButtonAxisTopClick();
    // The live chart alone, laid out at the size the figures are for.
    form->m_DBChartDataEnlarged = true;
    form->DBChartData->setParent(nullptr);
    form->DBChartData->resize(kWidth, kHeight);
    form->DBChartData->show();
    QApplication::processEvents();
  }
  ~Env() {
    // The panel was taken out of the window; it goes back for the teardown.
    form->DBChartData->setParent(form.get());
  }

  // Every live store holds `count` + 1 records, so a redraw draws `count`.
  void ensureRecords(int count) {
    if (records == count) return;
    for (int n = 0; n < kDevices; ++n) {
      SRecordData* s = form->LiveStore(n);
      SRecordData_Clear(s);
      s->m_StepSeconds = 1;
      for (int i = 0; i <= count; ++i) {
        SAirData a{};
        a.m_PM25 = Word(n, i);
        SRecordData_AppendRecord(s, a);
      }
    }
    records = count;
  }
  double storeMiB() const { return kDevices * double(records + 1) * sizeof(SAirData) / (1024.0 * 1024.0); }

  void plainRedraw() {
    form->EditFilterSize->setText("10");
    form->CheckBoxGroupShow->setChecked(false);
  }
  // What the event loop does after a change: push and paint.
  void updateAndRender() {
    form->ApplyChartModels();
    form->DBChartData->syncNow();
    QPainter p(&frame);
    form->DBChartData->render(&p);
  }
  void liveTick() {
    for (int n = 0; n < kDevices; ++n) {
      form->LiveStore(n)->m_Current.m_PM25 = 321;
      form->AddRecordToCurves(n, -1, 7);
    }
  }
};

// Made on first use and destroyed by main() after the last benchmark: the
// window must go before the application object and before Qt's own globals,
// which end with the process.
std::unique_ptr<Env>& envHolder() {
  static std::unique_ptr<Env> e;
  return e;
}

Env& env() {
  if (!envHolder()) envHolder() = std::make_unique<Env>();
  return *envHolder();
}

// ---- ours

void BM_PeakMemoryFiftyFullStoresDrawn(benchmark::State& state) {
  Env& e = env();
  const double before = RssMiB();
  ResetPeak();
  for (auto _ : state) {
    e.ensureRecords(kLong);
    e.plainRedraw();
    e.form->ShowCurves(7);
    e.updateAndRender();
    e.liveTick();
    e.updateAndRender();
  }
  const double peak = PeakMiB();
  state.counters["stores_MiB"] = e.storeMiB();
  state.counters["peak_MiB"] = peak;
  state.counters["peak_per_store"] = peak / e.storeMiB();
  state.counters["before_MiB"] = before;
}
BENCHMARK(BM_PeakMemoryFiftyFullStoresDrawn)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Frame(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  e.plainRedraw();
  e.form->ShowCurves(7);
  e.updateAndRender();
  for (auto _ : state) {
    e.liveTick();
    e.updateAndRender();
  }
  state.counters["points"] = double(e.form->Series[1].count()) * kDevices;
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->Iterations(30);

// Every curve pushed and drawn again, as after a resize.
void BM_FrameAllCurvesRedrawn(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  e.plainRedraw();
  e.form->ShowCurves(7);
  e.updateAndRender();
  for (auto _ : state) {
    for (int k = 1; k <= kDevices; ++k) e.form->Series[size_t(k)].SetActive(true);
    e.updateAndRender();
  }
}
BENCHMARK(BM_FrameAllCurvesRedrawn)->Unit(benchmark::kMillisecond)->Iterations(30);


void BM_RebuildCurves(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  e.plainRedraw();
  for (auto _ : state) {
    e.form->ShowCurves(7);
    benchmark::DoNotOptimize(e.form->Series[50].count());
  }
}
BENCHMARK(BM_RebuildCurves)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstUpdateAfterRebuild(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  e.plainRedraw();
  for (auto _ : state) {
    state.PauseTiming();
    e.form->ShowCurves(7);
    state.ResumeTiming();
    e.updateAndRender();
  }
}
BENCHMARK(BM_FirstUpdateAfterRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AveragedRedrawFirstRun(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  e.plainRedraw();
  e.form->ShowCurves(7);
  e.updateAndRender();
  e.form->EditFilterSize->setText("5");
  e.form->EditSteps->setText("1");
  e.form->CheckBoxGroupShow->setChecked(true);
  const double before = RssMiB();
  for (auto _ : state) {
    e.form->ShowCurves(7);
    e.updateAndRender();
  }
  state.counters["rss_growth_MiB"] = RssMiB() - before;
  e.plainRedraw();
}
BENCHMARK(BM_AveragedRedrawFirstRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the anchor: plain Qt Charts, one line series per store, every point

struct Plain {
  QChartView view;
  QChart* chart = new QChart;
  QValueAxis* x = new QValueAxis;
  QValueAxis* y = new QValueAxis;
  std::vector<QLineSeries*> series;
  QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  Plain() {
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    y->setRange(0, 100);
    view.setChart(chart);
    view.setRenderHint(QPainter::Antialiasing, false);
    view.resize(kWidth, kHeight);
    view.show();
    for (int n = 0; n < kDevices; ++n) {
      auto* s = new QLineSeries;
      chart->addSeries(s);
      s->attachAxis(x);
      s->attachAxis(y);
      series.push_back(s);
    }
    QApplication::processEvents();
  }
  void fill(const std::function<QList<QPointF>(int)>& points) {
    qsizetype longest = 0;
    for (int n = 0; n < kDevices; ++n) {
      const QList<QPointF> p = points(n);
      longest = std::max(longest, p.size());
      series[size_t(n)]->replace(p);
    }
    x->setRange(0, double(std::max<qsizetype>(longest - 1, 1)));
  }
  void render() {
    QPainter p(&frame);
    view.render(&p);
  }
};

// The curve a raw redraw gives store n.
QList<QPointF> RawPoints(const Env& e, int n) {
  const SRecordData* s = e.form->LiveStore(n);
  QList<QPointF> p;
  p.reserve(s->m_LastIndex);
  for (int i = 0; i < s->m_LastIndex; ++i) p.append(QPointF(i, s->m_Records[i].m_PM25 * 0.1));
  return p;
}

void BM_PlainQtCharts_PeakMemory(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  malloc_trim(0);
  const double before = RssMiB();
  ResetPeak();
  for (auto _ : state) {
    Plain plain;
    plain.fill([&e](int n) { return RawPoints(e, n); });
    plain.render();
  }
  // The stores are held by the window already; what the chart adds to them.
  state.counters["extra_MiB"] = PeakMiB() - before;
  state.counters["stores_MiB"] = e.storeMiB();
  state.counters["peak_per_store"] = (e.storeMiB() + PeakMiB() - before) / e.storeMiB();
  malloc_trim(0);
}
BENCHMARK(BM_PlainQtCharts_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainQtCharts_FirstUpdateAfterRebuild(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  Plain plain;
  for (auto _ : state) {
    plain.fill([&e](int n) { return RawPoints(e, n); });
    plain.render();
  }
}
BENCHMARK(BM_PlainQtCharts_FirstUpdateAfterRebuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainQtCharts_Frame(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  Plain plain;
  plain.fill([&e](int n) { return RawPoints(e, n); });
  plain.render();
  for (auto _ : state) {
    for (QLineSeries* s : plain.series) s->append(QPointF(s->count(), 32.1));
    plain.x->setRange(0, plain.series[0]->count() - 1);
    plain.render();
  }
}
BENCHMARK(BM_PlainQtCharts_Frame)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PlainQtCharts_AveragedRedraw(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  Plain plain;
  for (auto _ : state) {
    // The same window averages, one point per record start.
    plain.fill([&e](int n) {
      const SRecordData* s = e.form->LiveStore(n);
      QList<QPointF> p;
      for (int i = 0; i < s->m_LastIndex - 5; ++i) p.append(QPointF(i, SRecordData_GetAvg(s, 7, i, i + 5) * 0.1));
      return p;
    });
    plain.render();
  }
}
BENCHMARK(BM_PlainQtCharts_AveragedRedraw)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  envHolder().reset();
  return 0;
}

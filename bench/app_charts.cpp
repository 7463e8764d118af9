// The live chart with many long curves: rebuilding every curve from the
// record stores, one decimated push plus an offscreen render, one live tick
// and an averaged redraw. Goals: rebuild of 50 x 186 400 records < 300 ms,
// push and render < 200 ms, tick on 50 curves of 86 400 points < 20 ms,
// averaged redraw (w = 5) < 1 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/form_main.h"
#include "platform/fake_clock.h"
#include "platform/files.h"
#include "platform/message_recorder.h"

namespace {

constexpr int kDevices = 50;
constexpr int kLong = 186400;
constexpr int kLive = 86400;

struct Env {
  std::string dir;
  std::unique_ptr<QApplication> app;
  std::unique_ptr<platform::FakeClock> clock;
  std::unique_ptr<platform::MessageRecorder> rec;
  std::unique_ptr<TFormMain> form;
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
    form->resize(1600, 1000);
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
        a.m_PM25 = static_cast<uint16_t>(100 + (i * 7 + n * 13) % 900);
        SRecordData_AppendRecord(s, a);
      }
    }
    records = count;
  }

  void plainRedraw() {
    form->EditFilterSize->setText("10");
    form->CheckBoxGroupShow->setChecked(false);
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

void BM_RebuildCurves(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  e.plainRedraw();
  for (auto _ : state) {
    e.form->ShowCurves(7);
    benchmark::DoNotOptimize(e.form->Series[50].count());
  }
  state.counters["points"] = static_cast<double>(e.form->Series[1].count()) * kDevices;
}
BENCHMARK(BM_RebuildCurves)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PushAndRender(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  e.plainRedraw();
  e.form->ShowCurves(7);
  QChartView* view = e.form->DBChartData;
  view->resize(1200, 700);
  QImage img(view->size(), QImage::Format_ARGB32);
  for (auto _ : state) {
    // Every curve changed: all fifty are decimated and pushed again.
    for (int k = 1; k <= kDevices; ++k) e.form->Series[size_t(k)].SetActive(true);
    e.form->ApplyChartModels();
    e.form->DBChartDataBinding->syncNow();
    QPainter p(&img);
    view->render(&p);
    p.end();
    benchmark::DoNotOptimize(img.bits());
  }
}
BENCHMARK(BM_PushAndRender)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LiveTick(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLive);
  e.plainRedraw();
  e.form->ShowCurves(7);
  e.form->ApplyChartModels();
  e.form->DBChartDataBinding->syncNow();
  for (auto _ : state) {
    // One new record per device, then the refresh the event loop would run.
    for (int n = 0; n < kDevices; ++n) {
      SRecordData* s = e.form->LiveStore(n);
      s->m_Current.m_PM25 = 321;
      e.form->AddRecordToCurves(n, -1, 7);
    }
    e.form->ApplyChartModels();
    e.form->DBChartDataBinding->syncNow();
  }
}
BENCHMARK(BM_LiveTick)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same tick in a mode whose points carry time labels: the bottom axis
// shows a few of them.
void BM_LiveTickLabelled(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLive);
  e.plainRedraw();
  e.form->ShowCurves(8);
  e.form->ApplyChartModels();
  e.form->DBChartDataBinding->syncNow();
  for (auto _ : state) {
    for (int n = 0; n < kDevices; ++n) {
      SRecordData* s = e.form->LiveStore(n);
      s->m_Current.m_PM10 = 321;
      e.form->AddRecordToCurves(n, -1, 8);
    }
    e.form->ApplyChartModels();
    e.form->DBChartDataBinding->syncNow();
  }
  e.form->ShowCurves(7);
}
BENCHMARK(BM_LiveTickLabelled)->Unit(benchmark::kMillisecond)->Iterations(20);

// The tick's own work without the push that follows it.
void BM_LiveTickAppendOnly(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLive);
  e.plainRedraw();
  e.form->ShowCurves(7);
  for (auto _ : state) {
    for (int n = 0; n < kDevices; ++n) {
      SRecordData* s = e.form->LiveStore(n);
      s->m_Current.m_PM25 = 321;
      e.form->AddRecordToCurves(n, -1, 7);
    }
  }
}
BENCHMARK(BM_LiveTickAppendOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AveragedRedraw(benchmark::State& state) {
  Env& e = env();
  e.ensureRecords(kLong);
  e.form->EditFilterSize->setText("5");
  e.form->EditSteps->setText("1");
  e.form->CheckBoxGroupShow->setChecked(true);
  for (auto _ : state) {
    e.form->ShowCurves(7);
    benchmark::DoNotOptimize(e.form->Series[50].count());
  }
  e.plainRedraw();
}
BENCHMARK(BM_AveragedRedraw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  envHolder().reset();
  return 0;
}

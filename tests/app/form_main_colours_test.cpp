// Every drawing command of the main window, run the way the operator runs
// it: each series it draws is shown in the colours the command names (taken
// from what the chart drew), never in the series' own colour of the cycle;
// for a few commands the rendered chart is checked too.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <functional>

#include "analysis_fixtures.h"
#include "app/modal_hook.h"
#include "form_main_fixture.h"
#include "platform/files.h"
#include "support/temp_dir.h"

using testsupport::FormMainTest;

namespace {

using platform::Rgb;
// Expected colours, compared channel by channel with what the chart reports, so a shade off by one
// step in any channel counts as a different colour.
constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 128, 0}, kBlack{0, 0, 0}, kFuchsia{255, 0, 255},
    kGrey{128, 128, 128}, kYellow{255, 255, 0};
// The colour TFormMain::SeriesColor gives series n; a case expects it where a command leaves a
// series in that colour, as MnADDivNearClick does for series 12 and 14.
Rgb Cycle(int n) { return TFormMain::SeriesColor(n); }

class ColoursTest : public FormMainTest {
 protected:
  void TearDown() override {
    // The modal hooks are reset before the base teardown, so a file list installed by chooseFiles
    // cannot answer a dialog in a later test.
    app::ResetModalHooks();
    FormMainTest::TearDown();
  }

  // The window with `n` file devices, each holding 400 records of changing
  // values in every word the views use.
  TFormMain& devices(int n) {
    TFormMain& w = make();
    // With all devices checked, a command acts on every device, not only the current one.
    w.CheckBoxAllDevice->setChecked(true);
    for (int k = 0; k < n; ++k) {
      // Device k is added under number k, and its records go to LiveStore(k); a failed add is
      // reported but the loop goes on.
      EXPECT_TRUE(w.m_MonitorDevice->m_AirFile.AddComputedDevice(k));
      w.m_MonitorDevice->GetDevice(k)->m_FrameSeen = 1;
      SRecordData* s = w.LiveStore(k);
      for (int i = 0; i < 400; ++i) {
        SAirData a{};
        // Worked value: device 1, record 3 gives 200 + 50 + (111 % 100) = 261, so PM10 is 411 and
        // Count25um 65; device k spans 200+50k to 299+50k, so neighbouring devices overlap but
        // differ.
        const uint16_t v = static_cast<uint16_t>(200 + 50 * k + (i * 37) % 100);
        a.m_PM25 = a.m_Count1um = a.m_Dots = a.m_JqAD = a.m_Jq = a.m_Tvoc = a.m_CO2 = v;
        a.m_PM10 = static_cast<uint16_t>(v + 150);
        a.m_Count25um = static_cast<uint16_t>(v / 4);
        a.m_TempInt = 20;
        a.m_HumiInt = 50;
        EXPECT_TRUE(SRecordData_AppendRecord(s, a)) << k;
      }
    }
    // Called once, after every device holds all 400 records.
    w.UpdateMinDataCount();
    return w;
  }

  // The window with `n` raw laser recordings loaded.
  TFormMain& recordings(int n) {
    TFormMain& w = make();
    w.CheckBoxAllDevice->setChecked(true);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      names.push_back(files_.file("rec" + std::to_string(i) + ".bin"));
      // Each recording gets PulseTrace arguments that grow with i (recording 2: 200007, 400, 60),
      // so no two recordings are alike.
      analysis_test::WriteLaserFile(names.back(), analysis_test::PulseTrace(200001 + size_t(i) * 3,
                                                                            static_cast<uint16_t>(100 + 150 * i),
                                                                            static_cast<size_t>(40 + 10 * i)));
    }
    // The names must be installed before the open command, because that command's file dialog is
    // answered by the hook.
    chooseFiles(names);
    w.EditSteps->setText("1");
    w.MnOpenLaserPMDataADFileClick();
    return w;
  }

  void chooseFiles(std::vector<std::string> files) {
    // Both hooks capture the list by value, so they stay valid after this call returns; the
    // single-file dialog gets the first name, or an empty string for an empty list.
    app::modalHooks().openFileNames = [files](const std::string&, const std::string&, const std::string&) {
      return files;
    };
    app::modalHooks().openFileName = [files](const std::string&, const std::string&, const std::string&) {
      return files.empty() ? std::string() : files.front();
    };
  }

  // A Dylos log as the reference series, and a recording as the device series.
  void referenceAndDevice(TFormMain& w) {
    const std::string log = platform::ProgramPath("dylos.txt");
    // Four log lines, one minute apart, each with two counts after the timestamp.
    ASSERT_TRUE(platform::SaveTextLines(log, {"12/01/14 10:00, 1234, 56", "12/01/14 10:01, 2345, 67",
                                              "12/01/14 10:02, 3456, 78", "12/01/14 10:03, 4567, 89"}));
    // The log is opened first and N3Click applied to it, so the reference series exists before the
    // device recording is loaded.
    chooseFiles({log});
    w.MnOpenDylosFileClick();
    w.N3Click();
    // Four device records: PM25 10 to 13, Count1um 20, 23, 26, 29 and Count25um 5 to 8.
    SRecordData* src = SRecordData_New();
    for (int i = 0; i < 4; ++i) {
      SAirData a{};
      a.m_PM25 = static_cast<uint16_t>(10 + i);
      a.m_Count1um = static_cast<uint16_t>(20 + 3 * i);
      a.m_Count25um = static_cast<uint16_t>(5 + i);
      SRecordData_AppendRecord(src, a);
    }
    const std::string str = platform::ProgramPath("dev.str");
    // The save must report a positive result, or the recording opened below would be missing.
    EXPECT_GT(SRecordData_SaveToFile(src, str), 0);
    // The record set is freed right after saving; the command reads only the saved file.
    SRecordData_Delete(&src);
    // The hooks are replaced, so the second dialog answers with the .str file and not the log.
    chooseFiles({str});
    w.MnOpenKVTFilesClick();
  }

  // Holds the recording files for the whole test.
  TempDir files_;

 public:
  // The colours the chart that holds series k drew it in.
  std::vector<Rgb> drawn(int k) {
    // Series 0 to 50 are on DBChartData and higher ones on ChartMapp, so series 51 to 53 of
    // N7Click and 81 of MnAvgXYDotsClick are read from ChartMapp.
    app::ChartPanel* panel = k <= 50 ? form->DBChartData : form->ChartMapp;
    // Pending events are handled first, so the colours come from a finished drawing.
    QApplication::processEvents();
    return panel->drawnColours(&form->Series[size_t(k)]);
  }
};

struct Case {
  const char* command;
  std::function<void(TFormMain&)> run;
  // Only the listed series are checked; any other series a command draws is left unchecked.
  std::vector<std::pair<int, std::vector<Rgb>>> series;  // series k: the colours it shows
};

// Runs each case in a fresh window made by `start`.
void Check(ColoursTest& t, const std::vector<Case>& cases, const std::function<TFormMain&()>& start) {
  // Each case starts from the window that start builds, so no state carries over from an earlier
  // case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TFormMain& w = start();
    c.run(w);
    // The whole colour list is compared, so a series drawn in an extra colour fails: MnGetFCHClick
    // must show exactly red, then black.
    for (const auto& [k, colours] : c.series) EXPECT_EQ(t.drawn(k), colours) << "Series" << k;
  }
}

TEST_F(ColoursTest, EverySeriesIsShownInTheColoursItsCommandNames) {
  using W = TFormMain;
  Check(*this, {
      // Data files of the main window.
      {"N3Click", [this](W& w) { referenceAndDevice(w), w.N3Click(); }, {{1, {kRed}}, {2, {kGreen}}}},
      {"MnOpenKVTFilesClick", [this](W& w) { referenceAndDevice(w); },
       {{3, {kBlue}}, {4, {kBlack}}, {2, {kRed}}}},
      {"XY1Click", [this](W& w) { referenceAndDevice(w), w.XY1Click(); }, {{5, {kRed}}}},
      {"N5Click", [this](W& w) { referenceAndDevice(w), w.N5Click(); }, {{1, {kBlue}}}},
      // Live charts and display modes.
      {"MnPM252Click", [](W& w) { w.MnPM252Click(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"PM102Click", [](W& w) { w.PM102Click(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"N1um1Click", [](W& w) { w.N1um1Click(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnShowJQADClick", [](W& w) { w.MnShowJQADClick(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnShowDotsCountClick", [](W& w) { w.MnShowDotsCountClick(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnRatioAbove25UMAvgClick", [](W& w) { w.MnRatioAbove25UMAvgClick(); },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnRatio1UM_25UMAvgClick", [](W& w) { w.MnRatio1UM_25UMAvgClick(); },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnShowJQ5secClick", [](W& w) { w.MnShowJQ5secClick(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnShowTVocADClick", [](W& w) { w.MnShowTVocADClick(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnShowTVocClick", [](W& w) { w.MnShowTVocClick(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnCO2Click", [](W& w) { w.MnCO2Click(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnShowTemperatureClick", [](W& w) { w.MnShowTemperatureClick(); },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnShowHumitityClick", [](W& w) { w.MnShowHumitityClick(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnWaveDataClick", [](W& w) { w.MnWaveDataClick(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"Button5Click",
       [](W& w) {
         // Button5Click is checked on the ratio view that MnRatio1UM_25UMAvgClick set up.
         w.MnRatio1UM_25UMAvgClick();
         w.Button5Click();
       },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnPM25PM101Click",
       [](W& w) {
         // With device 2 current, these commands are expected to draw series 3 and 4.
         w.m_MonitorDevice->m_CurrentDevice = 2;
         w.MnPM25PM101Click();
       },
       {{3, {kRed}}, {4, {kBlue}}}},
      {"PM252Click",
       [](W& w) {
         w.m_MonitorDevice->m_CurrentDevice = 2;
         w.PM252Click();
       },
       {{3, {kRed}}, {4, {kBlue}}}},
      {"MnShowPM25ADAndPM10ADClick", [](W& w) { w.MnShowPM25ADAndPM10ADClick(); }, {{1, {kRed}}, {2, {kBlue}}}},
      {"Button4Click",
       [](W& w) {
         // All five quantities are switched on with scale 1, so Button4Click draws series 1 to 5,
         // one colour each.
         for (QCheckBox* b : {w.CheckBoxShowPM25, w.CheckBoxShowTemperature, w.CheckBoxShowHumidity,
                              w.CheckBoxShowTVOC, w.CheckBoxShowCO2})
           b->setChecked(true);
         for (QLineEdit* e :
              {w.EditScalePM25, w.EditScaleTemperature, w.EditScaleHumidity, w.EditScaleTVOC, w.EditScaleCO2})
           e->setText("1");
         w.Button4Click();
       },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}, {4, {kBlack}}, {5, {kFuchsia}}}},
      {"MnRollDataClick", [](W& w) { w.MnRollDataClick(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"AD5Sec1Click",
       [](W& w) {
         w.m_MonitorDevice->m_CurrentDevice = 1;
         w.AD5Sec1Click();
       },
       {{2, {kBlue}}}},
      {"DC1100PMKVT6600PM1Click",
       [](W& w) {
         SDataFitting& d = *w.m_DataFitting;
         // Three fitting points, each array holding 10, 20, 30, are set before the command so it
         // has data to draw.
         d.m_Count = 3;
         for (auto& a : d.m_Arrays) a = {10, 20, 30};
         w.DC1100PMKVT6600PM1Click();
       },
       {{1, {kBlue}}, {3, {kRed}}}},
      {"MnAvgXYDotsClick",
       [](W& w) {
         // The averaging box is set before the command, which then draws series 81.
         w.CheckBoxAvgBD->setChecked(true);
         w.MnAvgXYDotsClick();
       },
       {{81, {kRed}}}},
      {"N7Click", [](W& w) { w.N7Click(); }, {{51, {kRed}}, {52, {kBlue}}, {53, {kGreen}}}},
      // Analysis tools for stored series.
      {"PM25LSW1Click", [](W& w) { w.PM25LSW1Click(); },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}, {4, {kBlack}}, {5, {kGrey}}}},
      {"N29Click", [](W& w) { w.N29Click(); }, {{10, {kBlue}}}},
      {"PM253Click", [](W& w) { w.PM253Click(); }, {{10, {kBlue}}, {1, {kRed}}}},
      {"N11Click",
       [](W& w) {
         // A 10-second unit is set before N11Click.
         w.EditShowSecUnit->setText("10");
         w.N11Click();
       },
       {{3, {kBlue}}}},
      {"N8Click",
       [](W& w) {
         w.EditShowSecUnit->setText("10");
         // N8Click is checked on the chart that N11Click drew.
         w.N11Click();
         w.N8Click();
       },
       {{3, {kBlue}}}},
      {"SDPM1Click", [](W& w) { w.SDPM1Click(); }, {{3, {kBlue}}, {4, {kBlack}}}},
      {"MnGetFCHClick",
       [](W& w) {
         // Index range 10 to 100 for the command; its series 50 is expected in red and black.
         w.EditDevicesStartIndex->setText("10");
         w.EditDevicesEndIndex->setText("100");
         w.MnGetFCHClick();
       },
       {{50, {kRed, kBlack}}}},
      {"ListBoxDotLineXClick",
       [](W& w) {
         // Rows 0 and 1 choose the X and Y quantities before the click handler runs.
         w.ListBoxDotLineX->setCurrentRow(0);
         w.ListBoxDotLineY->setCurrentRow(1);
         w.ListBoxDotLineXClick();
       },
       {{81, {kRed}}}},
      {"MnAvgToClick", [](W& w) { w.MnAvgToClick(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
  }, [this]() -> TFormMain& { return devices(3); });
}

// Device 0 went away and the others closed up: each remaining device keeps
// its colour in every view, raw records, window averages or the daily stack.
TEST_F(ColoursTest, ARenumberedDeviceKeepsItsColourInEveryView) {
  using W = TFormMain;
  // The same PM2.5 view with filter size 5, step 1 and grouping on, to cover window averages.
  const auto grouped = [](W& w) {
    w.EditFilterSize->setText("5");
    w.EditSteps->setText("1");
    w.CheckBoxGroupShow->setChecked(true);
    w.MnPM252Click();
  };
  Check(*this, {
      {"MnPM252Click", [](W& w) { w.MnPM252Click(); }, {{1, {kBlue}}, {2, {kGreen}}}},
      {"MnPM252Click grouped", grouped, {{1, {kBlue}}, {2, {kGreen}}}},
      {"MnRatio1UM_25UMAvgClick", [](W& w) { w.MnRatio1UM_25UMAvgClick(); }, {{1, {kBlue}}, {2, {kGreen}}}},
      {"MnRatioAbove25UMAvgClick", [](W& w) { w.MnRatioAbove25UMAvgClick(); }, {{1, {kBlue}}, {2, {kGreen}}}},
      {"MnRollDataClick", [](W& w) { w.MnRollDataClick(); }, {{1, {kBlue}}, {2, {kGreen}}}},
  }, [this]() -> TFormMain& {
    TFormMain& w = devices(3);
    DeviceRemap gone;
    // Old device 0 is dropped, 1 becomes 0 and 2 becomes 1; series 1 and 2 must then keep blue and
    // green, the colours old devices 1 and 2 had as series 2 and 3 in the first test.
    gone.newNumber = {-1, 0, 1};
    w.OnDevicesRenumbered(gone);
    return w;
  });
}

TEST_F(ColoursTest, LaserRecordingCommandsDrawInTheColoursTheyName) {
  using W = TFormMain;
  Check(*this, {
      {"MnShowLaseWaveDataClick", [](W& w) { w.MnShowLaseWaveDataClick(); },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}, {4, {kBlack}}}},
      {"AvgGroup1Click", [](W& w) { w.AvgGroup1Click(); }, {{1, {kRed}}}},
      {"ShowLaserADStaticDataClick", [](W& w) { w.ShowLaserADStaticDataClick(); }, {{1, {kRed}}}},
      {"MnShowNextLaserADDataClick", [](W& w) { w.MnShowNextLaserADDataClick(); }, {{1, {kRed}}}},
      {"N30Click",
       [](W& w) {
         // AD range 0 to 20 before N30Click, which draws series 10 and 11.
         w.EditADBottom->setText("0");
         w.EditADTop->setText("20");
         w.N30Click();
       },
       {{10, {kBlue}}, {11, {kGreen}}}},
      {"AD1Click", [](W& w) { w.AD1Click(); }, {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}, {4, {kBlack}}}},
      {"MnADDivNearClick",
       [](W& w) {
         // MnADDivNearClick works on what AD1Click drew, and leaves series 12 and 14 in their
         // cycle colours.
         w.AD1Click();
         w.MnADDivNearClick();
       },
       {{12, {Cycle(1)}}, {14, {Cycle(3)}}}},
      {"MnShowWavePropertyClick",
       [](W& w) {
         // An AD bottom of 50 is set before the command; it draws series 1 to 4 and 11 to 13.
         w.EditADBottom->setText("50");
         w.MnShowWavePropertyClick();
       },
       {{1, {kRed}}, {2, {kGreen}}, {3, {kBlue}}, {4, {kBlack}}, {11, {kRed}}, {12, {kGreen}}, {13, {kBlue}}}},
      {"LSWPM251Click",
       [](W& w) {
         w.EditFilterSize->setText("1");  // a recording gives only three records
         w.LSWPM251Click();
       },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}, {4, {kBlack}}}},
      {"LSWPM2511Click",
       [](W& w) {
         w.EditFilterSize->setText("1");
         w.LSWPM2511Click();
       },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}, {4, {kBlack}}}},
      {"MnPM25PM10Click",
       [](W& w) {
         w.EditFilterSize->setText("1");
         // Scan count 3 with filter size 1, matching the three records each recording gives.
         w.EditScanCount->setText("3");
         w.MnPM25PM10Click();
       },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnScanThrelodClick",
       [](W& w) {
         w.EditFilterSize->setText("1");
         w.EditScanCount->setText("3");
         w.MnScanThrelodClick();
       },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"PM254Click",
       [](W& w) {
         w.EditFilterSize->setText("1");
         w.EditScanCount->setText("3");
         w.PM254Click();
       },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}}},
      {"MnSameDataClick",
       [](W& w) {
         w.EditFilterSize->setText("1");
         // MnSameDataClick runs on the series that LSWPM251Click drew.
         w.LSWPM251Click();
         w.MnSameDataClick();
       },
       {{1, {kRed}}, {2, {kBlue}}, {3, {kGreen}}, {4, {kBlack}}}},
  }, [this]() -> TFormMain& { return recordings(4); });
}

// The same on the rendered chart, for commands whose named colours differ
// from the series' own: the named ones are on screen, the own ones are not.
TEST_F(ColoursTest, TheRenderedChartShowsTheNamedColoursOnly) {
  // shown colours must each cover more than 20 pixels of the grabbed chart; absent colours must
  // cover none.
  struct Shot {
    const char* command;
    std::function<void(TFormMain&)> run;
    std::vector<Rgb> shown, absent;
  };
  const Shot shots[] = {
      {"PM25LSW1Click", [](TFormMain& w) { w.PM25LSW1Click(); }, {kRed, kBlue, kGreen, kBlack, kGrey}, {kFuchsia}},
      {"MnGetFCHClick",
       [](TFormMain& w) {
         w.EditDevicesStartIndex->setText("10");
         w.EditDevicesEndIndex->setText("100");
         // Series are cleared before the command in this shot, so only what MnGetFCHClick draws is
         // on screen.
         w.ClearDataSeries();
         w.MnGetFCHClick();
       },
       {kRed, kBlack},
       {kYellow}},
      {"DC1100PMKVT6600PM1Click",
       [](TFormMain& w) {
         SDataFitting& d = *w.m_DataFitting;
         d.m_Count = 3;
         // Larger points than in the first test (100, 200, 300), with the same blue and red
         // expected.
         for (auto& a : d.m_Arrays) a = {100, 200, 300};
         w.DC1100PMKVT6600PM1Click();
       },
       {kBlue, kRed},
       {kGreen}},
  };
  // Counts pixels that match the colour exactly in red, green and blue; alpha is ignored, and
  // blended edge pixels do not count.
  auto count = [](const QImage& img, Rgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        n += qRed(p) == c.r && qGreen(p) == c.g && qBlue(p) == c.b;
      }
    return n;
  };
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.command);
    // One device per shot, in a fresh window each time.
    TFormMain& w = devices(1);
    // A fixed 800 by 500 size keeps pixel counts independent of the default size; the chart must
    // be shown to be rendered.
    w.DBChartData->resize(800, 500);
    w.DBChartData->show();
    s.run(w);
    // Three rounds of events are handled before grabbing, so the drawing is done.
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
    const QImage img = w.DBChartData->grabImage();
    for (Rgb c : s.shown) EXPECT_GT(count(img, c), 20) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    for (Rgb c : s.absent) EXPECT_EQ(count(img, c), 0) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    // The window is dropped before the next shot builds its own.
    form.reset();
  }
}

}  // namespace

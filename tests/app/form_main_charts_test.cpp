// The main window's live charts: display modes switching axis ranges,
// captions and the map type in force; redraws from the record stores; the
// averages; the multi-parameter view; layout; and what reaches the screen.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "form_main_fixture.h"

using testsupport::FormMainTest;

namespace {

class ChartsTest : public FormMainTest {
 protected:
  // The window with `devices` file devices (flat indexes 0..devices-1).
  TFormMain& withDevices(int devices) {
    TFormMain& w = make();
    for (int k = 0; k < devices; ++k) EXPECT_TRUE(w.m_MonitorDevice->m_AirFile.AddComputedDevice(k));
    return w;
  }
  // Appends `count` records to device n's live store: PM2.5 word base + i.
  void fill(int n, int count, int base = 100, uint32_t step = 1) {
    SRecordData* s = form->LiveStore(n);
    s->m_StepSeconds = step;
    for (int i = 0; i < count; ++i) {
      SAirData a{};
      a.m_PM25 = static_cast<uint16_t>(base + i);
      a.m_PM10 = static_cast<uint16_t>(2 * (base + i));
      a.m_Count1um = static_cast<uint16_t>(base);
      a.m_Count25um = static_cast<uint16_t>(base / 2);
      ASSERT_TRUE(SRecordData_AppendRecord(s, a));
    }
  }
  size_t points(int k) { return form->Series[size_t(k)].count(); }
  double y(int k, size_t i) { return form->Series[size_t(k)].y(i); }
};

TEST_F(ChartsTest, DisplayModesSwitchAxisCaptionsAndMapType) {
  TFormMain& w = make();
  SAxisBDSet& axis = *w.m_AxisBDSet;
  axis.m_AxisMax_E_AIR_DATA_PM25 = 500;
  axis.m_AxisMax_E_AIR_DATA_PM10 = 800;
  axis.m_AxisMax_E_AIR_DATA_1UM = 110;
  axis.m_AxisMax_E_AIR_DATA_25UM = 111;
  axis.m_AxisMax_E_AIR_DATA_1UM_25UM = 112;
  axis.m_AxisMax_E_AIR_DATA_DOTS = 113;
  axis.m_AxisMax_E_AIR_DATA_1UM_AND_25UM = 114;
  axis.m_AxisMax_E_AIR_DATA_JQAD = 116;
  axis.m_AxisMax_E_AIR_DATA_JQ5SEC = 117;
  axis.m_AxisMax_E_AIR_DATA_TVOCAD = 118;
  axis.m_AxisMax_E_AIR_DATA_TVOC5SEC = 119;
  struct Case {
    void (TFormMain::*handler)();
    int mode;
    int axisMax;
    const char* title;
    const char* label;
    int mapType;
    bool box;
    bool timerOn;
  };
  const Case cases[] = {
      {&TFormMain::PM102Click, 8, 800, "PM10", "PM10为ug/m3", 49, true, false},
      {&TFormMain::MnPM252Click, 7, 500, "PM2.5", "PM25为ug/m3", 2, true, true},
      {&TFormMain::MnPM25PM101Click, 9, 688, "PM25 + PM10", "PM25-10为ug/m3", 2, true, true},
      {&TFormMain::N1um1Click, 10, 110, ">1um的Ratio值", "PM25为ug/m3", 2, true, false},
      {&TFormMain::MnRatioAbove25UMAvgClick, 11, 111, ">25um的Ratio值", "PM10为ug/m3", 49, true, false},
      {&TFormMain::MnRatio1UM_25UMAvgClick, 12, 112, "1um-25um的Ratio值", "PM25为ug/m3", 2, true, false},
      {&TFormMain::MnShowDotsCountClick, 13, 113, "颗粒数", "颗粒数/283mL", 2, true, true},
      {&TFormMain::MnShowPM25ADAndPM10ADClick, 14, 114, "PM25和PM10的原始值", "PM25-10为ug/m3", 2, true, false},
      {&TFormMain::PM252Click, 15, 688, "PM25和原始值", "PM25为ug/m3,PM25原始值", 2, true, false},
      {&TFormMain::MnShowJQADClick, 16, 116, "甲醛的AD值", "甲醛为ug/m3", 17, false, false},
      {&TFormMain::MnShowJQ5secClick, 17, 117, "甲醛值", "甲醛为ug/m3", 17, false, true},
      {&TFormMain::MnShowTVocADClick, 18, 118, "TVOC的AD值", "TVOC为PPM", 33, false, false},
      {&TFormMain::MnShowTVocClick, 19, 119, "TVOC", "TVOC为PPM", 33, false, true},
      {&TFormMain::MnShowTemperatureClick, 21, 688, "温度值", "温度为°C", 65, false, true},
      {&TFormMain::MnShowHumitityClick, 22, 688, "湿度值", "湿度为", 65, false, true},
      // CO2 changes no caption and no map type: the previous ones stay.
      {&TFormMain::MnCO2Click, 20, 688, "湿度值", "湿度为", 65, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    w.Timer1->SetEnabled(false);
    w.m_ViewKind = 7;
    (w.*c.handler)();
    EXPECT_EQ(w.m_DisplayMode, c.mode);
    EXPECT_EQ(w.m_ViewKind, 1);
    EXPECT_FALSE(w.DBChartDataModel.left.automatic);
    EXPECT_EQ(w.DBChartDataModel.left.min, 0);
    EXPECT_EQ(w.DBChartDataModel.left.max, c.axisMax);
    ASSERT_FALSE(w.DBChartDataModel.titleLines.empty());
    EXPECT_EQ(w.DBChartDataModel.titleLines[0], c.title);
    EXPECT_EQ(app::Utf8(w.LabelMapY->text()), c.label);
    EXPECT_EQ(w.m_MonitorDevice->GetMapType(), c.mapType);
    EXPECT_EQ(!w.CheckBoxPM25AndPM10->isHidden(), c.box);
    EXPECT_EQ(w.Timer1->Enabled(), c.timerOn);
  }
}

TEST_F(ChartsTest, RadioGroupRunsTheModeHandlersAndStartsUnfired) {
  TFormMain& w = make();
  EXPECT_EQ(w.RadioGroupShowMode->ItemIndex(), 0);
  const std::pair<int, int> cases[] = {{1, 8}, {2, 13}, {3, 9}, {0, 7}};
  for (auto [item, mode] : cases) {
    w.RadioGroupShowMode->SetItemIndex(item);
    EXPECT_EQ(w.m_DisplayMode, mode) << item;
  }
}

TEST_F(ChartsTest, FirstRunWithoutAxisSettingsNeverGivesAnEmptyAxis) {
  TFormMain& w = make();  // no settings file: every stored maximum is 0
  for (void (TFormMain::*h)() : {&TFormMain::PM102Click, &TFormMain::MnShowJQADClick, &TFormMain::MnPM252Click}) {
    (w.*h)();
    EXPECT_GT(w.DBChartDataModel.left.max, w.DBChartDataModel.left.min);
  }
}

TEST_F(ChartsTest, AxisTopSetsAndStoresOnlyPositiveNumbers) {
  TFormMain& w = make();
  w.PM102Click();
  w.EditYTopMax->setText("900");
  w.ButtonAxisTopClick();
  EXPECT_EQ(w.DBChartDataModel.left.max, 900);
  EXPECT_EQ(w.m_AxisBDSet->GetAxisMax(8), 900);
  EXPECT_EQ(readIni("Axis", "m_AxisMax_E_AIR_DATA_PM10"), 900);

  for (const char* text : {"0", "-5", "abc"}) {
    SCOPED_TRACE(text);
    w.EditYTopMax->setText(text);
    w.ButtonAxisTopClick();
    EXPECT_EQ(w.DBChartDataModel.left.max, 900);
    EXPECT_EQ(w.m_AxisBDSet->GetAxisMax(8), 900);
  }
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.entries()[0].text, "'abc' is not a valid integer value");
}

TEST_F(ChartsTest, RawRedrawAddsEveryRecordOfEveryDeviceAndTheNoiseText) {
  TFormMain& w = withDevices(2);
  fill(0, 50, 100, 2);
  fill(1, 30, 200);
  w.MnPM252Click();
  EXPECT_EQ(points(1), 2u * 49);  // records 0..48, each twice (2 s per record)
  EXPECT_EQ(points(2), 29u);
  EXPECT_DOUBLE_EQ(y(1, 0), 10.0);
  EXPECT_FLOAT_EQ(y(2, 28), 22.8);
  // Neighbouring PM2.5 values differ by 0.1 in both stores.
  EXPECT_EQ(w.StatusBar1->PanelText(1), "相邻波动性=0.100;0.100;");

  w.CheckBoxTimeMSCount->blockSignals(true);  // its own handler is not under test
  w.CheckBoxTimeMSCount->setChecked(true);
  w.ShowCurves(-1);
  EXPECT_EQ(points(1), 49u);  // timed recording: once per record
}

TEST_F(ChartsTest, LiveTickAppendsTheNewestRecordWithTimeLabels) {
  TFormMain& w = withDevices(1);
  fill(0, 126);
  w.PM102Click();  // PM10 points carry the time label
  w.SetTimeAxisUnit();
  EXPECT_EQ(w.m_TimeAxisUnit, 1);
  EXPECT_EQ(w.m_TimeAxisTitle, "时间 (分钟：秒)");
  EXPECT_EQ(w.Series[1].label(125 - 1), "02:04");
  w.AddRecordToCurves(0, 125, 8);
  EXPECT_EQ(w.Series[1].label(w.Series[1].count() - 1), "02:05");

  fill(0, 7321 - 126);
  w.SetTimeAxisUnit();
  EXPECT_EQ(w.m_TimeAxisUnit, 60);
  EXPECT_EQ(w.DBChartDataModel.bottom.title, "时间 (小时:分钟)");
  SRecordData* s = w.LiveStore(0);
  s->m_Current = s->m_Records[s->m_LastIndex];
  const size_t before = w.Series[1].count();
  w.AddRecordToCurves(0, -1, 8);  // the current sample at m_LastIndex 7320
  ASSERT_EQ(w.Series[1].count(), before + 1);
  EXPECT_EQ(w.Series[1].label(before), "02:02");

  // Indexes beyond the store and devices beyond the slots draw nothing.
  w.AddRecordToCurves(0, 7321, 8);
  w.AddRecordToCurves(50, 0, 8);
  w.AddRecordToCurves(-1, 0, 8);
  EXPECT_EQ(w.Series[1].count(), before + 1);
}

TEST_F(ChartsTest, SeriesAccessAndColours) {
  TFormMain& w = make();
  EXPECT_EQ(w.GetDeviceSeries(1, 0), &w.Series[1]);
  EXPECT_EQ(w.GetDeviceSeries(50, 0), &w.Series[50]);
  EXPECT_EQ(w.GetDeviceSeries(51, 0), &w.Series[3]);
  EXPECT_EQ(w.GetDeviceSeries(0, 0), nullptr);
  EXPECT_EQ(TFormMain::SeriesColor(13), (platform::Rgb{0, 0, 0}));
  EXPECT_EQ(TFormMain::SeriesColor(26), (platform::Rgb{196, 120, 20}));
  EXPECT_EQ(TFormMain::SeriesColorName(-1), "NoColor");
  EXPECT_EQ(app::Utf8(w.ListBoxColor->item(0)->text()), "红 方");
  EXPECT_EQ(app::Utf8(w.ListBoxColor->item(49)->text()), "黄 *");

  w.AddPointToSeries(50, 1.0, 7, "x");
  w.AddPointToSeries(-1, 1.0, 7, "x");
  for (int k = 1; k <= 111; ++k) EXPECT_EQ(points(k), 0u) << k;
  w.AddPointToSeries(12, 3.5, 7, "lbl");
  EXPECT_EQ(points(13), 1u);
  EXPECT_EQ(w.Series[13].label(0), "lbl");
  EXPECT_EQ(w.Series[13].pointColour(0), TFormMain::SeriesColor(12));

  for (int k = 1; k <= 111; ++k) w.Series[size_t(k)].AddY(1);
  w.ClearDataSeries();
  for (int k = 1; k <= 50; ++k) EXPECT_EQ(points(k), 0u);
  EXPECT_EQ(points(51), 1u);
  w.ClearMapSeries();
  for (int k = 51; k <= 101; ++k) EXPECT_EQ(points(k), 0u);
  EXPECT_EQ(points(102), 1u);
}

TEST_F(ChartsTest, CurrentDeviceModesDrawOnlyTheCurrentDevice) {
  TFormMain& w = withDevices(3);
  for (int n = 0; n < 3; ++n) fill(n, 11, 100 * (n + 1));
  w.m_MonitorDevice->m_CurrentDevice = 1;
  w.MnPM25PM101Click();
  EXPECT_EQ(points(1), 0u);
  EXPECT_EQ(points(2), 10u);  // PM2.5 of device 1 in red
  EXPECT_EQ(points(3), 10u);  // its PM10 in blue on the next series
  EXPECT_DOUBLE_EQ(y(2, 0), 20.0);
  EXPECT_DOUBLE_EQ(y(3, 0), 40.0);
  EXPECT_EQ(w.Series[2].pointColour(0), (platform::Rgb{255, 0, 0}));
  EXPECT_EQ(w.Series[3].pointColour(0), (platform::Rgb{0, 0, 255}));
}

TEST_F(ChartsTest, AveragedModesDrawWindowMeansAndSurviveBadWindows) {
  TFormMain& w = withDevices(1);
  fill(0, 40);
  struct Case {
    const char* window;
    const char* steps;
    bool group;
    size_t expected;
  };
  const Case cases[] = {
      {"10", "1", false, 29},  // i = 0 .. 28 (i < 39 - 10)
      {"0", "1", false, 38},   // a window of 0 counts as 1
      {"-4", "1", false, 38},
      {"10", "5", true, 6},    // grouped: every 5th window
      {"10", "0", true, 29},   // a step of 0 counts as 1
      {"10", "-3", true, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + "/" + c.steps);
    w.EditFilterSize->setText(c.window);
    w.EditSteps->setText(c.steps);
    w.CheckBoxGroupShow->setChecked(c.group);
    w.MnRatio1UM_25UMAvgClick();
    EXPECT_EQ(w.m_DisplayMode, 12);
    EXPECT_EQ(points(1), c.expected);
  }
  EXPECT_TRUE(rec.entries().empty());

  // Grouped display of PM2.5 averages the records too, scaled to ug/m3.
  w.EditFilterSize->setText("4");
  w.EditSteps->setText("1");
  w.CheckBoxGroupShow->setChecked(true);
  w.MnPM252Click();
  ASSERT_EQ(points(1), 35u);
  EXPECT_NEAR(y(1, 0), (100 + 101 + 102 + 103) / 4.0 * 0.1, 1e-4);
  EXPECT_EQ(w.Series[1].label(0), w.m_MonitorDevice->GetDeviceName(0));

  // A quantity the store cannot average ends that device's curve with a message.
  rec.clear();
  w.MnCO2Click();
  EXPECT_EQ(points(1), 0u);
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.entries()[0].text, "SRecordData_GetAvg7  Err=-1");

  w.EditFilterSize->setText("x1");
  w.MnPM252Click();
  ASSERT_FALSE(rec.entries().empty());
  EXPECT_EQ(rec.entries().back().text, "'x1' is not a valid integer value");
  EXPECT_EQ(points(1), 0u);
}

TEST_F(ChartsTest, RecordsAverageOverReferenceOrAllDevices) {
  TFormMain& w = withDevices(3);
  fill(0, 20, 100);
  fill(1, 20, 300);
  fill(2, 20, 500);
  EXPECT_FLOAT_EQ(w.GetRecordsAvg(0, 10, 7), -1.0f);  // no reference device
  EXPECT_FLOAT_EQ(w.GetRecordsAvg(0, 10, -1), -1.0f);
  w.m_MonitorDevice->GetDevice(1)->SetStandard(1);
  EXPECT_NEAR(w.GetRecordsAvg(0, 10, 7), 30.45f, 1e-3);
  w.CheckBoxAvgBD->setChecked(true);
  EXPECT_NEAR(w.GetRecordsAvg(0, 10, 7), 30.45f, 1e-3);
  w.CheckBoxAvgBD->setChecked(false);

  // A step of 0 from a damaged file divides nothing by zero.
  w.LiveStore(1)->m_StepSeconds = 0;
  EXPECT_NEAR(w.GetRecordsAvg(0, 10, 7), 30.45f, 1e-3);
  w.LiveStore(1)->m_StepSeconds = 1;

  // A refused window is averaged in and reported once per run.
  EXPECT_TRUE(w.m_AvgErrorFirst);
  const float bad = w.GetRecordsAvg(0, 30, 7);
  EXPECT_FLOAT_EQ(bad, -0.2f);
  w.GetRecordsAvg(0, 30, 7);
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.entries()[0].text,
            "SRecordData_GetAvg4  Err=-1//mStartIndex=0//mEndIndex=30//m_CurNo=19");

  EXPECT_NEAR(w.GetRecordsAvgAll(0, 10, 7, 1), 3045.0f / 10.0f, 1e-2);
  EXPECT_FLOAT_EQ(w.GetRecordsAvgAll(0, 10, 24, 1), -1.0f);
  EXPECT_FLOAT_EQ(w.GetRecordsAvgAll(0, 30, 7, 1), -1.0f);
}

TEST_F(ChartsTest, MultiParamViewSavesLegendsAndKeepsDevicesApart) {
  TFormMain& w = withDevices(6);
  for (int n = 0; n < 6; ++n) {
    SRecordData* s = w.LiveStore(n);
    for (int i = 0; i < 5; ++i) {
      SAirData a{};
      a.m_PM25 = static_cast<uint16_t>(1000 * (n + 1));
      a.m_CO2 = static_cast<uint16_t>(700 + n);
      ASSERT_TRUE(SRecordData_AppendRecord(s, a));
    }
  }
  w.EditScalePM25->setText("1");
  w.EditScaleTemperature->setText("1");
  w.EditScaleHumidity->setText("1");
  w.EditScaleTVOC->setText("1");
  w.EditScaleCO2->setText("0.1");
  w.CheckBoxShowPM25->setChecked(true);
  w.CheckBoxShowCO2->setChecked(true);
  w.m_MonitorDevice->m_CurrentDevice = 0;
  w.Button4Click();

  EXPECT_EQ(w.m_DisplayMode, 26);
  EXPECT_TRUE(w.DBChartDataModel.legend);
  EXPECT_EQ(w.DBChartDataModel.titleLines[0], "多参数曲线");
  EXPECT_EQ(w.DBChartDataModel.left.title, "");
  EXPECT_EQ(w.m_MonitorDevice->GetMapType(), 33);
  EXPECT_EQ(readIni("Axis", "m_AxisMax_E_AIR_Check_CO2"), 1);
  EXPECT_EQ(readIni("Axis", "m_AxisMax_E_AIR_Check_TVOC5SEC"), 0);
  EXPECT_EQ(w.Series[1].title(), "PM2.5  ug/m^3");
  EXPECT_EQ(w.Series[5].title(), "CO2 x10 PPM");
  for (int k = 1; k <= 50; ++k) EXPECT_EQ(w.Series[size_t(k)].active(), k == 1 || k == 5) << k;

  // Device 0's curves hold device 0's values only, although device 5 would
  // wrap onto series 3..7.
  ASSERT_EQ(points(1), 4u);
  ASSERT_EQ(points(5), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(y(1, i), 100.0);
    EXPECT_NEAR(y(5, i), 70.0, 1e-4);
  }
  EXPECT_EQ(points(3), 0u);

  w.EditScaleTVOC->setText("big");
  w.Button4Click();
  EXPECT_EQ(rec.entries().back().text, "'big' is not a valid floating point value");
}

TEST_F(ChartsTest, RatioButtonSwitchesBetweenTheTwoRatioModesOnly) {
  TFormMain& w = make();
  const std::pair<void (TFormMain::*)(), int> cases[] = {
      {&TFormMain::MnRatio1UM_25UMAvgClick, 11}, {&TFormMain::MnRatioAbove25UMAvgClick, 12},
      {&TFormMain::MnPM252Click, 7}};
  for (auto [h, after] : cases) {
    (w.*h)();
    w.Button5Click();
    EXPECT_EQ(w.m_DisplayMode, after);
  }
}

TEST_F(ChartsTest, DotViewPairsPositiveAveragesAndRetitlesTheMappingChart) {
  TFormMain& w = withDevices(2);
  fill(0, 30, 100);
  fill(1, 30, 0);  // device 1 starts at a PM2.5 word of 0
  w.m_MonitorDevice->GetDevice(0)->SetStandard(1);
  w.m_MonitorDevice->m_CurrentDevice = 1;
  w.UpdateMinDataCount();
  w.EditFilterSize->setText("1");
  w.MnAvgXYDotsClick();
  const platform::ChartSeries& dots = w.Series[81];
  // Windows i = 0 .. 28 have averages; device 1's first window is 0.
  ASSERT_EQ(dots.count(), 28u);
  EXPECT_NEAR(dots.x(0), 10.1, 1e-4);
  EXPECT_NEAR(dots.y(0), 0.1, 1e-4);
  EXPECT_EQ(w.m_ViewKind, 9);
  ASSERT_FALSE(w.ChartMappModel.titleLines.empty());
  EXPECT_EQ(w.ChartMappModel.titleLines[0], "PM2.5数据对比图-线性-大气环境-48小时");
  EXPECT_EQ(w.ChartMappModel.bottom.title, "TSI PM2.5 [ug/m^3]");
}

TEST_F(ChartsTest, DailyStackAndMarks) {
  TFormMain& w = withDevices(1);
  fill(0, 300, 100);
  w.MnRollDataClick();
  ASSERT_EQ(points(1), 288u);
  EXPECT_FLOAT_EQ(y(1, 0), (100 + 388) / 2.0 * 0.1);
  EXPECT_FLOAT_EQ(y(1, 20), 12.0);

  w.Mark1Click();
  EXPECT_TRUE(w.m_MarksShown);
  for (int k : {1, 10, 27}) EXPECT_TRUE(w.Series[size_t(k)].showMarks()) << k;
  for (int k : {11, 26, 28}) EXPECT_FALSE(w.Series[size_t(k)].showMarks()) << k;
  w.Mark1Click();
  EXPECT_FALSE(w.Series[1].showMarks());
}

// "显示Mark" puts the value boxes on the first ten curves and on Series27,
// on screen, and takes them away again.
TEST_F(ChartsTest, TheMarksSwitchShowsValueBoxesOnScreen) {
  const QRgb box = qRgb(255, 255, 225);
  auto boxes = [&](TFormMain& w) {
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
    const QImage img = w.DBChartData->grabImage();
    int n = 0;
    for (int py = 0; py < img.height(); ++py)
      for (int px = 0; px < img.width(); ++px) n += (img.pixel(px, py) & 0xffffff) == (box & 0xffffff);
    return n;
  };
  TFormMain& w = withDevices(11);
  w.DBChartData->resize(800, 500);
  w.DBChartData->show();
  fill(10, 300);  // Series11 only
  w.MnPM252Click();
  w.Mark1Click();
  EXPECT_EQ(boxes(w), 0);
  fill(0, 300);  // and Series1
  w.MnPM252Click();
  EXPECT_GT(boxes(w), 100);
  w.Mark1Click();
  EXPECT_EQ(boxes(w), 0);
}

TEST_F(ChartsTest, LayoutKeepsTheMappingChartHiddenWhileTheLiveChartIsEnlarged) {
  TFormMain& w = make();
  w.LayoutCharts(1200, 700);
  EXPECT_EQ(w.width(), 1200);
  EXPECT_TRUE(w.ChartMapp->isHidden());
  EXPECT_FALSE(w.DBChartData->isHidden());
  w.ChartMappDblClick();
  EXPECT_FALSE(w.ChartMapp->isHidden());
  EXPECT_TRUE(w.DBChartData->isHidden());
  w.m_DBChartDataEnlarged = false;
  w.ChartMappDblClick();
  EXPECT_FALSE(w.ChartMapp->isHidden());
  EXPECT_FALSE(w.DBChartData->isHidden());
}

TEST_F(ChartsTest, LiveCurvesReachTheScreen) {
  TFormMain& w = withDevices(1);
  fill(0, 400, 200);
  w.MnPM252Click();
  w.DBChartData->resize(800, 500);
  w.DBChartData->show();
  // Let the refresh and the decimated push run.
  for (int k = 0; k < 5; ++k) QApplication::processEvents();
  EXPECT_DOUBLE_EQ(w.DBChartData->xMax(), 398.0);
  EXPECT_EQ(w.DBChartData->titleText(), "PM2.5");
  const QImage img = w.DBChartData->grabImage();
  int red = 0;
  for (int py = 0; py < img.height(); ++py)
    for (int px = 0; px < img.width(); ++px) {
      const QColor c = img.pixelColor(px, py);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
    }
  EXPECT_GT(red, 50);  // device 0's curve is drawn in red
}

}  // namespace

namespace {

TEST_F(ChartsTest, SeriesMarkerShapesAndBarsReachTheCharts) {
  using platform::MarkerShape;
  TFormMain& w = withDevices(1);
  const std::pair<int, MarkerShape> shapes[] = {
      {1, MarkerShape::Square},  {10, MarkerShape::Square},   {11, MarkerShape::Circle},
      {21, MarkerShape::Triangle}, {31, MarkerShape::DownTriangle}, {50, MarkerShape::Star},
      {51, MarkerShape::Square}, {61, MarkerShape::Circle},   {80, MarkerShape::Triangle},
      {82, MarkerShape::DownTriangle}, {92, MarkerShape::Star}, {101, MarkerShape::Star},
  };
  for (const auto& [k, shape] : shapes) EXPECT_EQ(w.Series[size_t(k)].markerShape(), shape) << k;

  // The calibration point areas are bars on the live chart, each in the
  // colour of its point number, labelled.
  for (int k = 0; k < 5; ++k) {
    w.m_PointStart[size_t(k)] = 100 * k;
    w.m_PointEnd[size_t(k)] = 100 * k + 50;
  }
  w.MnBDPointXAreaClick();
  ASSERT_NE(w.DBChartDataBinding->barOverlay(), nullptr);
  ASSERT_EQ(w.Series910.count(), 5u);
  EXPECT_EQ(w.Series910.label(3), "BDPNo=3");
  EXPECT_EQ(w.Series910.pointColour(3), TFormMain::SeriesColor(3));
}

// The operator reads the bottom axis of the live chart as time, in the unit
// its title names, however many records the curves hold.
TEST_F(ChartsTest, TheTimeAxisTellsTheTimeInTheUnitItsTitleNames) {
  struct Case {
    int records;
    bool group;
    const char* title;
    const char* last;  // the last text under the axis
  };
  const Case cases[] = {
      {150, false, "时间 (分钟：秒)", "02:15"},      // 148 s: every 15 s
      {7321, false, "时间 (小时:分钟)", "02:00"},    // 2 h 2 min: every 15 min
      {125001, false, "时间 (小时:分钟)", "32:00"},  // 34 h 43 min: every 4 h
      {7321, true, "时间 (小时:分钟)", "02:00"},     // groups of 10 records
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    TFormMain& w = withDevices(1);
    fill(0, c.records);
    w.CheckBoxGroupShow->setChecked(c.group);
    w.EditSteps->setText("10");
    w.MnPM252Click();
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    w.DBChartData->syncNow();
    EXPECT_EQ(w.DBChartData->bottomTitle(), c.title);
    const std::vector<std::string> texts = w.DBChartData->bottomTexts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_LE(texts.size(), size_t(app::ChartBinding::kAxisLabels) + 1);
    EXPECT_EQ(texts.front(), "00:00");
    EXPECT_EQ(texts.back(), c.last);
    for (const std::string& t : texts) EXPECT_EQ(t.find('.'), std::string::npos) << t;
  }
}

// A stray far-off x in one mapping curve stretches the axis the mapping
// curves share: a curve drawn by point number still shows, markers and all.
TEST_F(ChartsTest, AStrayFarOffValueLeavesTheOtherMappingCurvesDrawn) {
  TFormMain& w = make();
  for (int i = 0; i < 100; ++i) w.Series[51].AddY(i % 7);
  w.Series[52].AddXY(1e30, 3);
  w.RequestChartRefresh();
  QApplication::processEvents();
  EXPECT_GE(w.ChartMapp->xMax(), 1e30);
  EXPECT_EQ(w.ChartMapp->drawnColours(&w.Series[51]), std::vector<platform::Rgb>{TFormMain::SeriesColor(0)});
}

// Analysis curves put their own x on the bottom axis (here the day's
// five-minute bins): no times stand under them; redrawing the device curves
// brings the times back.
TEST_F(ChartsTest, AnalysisCurvesShowTheirOwnXNotTimes) {
  TFormMain& w = withDevices(1);
  fill(0, 7321);
  w.MnPM252Click();
  for (int k = 0; k < 5; ++k) QApplication::processEvents();
  w.DBChartData->syncNow();
  ASSERT_FALSE(w.DBChartData->bottomTexts().empty());

  w.MnRollDataClick();
  for (int k = 0; k < 5; ++k) QApplication::processEvents();
  w.DBChartData->syncNow();
  EXPECT_TRUE(w.DBChartData->bottomTexts().empty());

  w.MnPM252Click();
  for (int k = 0; k < 5; ++k) QApplication::processEvents();
  w.DBChartData->syncNow();
  EXPECT_EQ(w.DBChartData->bottomTexts().front(), "00:00");
}

}  // namespace

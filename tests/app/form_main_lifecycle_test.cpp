// The main window's life: what construction builds and hides, what showing
// it starts, and what closing sends and saves.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <QTabWidget>

#include "form_main_fixture.h"

using testsupport::FormMainTest;

namespace {

TEST_F(FormMainTest, StartUpTakesTheSequenceCounterFromTheSettingsPlus100) {
  struct Case {
    bool present;
    int saved;
    uint32_t expected;
  };
  for (const Case& c : {Case{true, 500, 600}, Case{false, 0, 100}, Case{true, 0, 100}}) {
    SCOPED_TRACE(c.saved);
    if (c.present) writeIni("Set", "m_DataNoOld", c.saved);
    TFormMain& w = make();
    EXPECT_EQ(w.m_MonitorDevice->m_Decode.m_DataNo, c.expected);
    form.reset();
    std::remove(platform::ProgramPath(kSettingsFileName).c_str());
  }
}

TEST_F(FormMainTest, WindowSizeFromTheSettingsOnlyWhenAboveZero) {
  writeIni("Form", "mFormWidth", 900);
  writeIni("Form", "mFormHeight", 0);
  TFormMain& w = make();
  EXPECT_EQ(w.width(), 900);
  EXPECT_EQ(w.height(), 800);  // the design height stays
}

TEST_F(FormMainTest, ConstructionBuildsStoresAndStartValues) {
  TFormMain& w = make();
  EXPECT_EQ(w.m_Version, "V1.85");
  EXPECT_EQ(w.m_DisplayMode, 7);
  EXPECT_EQ(w.m_ViewKind, 1);
  EXPECT_EQ(w.m_RecordInterval, -1);
  EXPECT_EQ(w.m_TimeAxisUnit, -1);
  EXPECT_FALSE(w.m_CloudDownload);
  EXPECT_TRUE(w.m_AvgErrorFirst);
  EXPECT_TRUE(w.m_DBChartDataEnlarged);
  EXPECT_FALSE(w.m_ChartMappEnlarged);
  EXPECT_EQ(w.windowTitle().toStdString(), "Quorvex调测软件:");
  for (int n = 0; n < TFormMain::kSlots; ++n) {
    ASSERT_NE(w.LiveStore(n), nullptr);
    ASSERT_NE(w.SecondStore(n), nullptr);
    EXPECT_NE(w.LiveStore(n), w.SecondStore(n));
  }
  for (int n : {-1, TFormMain::kSlots, 100}) {
    EXPECT_EQ(w.LiveStore(n), nullptr) << n;
    EXPECT_EQ(w.SecondStore(n), nullptr) << n;
  }
  // Nothing is opened or polled before the window is shown.
  EXPECT_FALSE(w.Timer1->Enabled());
  EXPECT_FALSE(w.TimerRecord->Enabled());
  EXPECT_EQ(w.Timer1->Interval(), 200);
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceCount(), 0);
  EXPECT_EQ(w.ListBoxColor->count(), 50);
  EXPECT_EQ(w.ListBoxColor->item(0)->text().toStdString(), "红 方");
  EXPECT_EQ(w.ListBoxColor->item(49)->text().toStdString(), "黄 *");
  EXPECT_EQ(w.StatusBar1->PanelCount(), 6);
}

TEST_F(FormMainTest, EngineeringPagesControlsAndMenusAreHiddenUnlessAskedFor) {
  for (const bool engineering : {false, true}) {
    SCOPED_TRACE(engineering ? "--engineering" : "default");
    TFormMain& w = make(engineering);
    for (QWidget* page : {w.TabSheet26, w.TabSheet2, w.TabSheet3, w.TabSheet23, w.TabSheet24})
      EXPECT_EQ(app::IsTabVisible(page), engineering) << page->objectName().toStdString();
    EXPECT_TRUE(app::IsTabVisible(w.TabSheet25));
    EXPECT_EQ(w.PanelRight->tabText(w.PanelRight->indexOf(w.TabSheet3)).toStdString(), engineering ? "备用" : "");
    EXPECT_EQ(w.PanelRight->currentIndex(), 0);

    for (QWidget* c : std::initializer_list<QWidget*>{w.ListBoxReadState, w.PanelDeviceNameSet, w.LabelTaskInfo1,
                                                      w.LabelTaskInfo2, w.ListBoxDeviceMode2, w.ListBoxChannelName,
                                                      w.Button12, w.RadioGroup1, w.PanelFilter})
      EXPECT_EQ(c->isHidden(), !engineering) << c->objectName().toStdString();
    EXPECT_FALSE(w.ListBoxUsbDeviceName->isHidden());

    for (QAction* a : {w.MnChipFZ, w.MnWaveTest, w.MnBD, w.OpenFileTSI1, w.MnOpenDataToDevice, w.MnSaveADFileToOne,
                       w.MnDevice, w.MnDebug, w.MnReadHistoryData, w.MnDownDataFromCloud, w.MnCloudDevice, w.MnNetBD,
                       w.MnShowMode, w.MnOpenDylosFile, w.MnOpenLaserPMDataADFile, w.MnSaveAllFilesToParentFiles,
                       w.MnOpenKVTFiles, w.MnOpenMapFiles, w.MnLoadBDFile, w.MnLineFit, w.MnCopySNToOtherDev,
                       w.ReadTheDevMap, w.N19})
      EXPECT_EQ(a->isVisible(), engineering) << a->objectName().toStdString();
    EXPECT_TRUE(w.MnExit->isVisible());
    EXPECT_EQ(w.MnExit->text().toStdString(), "退出...");
    // The rest of the set-up happens either way.
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w.m_DBChartDataEnlarged);
    EXPECT_EQ(w.m_BaseCaption, "Quorvex调测软件:");
    // Start selections.
    EXPECT_EQ(w.ListBoxPonitNo->currentRow(), 0);
    EXPECT_EQ(w.ListBoxDotLineX->currentRow(), 0);
    EXPECT_EQ(w.ListBoxQZMode->currentRow(), 0);
  }
}

TEST_F(FormMainTest, ShowingSetsCaptionCodecFieldsAndModelPanels) {
  struct Case {
    int model;
    bool showModeGroup, vxm420, currentPage;
    int mode;
  };
  for (const Case& c : {Case{120, true, false, true, 7}, Case{160, false, false, false, 8},
                        Case{420, true, true, true, 7}, Case{440, true, false, true, 7}}) {
    SCOPED_TRACE(c.model);
    TFormMain& w = make();
    w.m_MonitorDevice->m_ModelCode = c.model;
    w.m_MonitorDevice->m_ModelTitle = "VXA120激光PM2.5传感器";
    w.FormShow();
    EXPECT_EQ(w.windowTitle().toStdString(), "Quorvex调测软件:【VXA120激光PM2.5传感器】_V1.85");
    EXPECT_EQ(w.TimeOutUnitListBox->currentRow(), 1);
    EXPECT_EQ(w.EditPM25Area->text().toStdString(), "10");
    EXPECT_EQ(w.EditPM10Area->text().toStdString(), "1024");
    EXPECT_EQ(w.EditTopScale->text().toStdString(), "0.40");
    EXPECT_EQ(w.EditTopScale10->text().toStdString(), "1.20");
    EXPECT_EQ(!w.RadioGroupShowMode->isHidden(), c.showModeGroup);
    EXPECT_EQ(!w.GroupBoxVXM420->isHidden(), c.vxm420);
    EXPECT_EQ(app::IsTabVisible(w.TabSheet25), c.currentPage);
    EXPECT_EQ(w.m_DisplayMode, c.mode);
    // The devices were started: acquisition runs and step 6 asks every id.
    EXPECT_TRUE(w.Timer1->Enabled());
    EXPECT_EQ(w.m_MonitorDevice->GetStep(), 6);
    EXPECT_EQ(w.LabelTaskInfo1->text().toStdString(), "读ID，读版本号...");
    form.reset();
  }
}

TEST_F(FormMainTest, ShowingCopiesTheMultiParameterSettings) {
  {
    SIniFile ini;
    ini.SetFileName(kSettingsFileName);
    ini.WriteString("Axis", "m_AxisMax_E_AIR_SCALE_PM25", "0.5");
    ini.WriteString("Axis", "m_AxisMax_E_AIR_Check_CO2", "1");
  }
  TFormMain& w = make();
  w.FormShow();
  EXPECT_EQ(w.EditScalePM25->text().toStdString(), "0.5");
  EXPECT_EQ(w.EditScaleTVOC->text().toStdString(), "0");
  EXPECT_TRUE(w.CheckBoxShowCO2->isChecked());
  EXPECT_FALSE(w.CheckBoxShowPM25->isChecked());
}

TEST_F(FormMainTest, ClosingSwitchesScramblingOffBeforeTheSettingsAreSaved) {
  auto& s = addSensor(3);
  writeComList({"//00,120,VXA120激光传感器", "03,120,VXA120激光传感器"});
  writeIni("Set", "m_DataNoOld", 500);
  TFormMain& w = make();
  w.FormShow();
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 1);
  KVTDeviceInfo* dev = w.m_MonitorDevice->GetDevice(0);
  dev->m_ScrambleState = 255;
  s.sim.scrambling = true;
  pollSensors();
  const size_t before = s.sim.commands().size();

  // At the pause the request is out and the settings are not yet written.
  bool requestSeenAtPause = false;
  int savedAtPause = -1;
  platform::hooks().sleepMs = [&](unsigned ms) {
    if (ms != 20) return;
    testsupport::WaitFor([&] {
      s.sim.poll();
      return s.sim.commands().size() > before;
    });
    requestSeenAtPause = s.sim.commands().size() > before && s.sim.commands().back()[1] == 0xC6;
    savedAtPause = readIni("Set", "m_DataNoOld");
  };
  EXPECT_EQ(w.m_MonitorDevice->m_Decode.m_DataNo, 600u);
  w.m_MonitorDevice->m_Decode.m_DataNo = 777;  // as after some map writes
  w.FormClose();
  EXPECT_TRUE(requestSeenAtPause);
  EXPECT_EQ(savedAtPause, 500);
  EXPECT_FALSE(w.Timer1->Enabled());
  EXPECT_FALSE(w.TimerRecord->Enabled());
  // The counter's current value is saved, so the next start begins 100 on.
  const uint32_t counter = 777;
  EXPECT_EQ(readIni("Set", "m_DataNoOld"), static_cast<int>(counter));
  form.reset();
  platform::hooks().sleepMs = [](unsigned) {};
  TFormMain& again = make();
  EXPECT_EQ(again.m_MonitorDevice->m_Decode.m_DataNo, counter + 100);
}

TEST_F(FormMainTest, ClosingWithUnscrambledDevicesSendsNothing) {
  auto& s = addSensor(3);
  writeComList({"//00,120,VXA120激光传感器", "03,240,VXL240激光检测仪"});
  TFormMain& w = make();
  w.OpenListedComPorts();
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 1);
  w.m_MonitorDevice->GetDevice(0)->m_ScrambleState = 0;  // known to be off
  pollSensors();
  const size_t before = s.sim.commands().size();
  w.FormClose();
  testsupport::WaitFor([&] { return s.sim.poll() > 0; }, 100);
  EXPECT_EQ(s.sim.commands().size(), before);
}

TEST_F(FormMainTest, DestroyFreesStoresOnceAndStopsTimers) {
  TFormMain& w = make();
  w.Timer1->SetEnabled(true);
  w.FormDestroy();
  EXPECT_FALSE(w.Timer1->Enabled());
  EXPECT_EQ(w.LiveStore(0), nullptr);
  EXPECT_EQ(w.m_PMSmoothCalc, nullptr);
  w.FormDestroy();  // the destructor runs it again: harmless
}

}  // namespace

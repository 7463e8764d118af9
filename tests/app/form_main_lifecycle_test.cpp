// The main window's life: what construction builds and hides, what showing
// it starts, and what closing sends and saves.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/modal_hook.h"
#include "form_main_fixture.h"

using testsupport::FormMainTest;

namespace {

// Each case writes m_DataNoOld (or leaves it out), builds a new window and checks the decoder's
// counter. Saved 500 gives 600. A missing key gives 100, the same as a saved 0, so the start value
// is the saved value plus 100 with a missing key counted as 0.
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
    // The window is destroyed and the settings file removed, so the next case starts from no file
    // at all. The present=false case depends on this: the key must truly be absent.
    form.reset();
    std::remove(platform::ProgramPath(kSettingsFileName).c_str());
  }
}

// Only values above zero are applied. Width 900 is taken, height 0 is passed over.
TEST_F(FormMainTest, WindowSizeFromTheSettingsOnlyWhenAboveZero) {
  writeIni("Form", "mFormWidth", 900);
  writeIni("Form", "mFormHeight", 0);
  TFormMain& w = make();
  EXPECT_EQ(w.width(), 900);
  EXPECT_EQ(w.height(), 800);  // the design height stays
}

// These are the values right after construction, before FormShow runs.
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
  // For every slot from 0 to kSlots-1, both store getters return non-null stores, and the two
  // stores of a slot are different objects.
  for (int n = 0; n < TFormMain::kSlots; ++n) {
    ASSERT_NE(w.LiveStore(n), nullptr);
    ASSERT_NE(w.SecondStore(n), nullptr);
    EXPECT_NE(w.LiveStore(n), w.SecondStore(n));
  }
  // Indices outside the slots give nullptr on both sides of the range: -1 below it, kSlots just
  // past the end, and 100 far beyond.
  for (int n : {-1, TFormMain::kSlots, 100}) {
    EXPECT_EQ(w.LiveStore(n), nullptr) << n;
    EXPECT_EQ(w.SecondStore(n), nullptr) << n;
  }
  // Nothing is opened or polled before the window is shown.
  EXPECT_FALSE(w.Timer1->Enabled());
  EXPECT_FALSE(w.TimerRecord->Enabled());
  EXPECT_EQ(w.Timer1->Interval(), 200);
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceCount(), 0);
  // The colour list holds 50 entries, from "红 方" to "黄 *".
  EXPECT_EQ(w.ListBoxColor->count(), 50);
  EXPECT_EQ(w.ListBoxColor->item(0)->text().toStdString(), "红 方");
  EXPECT_EQ(w.ListBoxColor->item(49)->text().toStdString(), "黄 *");
  EXPECT_EQ(w.StatusBar1->PanelCount(), 6);
}

// Runs once in default mode and once in engineering mode, each time with a newly made window. Tab
// pages are checked with IsTabVisible, widgets with isHidden and menu actions with isVisible, so
// each kind is read the way it is hidden.
TEST_F(FormMainTest, EngineeringPagesControlsAndMenusAreHiddenUnlessAskedFor) {
  for (const bool engineering : {false, true}) {
    SCOPED_TRACE(engineering ? "--engineering" : "default");
    TFormMain& w = make(engineering);
    for (QWidget* page : {w.TabSheet26, w.TabSheet2, w.TabSheet3, w.TabSheet23, w.TabSheet24})
      EXPECT_EQ(app::IsTabVisible(page), engineering) << page->objectName().toStdString();
    EXPECT_TRUE(app::IsTabVisible(w.TabSheet25));
    // TabSheet3's tab caption is empty in default mode and "备用" in engineering mode.
    EXPECT_EQ(w.PanelRight->tabText(w.PanelRight->indexOf(w.TabSheet3)).toStdString(), engineering ? "备用" : "");
    EXPECT_EQ(w.PanelRight->currentIndex(), 0);

    for (QWidget* c : std::initializer_list<QWidget*>{w.ListBoxReadState, w.PanelDeviceNameSet, w.LabelTaskInfo1,
                                                      w.LabelTaskInfo2, w.ListBoxDeviceMode2, w.ListBoxChannelName,
                                                      w.Button12, w.RadioGroup1, w.PanelFilter})
      EXPECT_EQ(c->isHidden(), !engineering) << c->objectName().toStdString();
    // The USB device list stays shown in both modes, unlike the controls in the loop above.
    EXPECT_FALSE(w.ListBoxUsbDeviceName->isHidden());

    for (QAction* a : {w.MnChipFZ, w.MnWaveTest, w.MnBD, w.OpenFileTSI1, w.MnOpenDataToDevice, w.MnSaveADFileToOne,
                       w.MnDevice, w.MnDebug, w.MnReadHistoryData, w.MnDownDataFromCloud, w.MnCloudDevice, w.MnNetBD,
                       w.MnShowMode, w.MnOpenDylosFile, w.MnOpenLaserPMDataADFile, w.MnSaveAllFilesToParentFiles,
                       w.MnOpenKVTFiles, w.MnOpenMapFiles, w.MnLoadBDFile, w.MnLineFit, w.MnCopySNToOtherDev,
                       w.ReadTheDevMap, w.N19})
      EXPECT_EQ(a->isVisible(), engineering) << a->objectName().toStdString();
    // Exit is the one menu action checked to be visible in both modes.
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

// m_ModelCode and m_ModelTitle are set before FormShow, because what FormShow builds depends on
// them. The caption is the base caption, then the title in 【】, then "_V1.85". Model 160 alone
// hides the show-mode group and the current-values page and switches m_DisplayMode to 8. Only 420
// shows GroupBoxVXM420.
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
    // Step 6 and the task text show that FormShow began the ID and version query.
    EXPECT_EQ(w.m_MonitorDevice->GetStep(), 6);
    EXPECT_EQ(w.LabelTaskInfo1->text().toStdString(), "读ID，读版本号...");
    // The window is dropped so each model starts with a new one.
    form.reset();
  }
}

// The block closes its SIniFile before the window is made and shown. Keys left unwritten come out
// as "0" and as unchecked boxes.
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

// Checks the order of steps in FormClose. The request to switch scrambling off (command byte 0xC6)
// must reach the sensor before the settings are written. The sleep hook makes the 20 ms pause the
// moment at which both are observed.
TEST_F(FormMainTest, ClosingSwitchesScramblingOffBeforeTheSettingsAreSaved) {
  auto& s = addSensor(3);
  writeComList({"//00,120,VXA120激光传感器", "03,120,VXA120激光传感器"});
  writeIni("Set", "m_DataNoOld", 500);
  TFormMain& w = make();
  EXPECT_EQ(w.m_MonitorDevice->m_Decode.m_DataNo, 600u);
  w.FormShow();
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 1);
  KVTDeviceInfo* dev = w.m_MonitorDevice->GetDevice(0);
  // The device and the simulator are both put into a scrambling state, so FormClose has something
  // to switch off. The later test uses 0 as "off".
  dev->m_ScrambleState = 255;
  s.sim.scrambling = true;
  pollSensors();
  const size_t before = s.sim.commands().size();

  // At the pause the request is out and the settings are not yet written.
  bool requestSeenAtPause = false;
  int savedAtPause = -1;
  // Only the 20 ms pause is acted on; every other sleep returns at once. At that pause the hook
  // waits until the sensor has received a new command. It then notes whether that command is 0xC6
  // and reads m_DataNoOld, which must still be the 500 written above.
  platform::hooks().sleepMs = [&](unsigned ms) {
    if (ms != 20) return;
    testsupport::WaitFor([&] {
      s.sim.poll();
      return s.sim.commands().size() > before;
    });
    requestSeenAtPause = s.sim.commands().size() > before && s.sim.commands().back()[1] == 0xC6;
    savedAtPause = readIni("Set", "m_DataNoOld");
  };
  // The counter is moved away from its start value of 600. The value saved must then be the
  // current one, 777, not the one taken at start.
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
  // The hook is set back to a no-op before the second window is made. That window must then start
  // at 777 + 100 = 877.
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
  // With the state known to be off, FormClose must send no scramble command.
  w.m_MonitorDevice->GetDevice(0)->m_ScrambleState = 0;  // known to be off
  pollSensors();
  const size_t before = s.sim.commands().size();
  w.FormClose();
  // The sensor is polled for a while, so a late command would still be counted before the sizes
  // are compared.
  testsupport::WaitFor([&] { return s.sim.poll() > 0; }, 100);
  EXPECT_EQ(s.sim.commands().size(), before);
}

// "退出..." or the window's own close with records taken since the last save
// asks first: "Yes" saves them as "保存所有到文件数据目录" does and closes,
// "No" closes without them, "Cancel" keeps the window open and acquiring.
class ClosingTest : public FormMainTest {
 protected:
  // The question text is compared exactly by questions(), so any change to the dialog wording
  // breaks these tests.
  static constexpr const char* kQuestion =
      "有尚未保存的采集数据。\n是：保存到文件数据目录后退出；否：不保存，直接退出；取消：不退出。";

  // Modal hooks are reset before the base TearDown. A hook a test replaced, such as saveFileName,
  // then does not carry into the next test.
  void TearDown() override {
    app::ResetModalHooks();
    FormMainTest::TearDown();
  }

  // The window shown (so acquiring from the sensor behind port 3) with
  // `frames` records taken.
  TFormMain& shown(testsupport::PtySensor& s, int frames) {
    writeComList({"//00,240,VXL240激光检测仪", "03,240,VXL240激光检测仪"});
    writeIni("Set", "m_DataNoOld", 0);  // a close that happens writes 100 or more
    TFormMain& w = make();
    w.show();
    EXPECT_TRUE(w.Timer1->Enabled());
    EXPECT_EQ(w.m_MonitorDevice->GetDeviceCount(), 1);
    // Frame k carries the value 100·k. The wait lasts until m_LastIndex is k-1, so after n frames
    // the last index is n-1; for 3 frames that is 2, as checked below.
    for (int k = 1; k <= frames; ++k) {
      EXPECT_TRUE(s.sim.sendData(uint16_t(100 * k), 0));
      EXPECT_TRUE(tickUntil([&] { return w.LiveStore(0)->m_LastIndex == k - 1; }));
    }
    return w;
  }

  std::string dataDir() { return platform::ProgramPath("PCUsbData"); }
  int questions() const {
    int n = 0;
    // Only entries that are questions and carry exactly kQuestion are counted. Message boxes and
    // other questions are not.
    for (const auto& e : rec.entries()) n += e.question && e.text == kQuestion;
    return n;
  }
};

TEST_F(ClosingTest, UnsavedRecordsAreSavedDiscardedOrKeptAsTheOperatorAnswers) {
  auto& s = addSensor(3, 240);
  struct Case {
    const char* name;
    platform::Answer answer;
    bool byMenu;  // "退出..." rather than the window's own close
    bool closes;
    size_t files;
  };
  const Case cases[] = {
      {"save", platform::Answer::Yes, true, true, 1},
      {"discard", platform::Answer::No, false, true, 0},
      {"stay", platform::Answer::Cancel, true, false, 0},
      {"stay, window's close", platform::Answer::Cancel, false, false, 0},
  };
  // Each case gets a new shown window with three records. Cancel is tried both from the menu and
  // from the window's own close.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFormMain& w = shown(s, 3);
    rec.clear();
    rec.answer(c.answer);
    if (c.byMenu)
      w.MnExit->trigger();
    else
      w.close();
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(w.isVisible(), !c.closes);
    EXPECT_EQ(w.Timer1->Enabled(), !c.closes);
    // The settings are saved only by a close that happens.
    EXPECT_EQ(readIni("Set", "m_DataNoOld") != 0, c.closes);
    const std::vector<std::string> files = testsupport::FilesIn(dataDir());
    ASSERT_EQ(files.size(), c.files);
    // The single saved file holds all three records (last index 2) and is named after the device.
    if (c.files) {
      std::unique_ptr<SRecordData> saved(SRecordData_New());
      ASSERT_GT(SRecordData_LoadFromFile(saved.get(), files[0]), 0);
      EXPECT_EQ(saved->m_LastIndex, 2);
      EXPECT_NE(files[0].find(w.m_MonitorDevice->GetDeviceName(0)), std::string::npos);
    }
    // After Cancel, acquisition goes on: a fourth frame lands at index 3. Saving all files then
    // clears the unsaved state, so the next exit closes without asking.
    if (!c.closes) {
      // Still acquiring; saved now, the next close asks nothing.
      ASSERT_TRUE(s.sim.sendData(400, 0));
      ASSERT_TRUE(tickUntil([&] { return w.LiveStore(0)->m_LastIndex == 3; }));
      w.MnSaveAllFilesToParentFilesClick();
      rec.clear();
      w.MnExit->trigger();
      EXPECT_EQ(questions(), 0);
      EXPECT_FALSE(w.isVisible());
    }
    form.reset();
    std::filesystem::remove_all(dataDir());
  }
}

TEST_F(ClosingTest, NothingIsAskedWithoutUnsavedLiveRecordsAndAFailedSaveKeepsTheWindowOpen) {
  auto& s = addSensor(3, 240);
  struct Case {
    const char* name;
    int frames;
    std::function<void(TFormMain&)> before;
    bool asks;
  };
  // The first four set-ups leave no unsaved live records. Only a record taken after the save leads
  // to a question. defaultChoice No means any question that does appear closes without saving.
  const Case cases[] = {
      {"no record taken", 0, [](TFormMain&) {}, false},
      {"every record saved", 3, [](TFormMain& w) { w.MnSaveAllFilesToParentFilesClick(); }, false},
      {"saved into a chosen folder",
       3,
       [](TFormMain& w) {
         app::modalHooks().saveFileName = [](const std::string&, const std::string&, const std::string&) {
           return platform::ProgramPath("chosen/x.str");
         };
         w.MnSaveStrFilesClick();
       },
       false},
      {"only a computed result holds records", 0,
       [](TFormMain& w) {
         // Records appended to a computed store do not count as unsaved live records.
         SRecordData* r = w.ComputedStore(0, true);
         ASSERT_NE(r, nullptr);
         SAirData a{};
         for (int k = 0; k < 5; ++k) ASSERT_TRUE(SRecordData_AppendRecord(r, a));
       },
       false},
      {"a record taken after the save", 3,
       [&](TFormMain& w) {
         w.MnSaveAllFilesToParentFilesClick();
         ASSERT_TRUE(s.sim.sendData(700, 0));
         ASSERT_TRUE(tickUntil([&] { return w.LiveStore(0)->m_LastIndex == 3; }));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFormMain& w = shown(s, c.frames);
    c.before(w);
    rec.clear();
    rec.defaultChoice = platform::Answer::No;
    w.MnExit->trigger();
    EXPECT_EQ(questions(), c.asks ? 1 : 0);
    EXPECT_FALSE(w.isVisible());
    form.reset();
    // Modal hooks are reset for each case, because the chosen-folder case replaces saveFileName.
    app::ResetModalHooks();
    std::filesystem::remove_all(dataDir());
  }

  // "Yes" with a data folder that cannot be written: the failure is shown
  // and the window stays open, its records kept.
  TFormMain& w = shown(s, 2);
  // A plain file is written at the data directory's path, so the save that "Yes" starts cannot
  // write its files there.
  ASSERT_TRUE(platform::WriteFileAtomic(dataDir(), std::string("x")));
  rec.clear();
  rec.defaultChoice = platform::Answer::Yes;
  w.MnExit->trigger();
  EXPECT_EQ(questions(), 1);
  bool told = false;
  // rfind with position 0 tests only whether the text begins with the prefix.
  for (const std::string& t : rec.texts()) told = told || t.rfind("Save File Error:", 0) == 0;
  EXPECT_TRUE(told);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.Timer1->Enabled());
  // Two frames were taken, so the kept live store still ends at index 1.
  EXPECT_EQ(w.LiveStore(0)->m_LastIndex, 1);
}

// FormDestroy stops Timer1 and frees the stores and m_PMSmoothCalc, leaving them null. Because
// they are null, the second call, as the destructor makes, frees nothing twice.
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

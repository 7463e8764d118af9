// The main window's analysis tools: loading raw recordings, the laser
// algorithm commands filling computed devices, the stored-series filters,
// the variance report and the correlation scan.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <algorithm>
#include <cstring>
#include <memory>

#include "analysis_fixtures.h"
#include "app/data_files.h"
#include "app/modal_hook.h"
#include "form_main_fixture.h"
#include "platform/files.h"
#include "support/temp_dir.h"

using testsupport::FormMainTest;

namespace {

// Reads a line edit's text as a UTF-8 std::string, so the checks below can compare it with plain
// string literals.
std::string Text(const QLineEdit* e) { return app::Utf8(e->text()); }

// Adds to the window fixture a temporary folder for recordings and saved stores, and answers to
// the file dialogs through the modal hooks.
class ToolsTest : public FormMainTest {
 protected:
  // The file-dialog hooks are set through a shared accessor and capture paths in this test's
  // folder, so they are reset first; otherwise the next test's window would get this test's
  // answers.
  void TearDown() override {
    app::ResetModalHooks();
    FormMainTest::TearDown();
  }

  // `n` recordings of 200001 samples (3 whole groups), each with its own
  // pulses; returns their paths.
  std::vector<std::string> writeRecordings(int n) {
    // Recording i is 200001 + 3·i samples long (200001, 200004, 200007, ...), with its own pulse
    // arguments. The first recording's length is the "DataCount = 200001" the status bar shows
    // after a load.
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      names.push_back(files_.file("rec" + std::to_string(i) + ".bin"));
      analysis_test::WriteLaserFile(names.back(), analysis_test::PulseTrace(
                                                      200001 + size_t(i) * 3, static_cast<uint16_t>(100 + 150 * i),
                                                      static_cast<size_t>(40 + 10 * i)));
    }
    return names;
  }

  // The next command that asks for file names gets `files` at once instead of a dialog; the list
  // is captured by value, so it outlives the caller's vector.
  void chooseFiles(std::vector<std::string> files) {
    app::modalHooks().openFileNames = [files](const std::string&, const std::string&, const std::string&) {
      return files;
    };
  }

  // The window with `live` quiet devices in front and `n` recordings loaded.
  TFormMain& loaded(int n, int live = 0) {
    // Step "1" loads every chosen recording. Each live device gets its own address by varying the
    // top byte with k.
    TFormMain& w = make();
    for (int k = 0; k < live; ++k) w.m_MonitorDevice->m_Ethernet.AddDevice(0x0100007Fu + (uint32_t(k) << 24));
    w.CheckBoxAllDevice->setChecked(true);
    chooseFiles(writeRecordings(n));
    w.EditSteps->setText("1");
    w.MnOpenLaserPMDataADFileClick();
    return w;
  }

  // Names of the devices in m_AirFile, the computed ones, in their order.
  std::vector<std::string> computedNames(TFormMain& w) {
    std::vector<std::string> v;
    SAirFile& f = w.m_MonitorDevice->m_AirFile;
    for (int i = 0; i < f.GetDeviceCount(); ++i) v.push_back(f.GetDevice(i)->m_Info.m_DevName);
    return v;
  }

  // Holds every recording and saved file of one test; it is declared after the hooks are reset and
  // removed with the fixture.
  TempDir files_;
};

// Step "2" loads every second recording (0, 2, 4); "0" and "-1" load all five. Timer1 is switched
// on first so the check shows that a load stops it.
TEST_F(ToolsTest, LoadingUsesTheFileStepAndShowsTheRecordings) {
  struct Case {
    const char* step;
    std::vector<int> loaded;
  };
  for (const Case& c : {Case{"2", {0, 2, 4}}, Case{"0", {0, 1, 2, 3, 4}}, Case{"-1", {0, 1, 2, 3, 4}}}) {
    TFormMain& w = make();
    w.CheckBoxAllDevice->setChecked(true);
    const auto names = writeRecordings(5);
    chooseFiles(names);
    w.EditSteps->setText(c.step);
    w.Timer1->SetEnabled(true);
    // One series per loaded recording, in slots 1 to n, each with the first five samples; slot n +
    // 1 stays empty.
    w.MnOpenLaserPMDataADFileClick();
    ASSERT_EQ(w.m_LaserPMDataADs->size(), static_cast<int>(c.loaded.size())) << c.step;
    for (size_t i = 0; i < c.loaded.size(); ++i)
      EXPECT_EQ(w.m_LaserPMDataADs->GetAt(int(i))->m_FileName, names[size_t(c.loaded[i])]) << c.step;
    EXPECT_EQ(w.m_ViewKind, 7);
    EXPECT_FALSE(w.Timer1->Enabled());
    EXPECT_EQ(w.ListBoxUsbDeviceName->count(), static_cast<int>(c.loaded.size()));
    EXPECT_EQ(w.m_LaserPMDataADs->Current(), w.m_LaserPMDataADs->GetAt(0));
    EXPECT_EQ(w.StatusBar1->PanelText(4), "DataCount = 200001");
    // The first samples of each recording, one series per recording.
    w.EditFilterSize->setText("5");
    w.MnShowLaseWaveDataClick();
    EXPECT_EQ(w.Series[1].count(), 5u);
    EXPECT_EQ(w.Series[size_t(c.loaded.size())].count(), 5u);
    EXPECT_EQ(w.Series[size_t(c.loaded.size()) + 1].count(), 0u);
    // Closes the window so the next case's make() starts from a fresh one.
    form.reset();
  }
}

// One live device sits at slot 0, so the three computed devices take slots 1 to 3. A recording of
// 200001 samples holds three whole runs of 65535 (196605), which gives last index 2.
TEST_F(ToolsTest, LaserRunsGiveAirFileDevicesWithoutTouchingLiveStores) {
  TFormMain& w = loaded(3, 1);
  analysis_test::FillStore(w.LiveStore(0), {11, 12, 13, 14, 15}, &SAirData::m_PM25);
  w.LSWPM251Click();

  EXPECT_EQ(computedNames(w), (std::vector<std::string>{"AirFile1", "AirFile2", "AirFile3"}));
  EXPECT_EQ(w.m_ResultCount, 3);
  EXPECT_EQ(w.m_ViewKind, 1);
  for (int k = 1; k <= 3; ++k) {
    const SRecordData* s = w.LiveStore(k);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_LastIndex, 2) << k;  // one record per 65535 samples
    EXPECT_EQ(w.m_MonitorDevice->GetDevice(k)->m_DevName, "AirFile" + std::to_string(k));
  }
  const SRecordData* live = w.LiveStore(0);
  EXPECT_EQ(live->m_LastIndex, 4);
  // The live store is left as filled: record 4 still holds 15, and m_Count1um, which FillStore did
  // not set, stays 0.
  EXPECT_EQ(live->m_Records[4].m_PM25, 15);
  EXPECT_EQ(live->m_Records[0].m_Count1um, 0);

  // A second run refills the same devices.
  w.LSWPM251Click();
  // Still three, not six: the run reuses the devices named AirFile1 to AirFile3.
  EXPECT_EQ(computedNames(w).size(), 3u);
  EXPECT_EQ(w.LiveStore(1)->m_LastIndex, 2);

  // Cutting the results keeps each count with its last index.
  w.MnFreePM25OrigClick();
  // After the cut, each computed store holds one record: last index 0 with count 1.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(w.LiveStore(k)->m_LastIndex, 0);
    EXPECT_EQ(w.LiveStore(k)->m_Count, 1u);
  }
  EXPECT_EQ(w.LiveStore(0)->m_LastIndex, 4);
  EXPECT_TRUE(rec.texts().empty());
}

// Computed results are on disk nowhere else: after "打开文件..." the save
// writes them too, beside the live device and the recording just read.
TEST_F(ToolsTest, SavingAfterAnOpenWritesTheComputedResultsToo) {
  // After the run: live device 0 and computed devices 1 and 2. Opening one .str file adds device
  // 3, which makes four.
  TFormMain& w = loaded(2, 1);
  analysis_test::FillStore(w.LiveStore(0), {11, 12, 13, 14, 15}, &SAirData::m_PM25);
  w.LSWPM251Click();
  ASSERT_EQ(computedNames(w), (std::vector<std::string>{"AirFile1", "AirFile2"}));

  SRecordData old;
  analysis_test::FillStore(&old, {7, 8, 9}, &SAirData::m_PM25);
  const std::string recording = files_.file("old.str");
  ASSERT_GT(SRecordData_SaveToFile(&old, recording), 0);
  chooseFiles({recording});
  w.MnOpenStrFilesClick();
  SMonitorDevice& md = *w.m_MonitorDevice;
  ASSERT_EQ(md.GetDeviceCount(), 4);

  const std::string folder = files_.file("saved") + "/";
  app::modalHooks().saveFileName = [folder](const std::string&, const std::string&, const std::string&) {
    return folder + "x.str";
  };
  w.MnSaveStrFilesClick();
  EXPECT_TRUE(rec.texts().empty());
  const std::vector<std::string> saved = testsupport::FilesIn(folder);
  EXPECT_EQ(saved.size(), 4u);
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(md.GetDeviceLabel(n));
    // Each saved file starts with the device's label made safe for a file name plus "_".
    // rfind(head, 0) == 0 tests for that prefix.
    const std::string head = folder + datafiles::SafeFileLabel(md.GetDeviceLabel(n)) + "_";
    const auto at = std::find_if(saved.begin(), saved.end(),
                                 [&head](const std::string& f) { return f.rfind(head, 0) == 0; });
    ASSERT_NE(at, saved.end());
    std::unique_ptr<SRecordData> back(SRecordData_New());
    ASSERT_GT(SRecordData_LoadFromFile(back.get(), *at), 0);
    const SRecordData* store = w.LiveStore(n);
    ASSERT_EQ(back->m_LastIndex, store->m_LastIndex);
    // The reloaded records must match the window's store byte for byte, over last index + 1
    // records.
    EXPECT_EQ(std::memcmp(back->m_Records, store->m_Records, sizeof(SAirData) * size_t(store->m_LastIndex + 1)), 0);
  }
}

TEST_F(ToolsTest, AllModesWriteOneMemoLinePerRun) {
  TFormMain& w = loaded(2);
  w.LSWPM2511Click();
  EXPECT_EQ(app::MemoLineCount(w.MemoCommMonitor), 32);
  EXPECT_EQ(app::MemoLine(w.MemoCommMonitor, 0), "File0Mode=0::红");
  EXPECT_EQ(app::MemoLine(w.MemoCommMonitor, 17), "File1Mode=1::蓝");
  EXPECT_EQ(w.m_ResultCount, 2);
  EXPECT_EQ(w.LiveStore(0)->m_LastIndex, 16 * 3 - 1);  // 16 runs appended
}

// Three scan values for each of two recordings give six results and six computed devices.
TEST_F(ToolsTest, HighClipScanRunsEachHighValuePerRecording) {
  TFormMain& w = loaded(2);
  w.EditScanCount->setText("3");
  w.EditSteps->setText("10");
  w.EditADTop->setText("200");
  w.ListBoxChannelName->setCurrentRow(12);  // levels above high weigh 0
  w.CheckBoxAutoAdd->setChecked(false);
  w.MnScanThrelodClick();
  EXPECT_EQ(w.m_ResultCount, 6);
  EXPECT_EQ(computedNames(w).size(), 6u);

  // The current recording alone when checked.
  w.SetViewKind(7);
  w.CheckBoxAutoAdd->setChecked(true);
  w.MnScanThrelodClick();
  EXPECT_EQ(w.m_ResultCount, 3);
  // The low-clip scan the same way.
  w.SetViewKind(7);
  w.EditSteps->setText("0");
  w.PM254Click();
  EXPECT_EQ(w.m_ResultCount, 3);
  EXPECT_TRUE(rec.texts().empty());
}

// 80 scan values are asked for, but the stores run out. With five live devices and slots 5 to 49
// left, there are 45 results and one message. The live stores stay empty, at last index -1.
TEST_F(ToolsTest, ResultsStopAtTheLastStoreWithAMessage) {
  TFormMain& w = loaded(1, 5);
  w.EditScanCount->setText("80");
  w.CheckBoxAutoAdd->setChecked(true);
  w.MnScanThrelodClick();
  // Devices 0-4 are live; results fill slots 5..49.
  EXPECT_EQ(w.m_ResultCount, TFormMain::kSlots - 5);
  EXPECT_EQ(computedNames(w).size(), size_t(TFormMain::kSlots - 5));  // none without a store
  EXPECT_EQ(rec.texts().size(), 1u);
  EXPECT_EQ(w.LiveStore(49)->m_LastIndex, 2);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(w.LiveStore(k)->m_LastIndex, -1);
}

// With nothing loaded, neither command makes a computed device or shows a message.
TEST_F(ToolsTest, AlgorithmCommandsNeedACurrentRecording) {
  TFormMain& w = make();
  w.LSWPM251Click();
  w.MnScanThrelodClick();
  EXPECT_EQ(w.m_MonitorDevice->m_AirFile.GetDeviceCount(), 0);
  EXPECT_TRUE(rec.texts().empty());
}

// The conversion message ends the command before any result, so no computed device exists
// afterwards.
TEST_F(ToolsTest, BadNumberTextEndsACommandWithTheConversionMessage) {
  TFormMain& w = loaded(1);
  w.EditADTop->setText("2x0");
  w.LSWPM251Click();
  ASSERT_EQ(rec.texts().size(), 1u);
  EXPECT_EQ(rec.texts()[0], "'2x0' is not a valid integer value");
  EXPECT_EQ(w.m_MonitorDevice->m_AirFile.GetDeviceCount(), 0);
}

// Six recordings fill histogram slots 1 to 6 with 1024 points each. The chart title records the
// chosen modes and settings.
TEST_F(ToolsTest, HistogramsAndPulsesDrawIntoTheirSlots) {
  TFormMain& w = loaded(6);
  w.ListBoxQZMode->setCurrentRow(0);
  w.ListBoxStaShowMode->setCurrentRow(1);
  w.AD1Click();
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(w.Series[size_t(i)].count(), 1024u) << i;
  ASSERT_EQ(w.DBChartDataModel.titleLines.size(), 1u);
  EXPECT_EQ(w.DBChartDataModel.titleLines[0], "归一模式：强度归一；直方图类型：AD直方图;Bottom=0;FilterSize=5");

  w.MnADDivNearClick();
  EXPECT_EQ(w.Series[12].count(), 1024u);
  EXPECT_EQ(w.Series[14].count(), 1024u);
  EXPECT_EQ(w.Series[16].count(), 1024u);

  // Pulses: recordings 0-4 fill slots 1-44; recording 5 would land on 51+.
  w.EditADBottom->setText("50");
  // All series are cleared first, so the counts below come from this command alone. Each of
  // recordings 0 to 4 gives four list lines (20 in all), and slots 51 to 54 stay empty.
  for (auto& s : w.Series) s.Clear();
  w.MnShowWavePropertyClick();
  EXPECT_EQ(w.ListBoxMappPoint->count(), 5 * 4);
  EXPECT_EQ(app::Utf8(w.ListBoxMappPoint->item(0)->text()), "0-Red:Width");
  EXPECT_EQ(w.Series[44].count(), 1024u);
  for (size_t k = 1; k <= 4; ++k) EXPECT_EQ(w.Series[k + 50].count(), 0u);
  // The device list shows the pulse counts now.
  EXPECT_NE(app::Utf8(w.ListBoxUsbDeviceName->item(0)->text()).find(":CC="), std::string::npos);

  // Six lines, as many as the recordings loaded.
  w.MnGetChanelFZClick();
  EXPECT_EQ(w.ListBoxMappPoint->count(), 6);
}

// 4000 records of 100 in m_Count1um for device 0. Unit 0 is taken as 1, so there is one point per
// record. With unit 60, 4000 / 60 gives 66 whole points.
TEST_F(ToolsTest, FiltersOverStoredRecordsAndTheSteppedSignal) {
  TFormMain& w = make();
  analysis_test::FillStore(w.LiveStore(0), std::vector<uint16_t>(4000, 100), &SAirData::m_Count1um);
  w.m_MonitorDevice->m_CurrentDevice = 0;
  w.EditFilterSize->setText("5");
  w.EditScale->setText("100");
  w.EditShowSecUnit->setText("0");  // counts as 1
  w.N11Click();
  EXPECT_EQ(w.Series[3].count(), 4000u);
  w.EditShowSecUnit->setText("60");
  w.N11Click();
  ASSERT_EQ(w.Series[3].count(), 66u);
  EXPECT_DOUBLE_EQ(w.Series[3].y(10), 100.0);
  // Halving the scale from 100 to 50 halves the drawn point from 100 to 50.
  w.EditScale->setText("50");
  w.N8Click();
  EXPECT_DOUBLE_EQ(w.Series[3].y(10), 50.0);

  w.SDPM1Click();
  EXPECT_EQ(w.Series[3].count(), 4000u);
  EXPECT_EQ(w.Series[4].count(), 4000u);

  // An empty store draws nothing and allocates nothing large.
  w.m_MonitorDevice->m_CurrentDevice = 1;
  w.N11Click();
  EXPECT_EQ(w.Series[3].count(), 0u);
  w.EditFilterSize->setText("0");
  w.N29Click();
  EXPECT_EQ(w.m_FCHData->m_Capacity, 0u);
  w.PM25LSW1Click();
  EXPECT_EQ(w.Series[1].count(), 0u);
  EXPECT_TRUE(rec.texts().empty());
}

// Four computed devices named A to D, with four m_Count1um values each. With edits 0 and 4 the
// report goes to PCUsbData/mFCH0-4.csv beside the program and must match the golden file line for
// line.
TEST_F(ToolsTest, VarianceReportWritesItsFileBesideTheProgram) {
  TFormMain& w = make();
  const std::vector<std::vector<uint16_t>> values = {{10, 20, 1, 40}, {14, 20, 30, 0}, {12, 23, 1, 44}, {0, 1, 1, 0}};
  const char* names[] = {"A", "B", "C", "D"};
  for (int k = 0; k < 4; ++k) {
    w.m_MonitorDevice->m_AirFile.AddComputedDevice(k);
    w.m_MonitorDevice->GetDevice(k)->m_DevName = names[k];
    analysis_test::FillStore(w.LiveStore(k), values[size_t(k)], &SAirData::m_Count1um);
  }
  w.RefreshDeviceList();
  w.CheckBoxAllDevice->setChecked(true);
  w.m_DisplayMode = E_AIR_DATA_1UM;
  w.EditDevicesStartIndex->setText("0");
  w.EditDevicesEndIndex->setText("4");
  w.MnGetFCHClick();

  const std::string path = platform::ProgramPath("PCUsbData/mFCH0-4.csv");
  std::vector<std::string> got, golden;
  ASSERT_TRUE(platform::LoadTextLines(path, got));
  ASSERT_TRUE(platform::LoadTextLines(std::string(WB_TEST_DATA_DIR) + "/variance_mFCH0-4.csv", golden));
  EXPECT_EQ(got, golden);
  EXPECT_EQ(app::MemoLineCount(w.MemoCommMonitor), 5);
  // One message, which names the written file.
  ASSERT_EQ(rec.texts().size(), 1u);
  EXPECT_NE(rec.texts()[0].find(path), std::string::npos);
  ASSERT_EQ(w.Series[50].count(), 4u);
  EXPECT_DOUBLE_EQ(w.Series[50].y(3), 42.0);

  // Out-of-range and inverted edits are clamped.
  rec.clear();
  // The clamped bounds give start 0 and end 10240, as the file name and the 10240 chart points
  // show. The inverted 3 and 1 are swapped into mFCH1-3.
  w.EditDevicesStartIndex->setText("-3");
  w.EditDevicesEndIndex->setText("99999");
  w.MnGetFCHClick();
  EXPECT_TRUE(platform::FileExists(platform::ProgramPath("PCUsbData/mFCH0-10240.csv")));
  EXPECT_EQ(w.Series[50].count(), 10240u);
  w.EditDevicesStartIndex->setText("3");
  w.EditDevicesEndIndex->setText("1");
  w.MnGetFCHClick();
  EXPECT_TRUE(platform::FileExists(platform::ProgramPath("PCUsbData/mFCH1-3.csv")));
}

// Even devices fall (400 − 2i) and odd ones rise (100 + 3i), 60 records each. Pairs run from the
// first ten devices to the last ten: 10 × 10 = 100 lines. Pair 0:10 has both falling, so R is 1;
// 0:11 runs opposite, so R is −1; 9:19 has both rising, so R is 1.
TEST_F(ToolsTest, CorrelationScanListsEveryPairInOrder) {
  TFormMain& w = make();
  for (int k = 0; k < 20; ++k) {
    std::vector<uint16_t> v;
    for (int i = 0; i < 60; ++i) v.push_back(static_cast<uint16_t>(k % 2 ? 100 + 3 * i : 400 - 2 * i));
    analysis_test::FillStore(w.LiveStore(k), v, &SAirData::m_Count1um);
  }
  w.m_DisplayMode = E_AIR_DATA_1UM;
  w.m_MinDataCount = 60;  // the last windows reach the newest record: refused
  w.EditFilterSize->setText("5");
  w.ButtonScanLineRClick();
  ASSERT_EQ(w.ListBoxLineR->count(), 100);
  EXPECT_EQ(app::Utf8(w.ListBoxLineR->item(0)->text()), "0:10:mR=1.0000");
  EXPECT_EQ(app::Utf8(w.ListBoxLineR->item(1)->text()), "0:11:mR=-1.0000");
  EXPECT_EQ(app::Utf8(w.ListBoxLineR->item(99)->text()), "9:19:mR=1.0000");
  // The chart holds the last pair, as one correlation of it would leave it.
  const size_t lastPairPoints = w.Series[81].count();
  EXPECT_EQ(lastPairPoints, 55u);
  EXPECT_EQ(w.ScanCorrelation(9, 19), "9:19:mR=1.0000");
  EXPECT_EQ(w.Series[81].count(), lastPairPoints);

  // A device without records, and no chosen list line.
  EXPECT_EQ(w.ScanCorrelation(0, 30), "0:30:mR=0.0000");
  // With no row chosen, the click leaves the chart alone: the single added point stays. With rows
  // chosen, the pair is drawn again at 55 points.
  w.ListBoxDotLineX->setCurrentRow(-1);
  w.Series[81].AddXY(1, 1);
  w.ListBoxDotLineXClick();
  EXPECT_EQ(w.Series[81].count(), 1u);
  w.ListBoxDotLineX->setCurrentRow(1);
  w.ListBoxDotLineY->setCurrentRow(3);
  w.ListBoxDotLineXClick();
  EXPECT_EQ(w.Series[81].count(), 55u);
}

TEST_F(ToolsTest, TrackBarsCopyTheirPositionIntoTheEdits) {
  TFormMain& w = make();
  // At start the edit shows "60" while the track stands at 30. Only a move copies the position
  // into the edit.
  EXPECT_EQ(w.TrackBarFilterSize->value(), 100);
  EXPECT_EQ(w.TrackBarShowSecUnit->value(), 30);
  EXPECT_EQ(Text(w.EditShowSecUnit), "60");
  w.TrackBarFilterSize->setValue(7);
  w.TrackBarShowSecUnit->setValue(12);
  EXPECT_EQ(Text(w.EditFilterSize), "7");
  EXPECT_EQ(Text(w.EditShowSecUnit), "12");
}

// Two computed devices give two memo lines, the first starting with device 1's "1:".
TEST_F(ToolsTest, WaveInfoListsTheDevices) {
  TFormMain& w = make();
  w.m_MonitorDevice->m_AirFile.AddComputedDevice(1);
  w.m_MonitorDevice->m_AirFile.AddComputedDevice(2);
  w.ButtonWaveInfoClick();
  EXPECT_EQ(app::MemoLineCount(w.MemoCommMonitor), 2);
  EXPECT_EQ(app::MemoLine(w.MemoCommMonitor, 0).rfind("1:", 0), 0u);
}

}  // namespace

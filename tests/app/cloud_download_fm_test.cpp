// The cloud download window and the main window's cloud commands against
// the simulated cloud service: presets from the settings file, the date
// conversion, a download into the record stores and curves, real-time frames
// started and stopped, and Cancel / bad input leaving live measurements
// recorded.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cloud_download_fm.h"
#include "app/form_main.h"
#include "app/modal_hook.h"
#include "model/ini_file.h"
#include "platform/cloud_lib_sim.h"
#include "platform/date_time.h"
#include "platform/fake_clock.h"
#include "platform/files.h"
#include "platform/message_recorder.h"
#include "support/com_port_sandbox.h"
#include "support/pty_pair.h"
#include "support/sim_sensor.h"

namespace {

using app::Q;
using app::Utf8;

// Builds the date-time value that the window's text parser must reproduce. The fixture adds
// fractions of a day to these values, so 12.0 / 1440 means twelve minutes later.
double At(int y, int mo, int d, int h, int mi, int s) {
  platform::DateTimeParts p;
  p.year = y;
  p.month = mo;
  p.day = d;
  p.hour = h;
  p.minute = mi;
  p.second = s;
  return platform::EncodeDateTime(p);
}

// Ten presets in the settings file; preset i: user "user<i>", password
// "pw<i>", group "G<i>"; presets 6 and 7 share group "G6".
void WritePresets() {
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  // The loop bound is the form's own preset count, and the tests expect it to be ten list rows.
  for (int i = 0; i < TSCloudDataDownFm::kPresetCount; ++i) {
    const std::string n = std::to_string(i);
    if (i != 3) ini.WriteString(kCloudUserSection, "Caption" + n, "账号" + n);
    ini.WriteString(kCloudUserSection, "UserName" + n, "user" + n);
    ini.WriteString(kCloudUserSection, "Password" + n, "pw" + n);
    ini.WriteString(kCloudUserSection, "Group" + n, i == 7 ? "G6" : "G" + n);
  }
}

// ---- the window alone

class CloudFormTest : public ::testing::Test {
 protected:
  // The form reads the presets when it is constructed, and each test builds its form right after
  // this, so the file must be written first.
  void SetUp() override { WritePresets(); }
  testsupport::ComPortSandbox sandbox;  // temporary program directory
  platform::MessageRecorder rec;
};

TEST_F(CloudFormTest, PresetsComeFromTheSettingsFile) {
  TSCloudDataDownFm fm;
  ASSERT_EQ(fm.ListBoxUser->count(), 10);
  EXPECT_EQ(Utf8(fm.ListBoxUser->item(0)->text()), "账号0");
  // No caption: listed by its user name.
  EXPECT_EQ(Utf8(fm.ListBoxUser->item(3)->text()), "user3");
  EXPECT_EQ(fm.Presets()[7].group, "G6");
  EXPECT_EQ(fm.objectName(), "SCloudDataDownFm");
  EXPECT_EQ(Utf8(fm.windowTitle()), "云数据下载");
  EXPECT_EQ(Utf8(fm.Label1->text()), "用户名称");
  EXPECT_EQ(Utf8(fm.Label2->text()), "时间范围");
  EXPECT_EQ(Utf8(fm.Label3->text()), "至");
}

// With no settings file written, the list still has ten rows. Showing the window then leaves the
// user name, password and group box empty rather than failing.
TEST(CloudFormNoSettings, MissingPresetsAreEmptyAndStillTen) {
  testsupport::ComPortSandbox sandbox;
  TSCloudDataDownFm fm;
  EXPECT_EQ(fm.ListBoxUser->count(), 10);
  fm.FormShow();
  EXPECT_EQ(fm.m_UserName, "");
  EXPECT_EQ(fm.m_Password, "");
  EXPECT_EQ(fm.EditBrowseUserName->text(), "");
}

// Edits made before FormShow are thrown away. The range goes back to the fixed two days and preset
// 6 is chosen again, even though preset 2 was selected first.
TEST_F(CloudFormTest, ShowingResetsRangeAndPresetSix) {
  TSCloudDataDownFm fm;
  fm.EditStartTime->setText("2020/1/1 00:00:00");
  fm.EditEndTime->setText("x");
  fm.SelectUser(2);
  fm.FormShow();
  EXPECT_EQ(Utf8(fm.EditStartTime->text()), "2015/1/10 15:50:00");
  EXPECT_EQ(Utf8(fm.EditEndTime->text()), "2015/1/12 15:50:00");
  EXPECT_EQ(fm.ListBoxUser->currentRow(), 6);
  EXPECT_EQ(fm.m_UserName, "user6");
  EXPECT_EQ(fm.m_Password, "pw6");
  EXPECT_EQ(Utf8(fm.EditBrowseUserName->text()), "G6");
}

// Each case first selects preset 4. Indexes outside 0 to 9 must leave that selection, which is why
// -1, 10 and 100 all expect user4 and G4. Index 7 shows the shared group G6.
TEST_F(CloudFormTest, SelectUserOnlyForIndexesZeroToNine) {
  struct Case {
    int index;
    std::string user, group;
  };
  const Case cases[] = {{0, "user0", "G0"}, {7, "user7", "G6"}, {9, "user9", "G9"},
                        {-1, "user4", "G4"}, {10, "user4", "G4"}, {100, "user4", "G4"}};
  for (const Case& c : cases) {
    TSCloudDataDownFm fm;
    fm.SelectUser(4);
    fm.SelectUser(c.index);
    EXPECT_EQ(fm.m_UserName, c.user) << c.index;
    EXPECT_EQ(Utf8(fm.EditBrowseUserName->text()), c.group) << c.index;
  }
}

// Row -1 stands for a click that hits no item. The earlier preset 4 must survive it, and a real
// row click afterwards must still take effect.
TEST_F(CloudFormTest, ClickOnEmptyAreaChangesNothing) {
  TSCloudDataDownFm fm;
  fm.SelectUser(4);
  fm.ListBoxUser->setCurrentRow(-1);
  fm.ListBoxUserClick();
  EXPECT_EQ(fm.m_UserName, "user4");
  EXPECT_EQ(fm.m_Password, "pw4");
  EXPECT_EQ(Utf8(fm.EditBrowseUserName->text()), "G4");
  fm.ListBoxUser->setCurrentRow(2);
  fm.ListBoxUserClick();
  EXPECT_EQ(fm.m_UserName, "user2");
  EXPECT_EQ(Utf8(fm.EditBrowseUserName->text()), "G2");
}

TEST(CloudDateText, ParsesTheWindowsFormFirst) {
  struct Case {
    const char* text;
    bool ok;
    double expected;
  };
  // Accepted forms include spaces around the text, a missing seconds part and a missing time,
  // which means midnight. Impossible calendar values are rejected: 2015 is not a leap year, month
  // 13 does not exist, and hour 24 is out of range.
  const Case cases[] = {
      {"2015/1/10 15:50:00", true, At(2015, 1, 10, 15, 50, 0)},
      {"2015/01/10 05:07:09", true, At(2015, 1, 10, 5, 7, 9)},
      {" 2015/1/12 15:50:00 ", true, At(2015, 1, 12, 15, 50, 0)},
      {"2015/1/10 15:50", true, At(2015, 1, 10, 15, 50, 0)},
      {"2015/1/10", true, At(2015, 1, 10, 0, 0, 0)},
      {"2015/2/29 00:00:00", false, 0},
      {"2015/13/1 00:00:00", false, 0},
      {"2015/1/10 24:00:00", false, 0},
      {"abc", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    // -7 is only a sentinel. The output is compared only when the parser reports success.
    double v = -7;
    EXPECT_EQ(CloudTextToDateTime(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(v, c.expected, 1e-9) << c.text;
    }
  }
  EXPECT_EQ(CloudBadDateTimeMessage("abc"), "'abc' is not a valid date and time");
}

// ---- the main window's commands

const std::vector<std::string> kGroupNames = {"CLD000001", "CLD000002", "CLD000003"};
const double kStart = At(2015, 1, 10, 15, 50, 0);
const double kEnd = At(2015, 1, 12, 15, 50, 0);
// 48 hours at 12 slots an hour gives 576 slots, so the last slot index is 575.
const int kSlotsInRange = 576;  // two days of 300-second slots

class CloudMainTest : public ::testing::Test {
 protected:
  // Some tests call TearDown and SetUp inside a loop, so the counters, the accept flag and the
  // edit hook are reset here. Otherwise they would carry over from the previous case.
  void SetUp() override {
    shown = 0;
    accept = true;
    edit = nullptr;
    WritePresets();
    // The account matches preset 6, which FormShow selects, so the default dialog logs in. The
    // group lists the three devices whose history is seeded below.
    sim.AddAccount("user6", "pw6");
    sim.SetGroup("G6", kGroupNames);
    for (size_t k = 0; k < kGroupNames.size(); ++k) {
      // Slot 2 (start + 12 min) and slot 3 (start + 13 min).
      sim.AddSample(kGroupNames[k], 2, kStart + 12.0 / 1440, 35.26f + float(k));
      sim.AddSample(kGroupNames[k], 3, kStart + 13.0 / 1440, 1234.0f);
    }
    w = std::make_unique<TFormMain>();
    // The simulated service is plugged into the window's cloud client before any command runs, so
    // no real network is used.
    w->m_MonitorDevice->m_Cloud.SetLibrary(sim.Library());
    // Stands in for the modal dialog. It counts each show and runs FormShow as a real show would.
    // It then applies the test's edit and returns Accepted or Rejected according to accept. Any
    // other window is rejected.
    app::modalHooks().showModal = [this](QWidget* win) {
      ++shown;
      auto* fm = qobject_cast<TSCloudDataDownFm*>(win);
      if (!fm) return int(QDialog::Rejected);
      fm->FormShow();
      if (edit) edit(*fm);
      return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
  }
  // The window goes first, then the hooks are restored, so a later test does not reach this
  // fixture through the lambda.
  void TearDown() override {
    w.reset();
    app::ResetModalHooks();
  }

  // LAN devices listed before the download (no socket needed).
  void addLanDevices(int n) {
    // Each device gets a distinct value by adding i + 1 to the top byte. For example, i = 0 gives
    // 0x0200007F. The tests list at most 48 devices, so the byte never wraps.
    for (int i = 0; i < n; ++i) w->m_MonitorDevice->m_Ethernet.AddDevice(0x0100007Fu + (uint32_t(i + 1) << 24));
  }

  // A serial device with a simulated sensor on a pty.
  bool addSerialSensor() {
    // Fails if the pty cannot be opened or port 20 cannot be mapped to its slave side. The
    // simulated sensor writes on the master side while the window opens port 20.
    pty = std::make_unique<testsupport::PtyPair>();
    if (!pty->ok() || !sandbox.map(20, pty->slavePath())) return false;
    sensor = std::make_unique<testsupport::SimSensor>(testsupport::FdLink(pty->master()));
    return w->m_MonitorDevice->m_Coms.AddCom(20, 220, "S1");
  }

  // Sends one measurement from the sensor and ticks until the store of slot
  // 0 changes (bounded); the number of records then.
  int liveRecordAfterOneMeasurement() {
    // The store pointer and its count are taken before sending. The loop ticks the window's timer
    // on every poll, because the timer tick is where serial data gets read.
    const SRecordData* store = w->LiveStore(0);
    const uint32_t before = store->m_Count;
    EXPECT_TRUE(sensor->sendData(123, 456));
    testsupport::WaitFor(
        [&] {
          w->Timer1Timer();
          return store->m_Count != before;
        },
        500);
    return int(store->m_Count);
  }

  testsupport::ComPortSandbox sandbox;
  platform::MessageRecorder rec;
  platform::FakeClock clock{At(2015, 1, 12, 16, 0, 0)};
  platform::CloudSim sim;
  std::unique_ptr<TFormMain> w;
  std::unique_ptr<testsupport::PtyPair> pty;
  std::unique_ptr<testsupport::SimSensor> sensor;
  bool accept = true;
  int shown = 0;
  std::function<void(TSCloudDataDownFm&)> edit;
};

TEST_F(CloudMainTest, DownloadFillsTheStoresBehindTheListedDevices) {
  // Runs twice, once with no devices listed and once with five. Each round gets a fresh window, so
  // the cloud devices' stores start at index before.
  for (int before : {0, 5}) {
    SCOPED_TRACE(before);
    TearDown();
    SetUp();
    addLanDevices(before);
    w->Timer1->SetEnabled(true);
    w->MnDownDataFromCloudClick();

    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(w->m_CloudDownload);
    // Starting a download switches the live timer off.
    EXPECT_FALSE(w->Timer1->Enabled());
    EXPECT_EQ(w->m_MonitorDevice->GetDeviceCount(4), 3);
    EXPECT_EQ(w->ProgressBar1->value(), 3);
    EXPECT_EQ(w->m_MonitorDevice->m_Cloud.m_UserName, "user6");
    for (int i = 0; i < 3; ++i) {
      const SRecordData* s = w->LiveStore(before + i);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(int(s->m_Count), kSlotsInRange) << i;
      EXPECT_EQ(s->m_LastIndex, kSlotsInRange - 1);
      // PM2.5 is stored in tenths. For the first device 35.26 becomes lround(352.6) = 353, and the
      // next two get 363 and 373.
      EXPECT_EQ(s->m_Records[2].m_PM25, uint16_t(std::lround((35.26 + i) * 10))) << i;
      EXPECT_EQ(s->m_Records[3].m_Count1um, 123) << i;
      // Slot 4 had no sample, so it stays zero.
      EXPECT_EQ(s->m_Records[4].m_PM25, 0);
    }
    // Stores of the devices listed before stay empty.
    for (int i = 0; i < before; ++i) EXPECT_EQ(w->LiveStore(i)->m_Count, 0u);
    EXPECT_EQ(w->ListBoxUsbDeviceName->count(), before + 3);
    // The minimum span is the last slot index, 575, times the store's step length.
    EXPECT_EQ(w->m_MinDataCount, (kSlotsInRange - 1) * int(w->LiveStore(before)->m_StepSeconds));
    // The first recorded text is printed only when the check fails.
    EXPECT_TRUE(rec.entries().empty()) << rec.texts()[0];
  }
}

TEST_F(CloudMainTest, DownloadDrawsCurvesInModeSeven) {
  w->MnDownDataFromCloudClick();
  EXPECT_EQ(w->m_DisplayMode, 7);
  EXPECT_EQ(w->m_ViewKind, 1);
  // Each of Series 1 to 3 must have received points from the downloaded history.
  for (int k = 1; k <= 3; ++k) EXPECT_GT(w->Series[k].count(), 0) << k;
}

TEST_F(CloudMainTest, RepeatedDownloadsUseTheDevicesOfTheirListing) {
  // The second download calls the service's listing again (two calls), adds three devices and
  // fills stores 3 to 5. The i % 3 term maps them back onto the same three cloud devices.
  w->MnDownDataFromCloudClick();
  // The same group again is listed anew: three more devices, each with the
  // history in its own new store, the first stores keep one copy.
  w->MnDownDataFromCloudClick();
  EXPECT_EQ(sim.ListCalls(), 2);
  ASSERT_EQ(w->m_MonitorDevice->GetDeviceCount(4), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(int(w->LiveStore(i)->m_Count), kSlotsInRange) << i;
    EXPECT_EQ(w->LiveStore(i)->m_Records[2].m_PM25, uint16_t(std::lround((35.26 + i % 3) * 10))) << i;
  }
  // An empty group is answered from the names held: the last listing's
  // devices get their history again in their own stores, not appended.
  edit = [](TSCloudDataDownFm& fm) { fm.EditBrowseUserName->clear(); };
  // With the group box cleared, the service is not asked again, since the list-call count stays at
  // 2. The device count stays at six, store 6 remains empty, and no store grows past one range.
  w->MnDownDataFromCloudClick();
  EXPECT_EQ(sim.ListCalls(), 2);
  EXPECT_EQ(w->m_MonitorDevice->GetDeviceCount(4), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(int(w->LiveStore(i)->m_Count), kSlotsInRange) << i;
  EXPECT_EQ(w->LiveStore(6)->m_Count, 0u);
}

TEST_F(CloudMainTest, SecondGroupDownloadsItsOwnDevices) {
  // A second account whose group holds one device seeded with 99.0 in slot 2. Selecting preset 5
  // in the dialog logs in with it.
  sim.AddAccount("user5", "pw5");
  sim.SetGroup("G5", {"OTHER0001"});
  sim.AddSample("OTHER0001", 2, kStart + 12.0 / 1440, 99.0f);
  w->MnDownDataFromCloudClick();
  edit = [](TSCloudDataDownFm& fm) { fm.SelectUser(5); };
  w->MnDownDataFromCloudClick();
  ASSERT_EQ(w->m_MonitorDevice->GetDeviceCount(4), 4);
  // The new device's history, not the first listed device's.
  EXPECT_EQ(w->LiveStore(3)->m_Records[2].m_PM25, 990);
  EXPECT_EQ(w->LiveStore(0)->m_Records[2].m_PM25, 353);
}

TEST_F(CloudMainTest, DevicesBeyondTheStoresAreSkippedWithOneMessage) {
  // 48 LAN devices plus three cloud devices make 51 against 50 stores. Stores 48 and 49 get
  // history, one device is left out, and a single message reports it.
  addLanDevices(48);
  w->MnDownDataFromCloudClick();
  EXPECT_TRUE(w->m_CloudDownload);
  EXPECT_EQ(int(w->LiveStore(48)->m_Count), kSlotsInRange);
  EXPECT_EQ(int(w->LiveStore(49)->m_Count), kSlotsInRange);
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.texts()[0], "只有50个数据存储区：1个设备的数据未读入");
}

TEST_F(CloudMainTest, OnlyAGoodLoginStopsLiveRecording) {
  struct Case {
    const char* name;
    bool accept;
    std::function<void(TSCloudDataDownFm&)> edit;
    std::string message;  // "" = none
    bool downloaded;
  };
  // An unknown account is preset 1, whose user has no account in the simulator. A bad end uses day
  // 32. Only a good login reaches the listing call.
  const Case cases[] = {
      {"cancel", false, nullptr, "", false},
      {"wrong password", true, [](TSCloudDataDownFm& fm) { fm.m_Password = "bad"; },
       "SCloudDataDownFm->m_UserName Login Error", false},
      {"unknown account", true, [](TSCloudDataDownFm& fm) { fm.SelectUser(1); },
       "SCloudDataDownFm->m_UserName Login Error", false},
      {"bad start", true, [](TSCloudDataDownFm& fm) { fm.EditStartTime->setText("abc"); },
       "'abc' is not a valid date and time", false},
      {"bad end", true, [](TSCloudDataDownFm& fm) { fm.EditEndTime->setText("2015/1/32 0:00:00"); },
       "'2015/1/32 0:00:00' is not a valid date and time", false},
      {"good login", true, nullptr, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    rec.clear();
    ASSERT_TRUE(addSerialSensor());
    accept = c.accept;
    edit = c.edit;
    // Slot 0 holds the serial device, which has exactly one record after the first measurement.
    const int recordsBefore = liveRecordAfterOneMeasurement();
    ASSERT_EQ(recordsBefore, 1);

    w->Timer1->SetEnabled(true);
    w->MnDownDataFromCloudClick();
    // The timer is off after every case, including cancel and failed logins.
    EXPECT_FALSE(w->Timer1->Enabled());
    EXPECT_EQ(w->m_CloudDownload, c.downloaded);
    EXPECT_EQ(sim.ListCalls(), c.downloaded ? 1 : 0);
    if (c.message.empty()) {
      EXPECT_TRUE(rec.entries().empty());
    } else {
      ASSERT_EQ(rec.entries().size(), 1u);
      EXPECT_EQ(rec.texts()[0], c.message);
    }
    // Live measurements are still recorded unless a download ran.
    EXPECT_EQ(liveRecordAfterOneMeasurement(), c.downloaded ? 1 : 2);
  }
}

TEST_F(CloudMainTest, RealTimeFramesFlowBetweenStartAndStop) {
  w->MnDownDataFromCloudClick();
  // Live input switches from serial to the cloud channel before transfer starts.
  w->m_MonitorDevice->m_UseSerial = 0;
  w->m_MonitorDevice->m_UseCloud = 1;
  // The device index is the count of the other four device kinds plus one. With none of those
  // listed, that is the second cloud device, which matches CLD000002 below.
  const int dev = w->m_MonitorDevice->GetDeviceCount(0) + w->m_MonitorDevice->GetDeviceCount(1) +
                  w->m_MonitorDevice->GetDeviceCount(2) + w->m_MonitorDevice->GetDeviceCount(3) + 1;
  const testsupport::Bytes frame = testsupport::SimSensor::DataFrame(271, 314, 0, 0, 1, 0);

  w->MnCloudStartTranceDataClick();
  EXPECT_TRUE(sim.TransferOn());
  sim.PushPacket("CLD000002", frame.data());
  // One timer tick must drain the queued packet and put its values into the device's sample.
  w->Timer1Timer();
  EXPECT_EQ(sim.PendingPackets(), 0);
  EXPECT_EQ(w->m_MonitorDevice->GetDeviceSample(dev)->m_PM25, 271);
  EXPECT_EQ(w->m_MonitorDevice->GetDeviceSample(dev)->m_PM10, 314);

  w->MnCloudStopTranceDataClick();
  EXPECT_FALSE(sim.TransferOn());
  EXPECT_FALSE(w->m_MonitorDevice->m_Cloud.IsActive());
  const testsupport::Bytes later = testsupport::SimSensor::DataFrame(500, 600, 0, 0, 1, 0);
  sim.PushPacket("CLD000002", later.data());
  // After stop, a queued packet is not applied, so the sample keeps 271.
  w->Timer1Timer();
  EXPECT_EQ(w->m_MonitorDevice->GetDeviceSample(dev)->m_PM25, 271);
  EXPECT_TRUE(rec.entries().empty());
}

TEST_F(CloudMainTest, StartRefusedByTheServiceIsReported) {
  // Not logged in: the service refuses.
  w->MnCloudStartTranceDataClick();
  EXPECT_FALSE(sim.TransferOn());
  EXPECT_TRUE(rec.contains("开始透传失败"));
}

// ---- TSI import

void WriteTsi(const std::string& path, int dataLines, double first) {
  std::vector<std::string> lines;
  for (int i = 0; i < SAirFile::kTsiHeaderLines; ++i) lines.push_back("header " + std::to_string(i));
  // Minutes run 50 to 5<i>, so at most ten data lines give valid times; the tests use five and
  // three. The expectations map 0.012 to 120 and 0.022 to 220, a factor of 10000.
  for (int i = 0; i < dataLines; ++i)
    lines.push_back("2015/1/10 15:5" + std::to_string(i) + ":00," + std::to_string(first + i * 0.001) + ",x");
  ASSERT_TRUE(platform::SaveTextLines(path, lines));
}

TEST_F(CloudMainTest, TsiFilesGoToTheStoresBehindTheListedDevices) {
  // Four LAN devices come first, so the two files land in stores 4 and 5 as two devices of kind 5.
  addLanDevices(4);
  const std::string dir = platform::ProgramPath("TSIData");
  ASSERT_TRUE(platform::EnsureDir(dir));
  WriteTsi(dir + "/a.csv", 5, 0.012);
  WriteTsi(dir + "/b.csv", 3, 0.020);
  std::string askedDir, askedFilter;
  app::modalHooks().openFileNames = [&](const std::string&, const std::string& d, const std::string& f) {
    askedDir = d;
    askedFilter = f;
    return std::vector<std::string>{dir + "/a.csv", dir + "/b.csv"};
  };
  w->Timer1->SetEnabled(true);
  w->setWindowTitle("changed");
  w->OpenFileTSI1Click();

  EXPECT_EQ(askedDir, dir);
  EXPECT_EQ(askedFilter, "TSI文件(*.csv)");
  EXPECT_FALSE(w->Timer1->Enabled());
  // Importing restores the base caption over the changed title.
  EXPECT_EQ(Utf8(w->windowTitle()), w->m_BaseCaption);
  EXPECT_EQ(w->m_MonitorDevice->GetDeviceCount(5), 2);
  ASSERT_EQ(w->LiveStore(4)->m_Count, 5u);
  ASSERT_EQ(w->LiveStore(5)->m_Count, 3u);
  EXPECT_EQ(w->LiveStore(4)->m_Records[0].m_PM25, 120);
  EXPECT_EQ(w->LiveStore(5)->m_Records[2].m_PM25, 220);
  EXPECT_EQ(w->m_DisplayMode, 7);
  // The status panel shows -1;-1; followed by the minimum span the import computed.
  EXPECT_EQ(w->StatusBar1->PanelText(4), "-1;-1;m_MinDataCount=" + std::to_string(w->m_MinDataCount) + ";");
}

TEST_F(CloudMainTest, TsiCancelChangesNothing) {
  // An empty selection acts as cancel: the timer stays on and no file device is added.
  app::modalHooks().openFileNames = [](const std::string&, const std::string&, const std::string&) {
    return std::vector<std::string>{};
  };
  w->Timer1->SetEnabled(true);
  w->OpenFileTSI1Click();
  EXPECT_TRUE(w->Timer1->Enabled());
  EXPECT_EQ(w->m_MonitorDevice->GetDeviceCount(5), 0);
  w->Timer1->SetEnabled(false);
}

}  // namespace

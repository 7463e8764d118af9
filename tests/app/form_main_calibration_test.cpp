// The calibration workflows of the main window against simulated sensors
// on pseudo-terminals: the user calibration's checks and question, the map
// write it starts and the message that ends it (only once every point of
// every written device was echoed), the zero calibration, the page gate,
// the map views and the hand edits of the mapping panel.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "app/calibration_math.h"
#include "app/modal_hook.h"
#include "form_main_fixture.h"
#include "platform/number_text.h"

using testsupport::Bytes;
using testsupport::FilesIn;
using testsupport::FormMainTest;
using testsupport::PtySensor;
using testsupport::SimSensor;
using testsupport::WaitFor;

namespace {

int CountCommands(const SimSensor& sim, uint8_t cmd) {
  int c = 0;
  for (const auto& f : sim.commands()) c += f[1] == cmd ? 1 : 0;
  return c;
}

std::vector<int> PointsOf(const SimSensor& sim, uint8_t cmd) {
  std::vector<int> points;
  for (const auto& c : sim.commands())
    if (c[1] == cmd) points.push_back(c[3]);
  return points;
}

class CalibrationTest : public FormMainTest {
 protected:
  void TearDown() override {
    app::ResetModalHooks();
    FormMainTest::TearDown();
  }

  // A window with `models.size()` serial sensors (ports 20..), each with an
  // id of its own and its PM2.5 map (map type 2 in force) that the window
  // has read; acquisition running.
  TFormMain& bench(const std::vector<uint8_t>& models) {
    TFormMain& w = make();
    openReadSensors(models, 20, 0x1A, 0x20);
    EXPECT_EQ(w.m_MonitorDevice->m_MapType, 2);
    EXPECT_TRUE(readSensors());
    w.N18Click();  // "开始采集"
    rec.clear();
    return w;
  }

  // Ticks as the running program does: only while the acquisition timer
  // is on; until a message came or `maxTicks` ran.
  void tickWhileRunning(int maxTicks) {
    for (int k = 0; k < maxTicks && !anyMessage(); ++k) {
      WaitFor([] { return false; }, 2);
      pollSensors();
      WaitFor([] { return false; }, 2);
      if (form->Timer1->Enabled()) form->Timer1Timer();
      platform::FlushMessages();
    }
  }

  // One acquisition tick after the sensors answered; `advanceMs` of time
  // passes afterwards.
  void tick(uint64_t advanceMs = 0) {
    WaitFor([] { return false; }, 2);
    pollSensors();
    WaitFor([] { return false; }, 2);
    form->Timer1Timer();
    platform::FlushMessages();
    if (advanceMs) clock.advanceMs(advanceMs);
  }

  bool anyMessage() const {
    for (const auto& e : rec.entries())
      if (!e.question) return true;
    return false;
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : rec.entries())
      if (!e.question) out.push_back(e.text);
    return out;
  }

  // Line n chosen, the current value typed over, "标定为：" the reference.
  void calibrate(int n, const char* current, const char* reference) {
    form->ListBoxUsbDeviceName->setCurrentRow(n);
    form->ListBoxUsbDeviceNameClick();
    form->EditOldPM25->setText(current);
    form->EditNewPM25->setText(reference);
    form->ButtonScaleCalibrateClick();
  }

  bool simHoldsHostMap(int n) {
    const CalMap* map = form->m_MonitorDevice->GetDevice(n)->GetMap(2);
    const auto& sm = sensors[size_t(n)]->sim.maps[2];
    for (int p = 0; p < 5; ++p)
      if (sm[size_t(p)].first != map->pt[p].x || sm[size_t(p)].second != map->pt[p].y) return false;
    return true;
  }
};

TEST_F(CalibrationTest, UserCalibrationAcceptanceTable) {
  TFormMain& w = bench({220});
  SMonitorDevice& md = *w.m_MonitorDevice;
  KVTDeviceInfo* dev = md.GetDevice(0);
  SimSensor& sim = sensors[0]->sim;

  struct Case {
    const char* current;
    const char* reference;
    bool askAnswer;     // the operator's answer when asked
    bool asked;         // a question comes
    const char* message;  // first message (prefix); "" = none
    bool writes;
    uint16_t bigY;      // 0: factory map; else point 4's y
  };
  const Case cases[] = {
      {"19.9", "35", true, false, "标定失败：初始值太小", false, 0},
      {"20", "20", false, true, "", false, 0},
      {"20", "20", true, true, "", true, 0},
      {"100", "200", true, true, "", true, 0},
      {"100", "50", true, true, "", true, 0},
      {"100", "201", true, false, "标定失败：标定差异太大，请检查！", false, 0},
      {"100", "49", true, false, "标定失败：标定差异太大，请检查！", false, 0},
      {"100", "abc", true, false, "请填写正确的数据！", false, 0},
      {"100", "nan", true, false, "请填写正确的数据！", false, 0},
      {"100", "inf", true, false, "请填写正确的数据！", false, 0},
      {"100", "12abc", true, false, "请填写正确的数据！", false, 0},
      {"abc", "35", true, false, "'abc' is not a valid floating point value", false, 0},
      // The reference is judged before the current value is read.
      {"abc", "inf", true, false, "请填写正确的数据！", false, 0},
      {"100", "150", false, true, "", false, 0},
      // Scaling would overflow point 4: the map stays, nothing is written.
      {"100", "200", true, true, calmath::kMsgScaleFailed, false, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " -> " + c.reference);
    CalMap_SetDefaults(dev->GetMap(2), kCalMapFactory);
    if (c.bigY) dev->GetMap(2)->pt[4].y = c.bigY;
    for (int p = 0; p < 5; ++p) dev->SetMapPointStatus(2, p, 1);
    CalMap before{};
    std::memcpy(&before, dev->GetMap(2), sizeof before);
    uint8_t statusBefore[5];
    std::memcpy(statusBefore, dev->m_MapStatus[0], 5);
    const int writesBefore = CountCommands(sim, 0xA8);
    rec.clear();
    rec.defaultAnswer = c.askAnswer;

    calibrate(0, c.current, c.reference);

    ASSERT_EQ(rec.entries().empty() ? false : rec.entries()[0].question, c.asked);
    if (c.asked) {
      EXPECT_EQ(rec.entries()[0].title, "提示");
      double ref = 0;
      ASSERT_TRUE(platform::TryStrToFloat(c.reference, ref));
      EXPECT_EQ(rec.entries()[0].text, calmath::ConfirmText(md.GetDeviceName(0), ref));
    }
    const std::vector<std::string> msgs = messages();
    if (*c.message) {
      ASSERT_EQ(msgs.size(), 1u);
      EXPECT_EQ(msgs[0].rfind(c.message, 0), 0u) << msgs[0];
    } else {
      EXPECT_TRUE(msgs.empty());
    }
    if (!c.writes) {
      // Byte for byte as before, and nothing went out.
      EXPECT_EQ(std::memcmp(&before, dev->GetMap(2), sizeof before), 0);
      EXPECT_EQ(std::memcmp(statusBefore, dev->m_MapStatus[0], 5), 0);
      EXPECT_EQ(md.GetStep(), 0);
      WaitFor([&] { return sim.poll() > 0; }, 50);
      EXPECT_EQ(CountCommands(sim, 0xA8), writesBefore);
      continue;
    }
    // Scaled by the ratio, status cleared, step 2, the chain started.
    const double ratio = std::atof(c.reference) / std::atof(c.current);
    for (int p = 0; p < 5; ++p)
      EXPECT_EQ(dev->GetMap(2)->pt[p].y, uint16_t(before.pt[p].y * ratio + 0.5)) << p;
    EXPECT_EQ(md.GetStep(), 2);
    ASSERT_TRUE(WaitFor([&] {
      sim.poll();
      return CountCommands(sim, 0xA8) > writesBefore;
    }));
    // ... and ends with the message once all five points were echoed.
    for (int k = 0; k < 60 && !anyMessage(); ++k) tick();
    EXPECT_EQ(messages(), std::vector<std::string>{"PM2.5标定设置完成！"});
    EXPECT_EQ(md.GetStep(), 0);
    EXPECT_TRUE(simHoldsHostMap(0));
    for (int p = 0; p < 5; ++p) EXPECT_EQ(dev->m_MapStatus[0][p], 2) << p;
  }
}

// The device's echoes are read by the acquisition tick: a map write started
// while acquisition is stopped switches it on, says so, and runs to its end.
TEST_F(CalibrationTest, AMapWriteStartedWhileAcquisitionIsStoppedRunsToItsEnd) {
  struct Case {
    const char* name;
    bool viaMapFiles;  // stopped by "读取设备对应的参数文件..." rather than "停止采集"
    bool zero;         // the zero calibration rather than "标定为："
  };
  const Case cases[] = {
      {"停止采集, 标定为：", false, false},
      {"停止采集, zero calibration", false, true},
      {"读取设备对应的参数文件..., zero calibration", true, true},
      {"读取设备对应的参数文件..., 标定为：", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFormMain& w = bench({220, 220});
    SMonitorDevice& md = *w.m_MonitorDevice;
    for (int n = 0; n < 2; ++n) md.GetDevice(n)->m_StepDone = 1;
    w.CheckBoxAllDevice->setChecked(true);
    if (c.viaMapFiles) {
      w.MnLoadBDFileClick();
      const std::vector<std::string> files = FilesIn(platform::ProgramPath("PCUsbData"));
      ASSERT_FALSE(files.empty());
      app::modalHooks().openFileNames = [files](const std::string&, const std::string&, const std::string&) {
        return files;
      };
      w.ReadTheDevMapClick();
      const std::vector<std::string> told = rec.texts();
      ASSERT_TRUE(std::any_of(told.begin(), told.end(),
                              [](const std::string& t) { return t.rfind("Read MappXY Count=", 0) == 0; }));
    } else {
      w.N13Click();  // "停止采集"
    }
    ASSERT_FALSE(w.Timer1->Enabled());
    rec.clear();
    w.LabelTaskInfo1->setText("before");

    if (c.zero) {
      w.ButtonScaleBDClick();
    } else {
      // The value shown when acquisition stopped, and Yes to the question.
      rec.defaultAnswer = true;
      calibrate(0, "100", "120");
      ASSERT_EQ(rec.entries().size(), 1u);
      ASSERT_TRUE(rec.entries()[0].question);
    }
    EXPECT_TRUE(w.Timer1->Enabled());
    EXPECT_EQ(w.LabelTaskInfo1->text().toStdString(), calmath::kTextAcquisitionStartedForWrite);

    tickWhileRunning(120);
    EXPECT_EQ(messages(), std::vector<std::string>{"PM2.5标定设置完成！"});
    EXPECT_EQ(md.GetStep(), 0);
    const std::vector<int> written = c.zero ? std::vector<int>{0, 1} : std::vector<int>{0};
    for (int n : written) {
      EXPECT_TRUE(simHoldsHostMap(n)) << n;
      for (int p = 0; p < 5; ++p) EXPECT_EQ(md.GetDevice(n)->m_MapStatus[0][p], 2) << n << "/" << p;
    }
    EXPECT_EQ(w.LabelTaskInfo1->text().toStdString(), "完成设置标定参数...");
    EXPECT_TRUE(w.Timer1->Enabled());
    form.reset();
    sensors.clear();
    app::ResetModalHooks();
    std::filesystem::remove_all(platform::ProgramPath("PCUsbData"));
  }
}

// A map write while acquisition runs leaves the status line to the step.
TEST_F(CalibrationTest, AMapWriteWhileAcquisitionRunsSaysNothingOfIt) {
  TFormMain& w = bench({220});
  w.LabelTaskInfo1->setText("before");
  rec.defaultAnswer = true;
  calibrate(0, "100", "120");
  EXPECT_TRUE(w.Timer1->Enabled());
  EXPECT_EQ(w.LabelTaskInfo1->text().toStdString(), "before");
}

// The current sensor's reading is below 20. Once acquisition stopped it is
// an old reading: the operator is told that acquisition is stopped, not
// that the value is too small. Running, it is refused as too small.
TEST_F(CalibrationTest, UserCalibrationFromAReadingBelowTwentySaysWhetherAcquisitionIsStopped) {
  struct Case {
    bool running;
    const char* message;
  };
  for (const Case& c : {Case{false, calmath::kMsgAcquisitionStopped}, Case{true, calmath::kMsgOldTooSmall}}) {
    SCOPED_TRACE(c.running);
    TFormMain& w = bench({220});
    SMonitorDevice& md = *w.m_MonitorDevice;
    w.ListBoxUsbDeviceName->setCurrentRow(0);
    w.ListBoxUsbDeviceNameClick();
    md.GetDevice(0)->m_ScrambleState = 255;
    w.m_DisplayMode = 7;
    const CalMap before = *md.GetDevice(0)->GetMap(2);
    w.TabSheet26Show();
    ASSERT_TRUE(w.ButtonScaleCalibrate->isEnabled());
    EXPECT_EQ(w.LabelOldPM25->text().toStdString(), "当前PM25=");
    ASSERT_TRUE(sensors[0]->sim.sendData(150, 0));
    ASSERT_TRUE(tickUntil([&w] { return w.EditOldPM25->text() == "15.0"; }));
    if (!c.running) w.N13Click();
    w.EditNewPM25->setText("35");
    rec.defaultAnswer = true;
    rec.clear();
    w.ButtonScaleCalibrate->click();
    EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(rec.entries().size(), 1u);  // no question
    EXPECT_EQ(std::memcmp(&before, md.GetDevice(0)->GetMap(2), sizeof before), 0);
    EXPECT_EQ(md.GetStep(), 0);
    EXPECT_EQ(w.Timer1->Enabled(), c.running);
    form.reset();
    sensors.clear();
  }
}

TEST_F(CalibrationTest, CompletionOnlyAfterEveryPointOfEveryDeviceWasEchoed) {
  TFormMain& w = bench({220, 0, 220, 220});
  SMonitorDevice& md = *w.m_MonitorDevice;
  // The start-up step left every device finished.
  for (int n = 0; n < 4; ++n) md.GetDevice(n)->m_StepDone = 1;
  // Device 3 answers only when the test lets it.
  SimSensor& held = sensors[3]->sim;
  std::vector<std::array<uint8_t, 19>> heldFrames;
  held.onCommand = [&](const std::array<uint8_t, 19>& cmd) -> std::optional<Bytes> {
    if (cmd[1] != 0xA8) return std::nullopt;
    heldFrames.push_back(cmd);
    return Bytes{};
  };

  for (int n = 0; n < 4; ++n) {
    calibrate(n, "100", n % 2 ? "110" : "125");
    // Before any echo the step cannot be over.
    form->Timer1Timer();
    platform::FlushMessages();
    EXPECT_FALSE(anyMessage()) << n;
  }
  EXPECT_EQ(rec.entries().size(), 4u);  // four questions
  EXPECT_EQ(md.GetMapWriteReport().written, (std::vector<int>{0, 1, 2, 3}));

  for (int k = 0; k < 40; ++k) tick();
  EXPECT_FALSE(anyMessage());
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(simHoldsHostMap(n)) << n;

  for (int p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    for (int k = 0; k < 50 && heldFrames.size() < size_t(p + 1); ++k) tick();
    ASSERT_EQ(heldFrames.size(), size_t(p + 1));
    EXPECT_EQ(heldFrames.back()[3], p);
    for (int k = 0; k < 5; ++k) tick();
    EXPECT_FALSE(anyMessage());
    ASSERT_TRUE(held.sendRaw(held.answer(heldFrames.back())));
  }
  for (int k = 0; k < 20 && !anyMessage(); ++k) tick();
  EXPECT_EQ(messages(), std::vector<std::string>{"PM2.5标定设置完成！"});
  for (int n = 0; n < 4; ++n) {
    EXPECT_TRUE(simHoldsHostMap(n)) << n;
    // Model 0 reads every point back after its echo: "read" (1) last.
    const uint8_t want = n == 1 ? 1 : 2;
    for (int p = 0; p < 5; ++p) EXPECT_EQ(md.GetDevice(n)->m_MapStatus[0][p], want) << n << "/" << p;
  }
  EXPECT_EQ(PointsOf(held, 0xA8), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(w.LabelTaskInfo1->text().toStdString(), "完成设置标定参数...");
}

TEST_F(CalibrationTest, SilentAndWrongDevicesAreNamedAndNoSuccessIsShown) {
  TFormMain& w = bench({220, 220, 220, 0});
  SMonitorDevice& md = *w.m_MonitorDevice;
  for (int n = 0; n < 4; ++n) md.GetDevice(n)->m_StepDone = 1;
  // Device 1 answers everything but the map writes; device 2 echoes other
  // values.
  sensors[1]->sim.onCommand = [](const std::array<uint8_t, 19>& cmd) -> std::optional<Bytes> {
    if (cmd[1] == 0xA8) return Bytes{};
    return std::nullopt;
  };
  sensors[2]->sim.behaviour = SimSensor::Behaviour::Wrong;

  w.CheckBoxAllDevice->setChecked(true);
  w.ButtonScaleBDClick();
  EXPECT_EQ(md.m_MapType, 2);
  EXPECT_EQ(w.ListBoxReadState->item(0)->text().toStdString(), "00000");
  for (int k = 0; k < 120 && !anyMessage(); ++k) tick(1000);

  const std::vector<std::string> msgs = messages();
  ASSERT_EQ(msgs.size(), 1u);
  const std::string& text = msgs[0];
  EXPECT_NE(text.find("【2】" + md.GetDeviceName(1) + "：无应答"), std::string::npos) << text;
  EXPECT_NE(text.find("【3】" + md.GetDeviceName(2) + "：回应的参数与设置的不一致"), std::string::npos) << text;
  EXPECT_EQ(text.find("【1】"), std::string::npos) << text;
  EXPECT_EQ(text.find("【4】"), std::string::npos) << text;
  EXPECT_EQ(text.find("标定设置完成"), std::string::npos) << text;
  EXPECT_EQ(md.GetStep(), 0);
  // The others hold the identity table now.
  for (int n : {0, 3}) {
    EXPECT_TRUE(simHoldsHostMap(n)) << n;
    EXPECT_EQ(md.GetDevice(n)->GetMap(2)->pt[4].x, 3000) << n;
    EXPECT_EQ(md.GetDevice(n)->GetMap(2)->pt[4].y, 3000) << n;
  }
}

TEST_F(CalibrationTest, ZeroCalibrationSkipsTheReferenceStandard) {
  TFormMain& w = bench({220, 220});
  SMonitorDevice& md = *w.m_MonitorDevice;
  md.GetDevice(1)->SetStandard(1);
  w.CheckBoxAllDevice->setChecked(true);
  w.ButtonScaleBDClick();
  EXPECT_EQ(md.GetMapWriteReport().written, std::vector<int>{0});
  for (int k = 0; k < 60 && !anyMessage(); ++k) tick();
  EXPECT_EQ(messages(), std::vector<std::string>{"PM2.5标定设置完成！"});
  EXPECT_TRUE(PointsOf(sensors[1]->sim, 0xA8).empty());
}

TEST_F(CalibrationTest, CompletionMessageByMapType) {
  struct Case {
    int type;
    bool both;
    const char* message;  // "" = no message box
  };
  const Case cases[] = {
      {2, false, "PM2.5标定设置完成！"}, {49, false, "PM10标定设置完成！"}, {49, true, "PM2.5+PM10标定设置完成！"},
      {17, false, "甲醛标定设置完成！"}, {33, false, "TVOC标定设置完成！"}, {2, true, ""},
  };
  TFormMain& w = bench({220});
  SMonitorDevice& md = *w.m_MonitorDevice;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.both ? "+" : ""));
    w.CheckBoxPM25AndPM10->blockSignals(true);
    w.CheckBoxPM25AndPM10->setChecked(c.both);
    w.CheckBoxPM25AndPM10->blockSignals(false);
    // The display mode puts the type in force; its map is read.
    md.SetMapType(c.type);
    ASSERT_TRUE(tickUntil([&] { return md.GetDevice(0)->IsMapRead(c.type); }));
    w.LabelTaskInfo1->setText("before");
    const size_t logBefore = md.Log().Size();
    rec.clear();
    calibrate(0, "100", "120");
    ASSERT_EQ(md.GetStep(), 2);
    for (int k = 0; k < 60 && md.GetStep() != 0; ++k) tick();
    ASSERT_EQ(md.GetStep(), 0);
    const std::vector<std::string> msgs = messages();
    if (*c.message) {
      EXPECT_EQ(msgs, std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(msgs.empty()) << msgs[0];
    }
    if (c.type == 2 && c.both) {
      // To the frame log; the task label keeps its text.
      EXPECT_EQ(w.LabelTaskInfo1->text().toStdString(), "before");
      ASSERT_GT(md.Log().Size(), logBefore);
      EXPECT_NE(md.Log().Lines().back().find("PM2.5标定设置完成"), std::string::npos);
    } else {
      EXPECT_EQ(w.LabelTaskInfo1->text().toStdString(), "完成设置标定参数...");
    }
  }
}

// The device manager's PM2.5-and-PM10 flag is the box's state: at start
// and after every click on "PM2.5+10".
TEST_F(CalibrationTest, PM25AndPM10FlagFollowsItsBox) {
  TFormMain& w = bench({220});
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.show();
  ASSERT_TRUE(w.CheckBoxPM25AndPM10->isVisible());
  EXPECT_FALSE(w.CheckBoxPM25AndPM10->isChecked());
  EXPECT_EQ(md.m_PM25AndPM10, 0);
  for (int want : {1, 0, 1}) {
    QTest::mouseClick(w.CheckBoxPM25AndPM10, Qt::LeftButton);
    EXPECT_EQ(w.CheckBoxPM25AndPM10->isChecked(), want == 1);
    EXPECT_EQ(md.m_PM25AndPM10, want);
  }
  w.hide();
}

TEST_F(CalibrationTest, UserCalibrationPageGate) {
  struct Case {
    uint8_t scramble;
    int model;
    int mode;
    bool offered;
    const char* label;  // LabelOldPM25 afterwards
    const char* hint;
  };
  const char* const kPm25Hint = "为了保证更好的精度，标定PM2.5建议50-200μg/m^3时进行.";
  const char* const kPm100Hint = "为了保证更好的精度，标定PM100建议在3000-10000μg/m^3时进行。";
  const char* const kNoSupport = "如需要二次标定，请联系您的经销商！";
  const Case cases[] = {
      {255, 120, 7, true, "当前PM25=", kPm25Hint},  {255, 120, 8, true, "当前PM10=", kPm25Hint},
      {255, 160, 8, true, "当前PM100=", kPm100Hint}, {229, 120, 9, true, "当前？？为", kPm25Hint},
      {228, 120, 7, false, "当前？？为", kNoSupport}, {128, 120, 7, false, "当前？？为", kNoSupport},
      {0, 160, 8, false, "当前？？为", kNoSupport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.scramble));
    TFormMain& w = make();
    SMonitorDevice& md = *w.m_MonitorDevice;
    md.m_Ethernet.AddDevice(0x0100007Fu);  // a device that is never polled
    md.m_CurrentDevice = 0;
    md.GetDevice(0)->m_ScrambleState = c.scramble;
    md.m_ModelCode = c.model;
    w.m_DisplayMode = c.mode;
    w.EditOldPM25->setText("12.5");
    w.TabSheet26Show();
    EXPECT_EQ(w.ButtonScaleCalibrate->isEnabled(), c.offered);
    EXPECT_EQ(w.LabelOldPM25->text().toStdString(), c.label);
    EXPECT_EQ(w.Label13->text().toStdString(), c.hint);
    EXPECT_EQ(w.EditOldPM25->text().isEmpty(), !c.offered);
    EXPECT_EQ(w.LabelUserAdjust->text().toStdString().rfind(c.offered ? "注：" : "对不起", 0), 0u);
    form.reset();
  }
}

TEST_F(CalibrationTest, MapViewsAndHandEdits) {
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  md.m_Ethernet.AddDevice(0x0100007Fu);
  md.m_Ethernet.AddDevice(0x0200007Fu);
  md.m_MapType = 2;
  w.RefreshDeviceList();
  KVTDeviceInfo* d0 = md.GetDevice(0);
  KVTDeviceInfo* d1 = md.GetDevice(1);
  CalMap_SetDefaults(d0->GetMap(2), kCalMapFactory);
  CalMap_SetDefaults(d1->GetMap(2), kCalMapFactory);

  // Status lines: digits of the type in force, "---" for types without.
  d1->SetMapPointStatus(2, 2, 9);
  w.ShowMapValues(1);
  ASSERT_EQ(w.ListBoxReadState->count(), 2);
  EXPECT_EQ(w.ListBoxReadState->item(0)->text().toStdString(), "---");
  EXPECT_EQ(w.ListBoxReadState->item(1)->text().toStdString(), "00900");
  for (int type : {98, 0}) {
    md.m_MapType = type;
    w.ShowMapValues(-1);
    EXPECT_EQ(w.ListBoxReadState->item(1)->text().toStdString(), "---");
  }
  md.m_MapType = 2;

  // Map curves for devices that sent frames, in their series.
  d1->m_FrameSeen = 1;
  w.CheckBoxAllDevice->setChecked(true);
  w.ShowMapCurves();
  EXPECT_EQ(w.Series[51].count(), 0u);
  ASSERT_EQ(w.Series[52].count(), 5u);
  EXPECT_DOUBLE_EQ(w.Series[52].x(3), 201.0);
  EXPECT_DOUBLE_EQ(w.Series[52].y(3), 260.0);

  // Adjacent mapping: Point0 and Point4 change nothing; Point2 on every
  // device gives (1015, 1303).
  const CalMap factory = *d0->GetMap(2);
  for (int k : {0, 4}) {
    w.ListBoxPonitNo->setCurrentRow(k);
    w.Button6Click();
    EXPECT_EQ(std::memcmp(d0->GetMap(2), &factory, sizeof factory), 0) << k;
  }
  w.ListBoxPonitNo->setCurrentRow(2);
  w.Button6Click();
  for (KVTDeviceInfo* d : {d0, d1}) {
    EXPECT_EQ(d->GetMap(2)->pt[2].x, 1015);
    EXPECT_EQ(d->GetMap(2)->pt[2].y, 1303);
  }
  EXPECT_EQ(w.ListBoxMappPoint->count(), 2);
  EXPECT_EQ(w.ListBoxMappPoint->item(0)->text().toStdString(), "1" + d0->GetMapText(2, 2));

  // Y interpolation on the selected device only: (935, 1200).
  CalMap_SetDefaults(d0->GetMap(2), kCalMapFactory);
  CalMap_SetDefaults(d1->GetMap(2), kCalMapFactory);
  w.CheckBoxAllDevice->setChecked(false);
  w.ListBoxUsbDeviceName->setCurrentRow(1);
  w.ButtonYLineAddClick();
  EXPECT_EQ(d1->GetMap(2)->pt[2].x, 935);
  EXPECT_EQ(d1->GetMap(2)->pt[2].y, 1200);
  EXPECT_EQ(std::memcmp(d0->GetMap(2), &factory, sizeof factory), 0);
  EXPECT_TRUE(messages().empty());

  // Refused edits: the map stays and the operator is told which device.
  const CalMap edited = *d1->GetMap(2);
  struct Refusal {
    const char* a;
    const char* b;
    const char* y;
    void (TFormMain::*handler)();
  };
  const Refusal refusals[] = {
      {"2", "2", "120", &TFormMain::Button2Click},       // same reference point
      {"1", "7", "120", &TFormMain::Button2Click},       // point outside the map
      {"1", "3", "9000", &TFormMain::ButtonYLineAddClick},  // y beyond 16 bits
      {"1", "3", "120", &TFormMain::ButtonNY0DianClick},    // k + 2 beyond point 4 (k = 3)
  };
  w.ListBoxPonitNo->setCurrentRow(3);
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(std::string(r.a) + "," + r.b + "," + r.y);
    w.EditLineMapPointStart->setText(r.a);
    w.EditLineMapPointStop->setText(r.b);
    w.EditPM25->setText(r.y);
    rec.clear();
    (w.*r.handler)();
    EXPECT_EQ(std::memcmp(d1->GetMap(2), &edited, sizeof edited), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("【2】"), std::string::npos);
  }
  // A text that is no number changes nothing and shows the conversion text.
  w.EditLineMapPointStart->setText("x");
  rec.clear();
  w.Button2Click();
  EXPECT_EQ(messages(), std::vector<std::string>{"'x' is not a valid integer value"});
  EXPECT_EQ(std::memcmp(d1->GetMap(2), &edited, sizeof edited), 0);

  // Factory points on the current device.
  md.m_CurrentDevice = 1;
  w.PM25GE1Click();
  EXPECT_EQ(std::memcmp(d1->GetMap(2)->pt, factory.pt, sizeof factory.pt), 0);

  // Device marks.
  w.N16Click();
  EXPECT_EQ(d1->m_Done, 1);
  w.N23Click();
  EXPECT_EQ(d1->m_Done, 0);
}

TEST_F(CalibrationTest, CopyPointOneToZero) {
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  for (uint32_t ip : {0x0100007Fu, 0x0200007Fu, 0x0300007Fu}) md.m_Ethernet.AddDevice(ip);
  md.m_MapType = 2;
  w.RefreshDeviceList();
  md.GetDevice(1)->SetStandard(1);
  md.m_CurrentDevice = 2;
  auto reset = [&] {
    for (int n = 0; n < 3; ++n) CalMap_SetDefaults(md.GetDevice(n)->GetMap(2), kCalMapFactory);
  };
  CalMap factory{};
  CalMap_SetDefaults(&factory, kCalMapFactory);
  auto copied = [&](int n) {
    const CalMap* m = md.GetDevice(n)->GetMap(2);
    return m->pt[0].x == factory.pt[1].x && m->pt[0].y == factory.pt[1].y &&
           std::memcmp(&m->pt[1], &factory.pt[1], 4 * sizeof m->pt[0]) == 0;
  };
  auto unchanged = [&](int n) { return std::memcmp(md.GetDevice(n)->GetMap(2), &factory, sizeof factory) == 0; };

  struct Case {
    int point;
    bool allDevices;
    bool want[3];  // device n's point 0 became point 1
  };
  const Case cases[] = {
      {0, true, {false, false, false}}, {4, true, {false, false, false}}, {4, false, {false, false, false}},
      {2, true, {true, false, true}},   // the reference standard keeps its map
      {2, false, {false, false, true}},  // only the current device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.point) + (c.allDevices ? " all" : " current"));
    reset();
    w.CheckBoxAllDevice->setChecked(c.allDevices);
    w.ListBoxPonitNo->setCurrentRow(c.point);
    w.Button1To0Click();
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(c.want[n] ? copied(n) : unchanged(n)) << n;
  }
  // Texts of the reference-point edits are still checked, and a bad one
  // changes nothing.
  reset();
  w.EditLineMapPointStop->setText("z");
  rec.clear();
  w.Button1To0Click();
  EXPECT_EQ(messages(), std::vector<std::string>{"'z' is not a valid integer value"});
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(unchanged(n)) << n;
}

TEST_F(CalibrationTest, ChannelThresholdParameterEdits) {
  TFormMain& w = make();
  SKVTDecode& d = w.m_MonitorDevice->m_Decode;
  w.EditBottomAdd->setText("7");
  EXPECT_EQ(d.m_ChcStart, 7);
  w.EditPM25Area->setText("12");
  EXPECT_EQ(d.m_ChcWidth, 12);
  w.EditPM10Area->setText("2048");
  EXPECT_EQ(d.m_ChcRatioMax, 2048);
  w.EditTopScale->setText("0.");
  EXPECT_FLOAT_EQ(d.m_GainLow, 0.4f);
  w.EditTopScale->setText("0.5");
  EXPECT_FLOAT_EQ(d.m_GainLow, 0.5f);
  // Three characters are needed, however many bytes they take.
  rec.clear();
  w.EditTopScale->setText(QString::fromUtf8("0中"));
  EXPECT_FLOAT_EQ(d.m_GainLow, 0.5f);
  EXPECT_TRUE(rec.entries().empty());
  w.EditTopScale10->setText("1.5");
  EXPECT_FLOAT_EQ(d.m_GainHigh, 1.5f);
  w.EditPM25Area->setText("");
  EXPECT_EQ(d.m_ChcWidth, 12);
  rec.clear();
  w.EditPM25Area->setText("1x");
  EXPECT_EQ(d.m_ChcWidth, 12);
  EXPECT_TRUE(rec.contains("'1x' is not a valid integer value"));
}

}  // namespace

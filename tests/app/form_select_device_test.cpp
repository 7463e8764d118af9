/*
 * Tests the device-model selection window: its model table, how it restores and saves its choices
 * in the settings file, and how it reads and rewrites the port list file. Each fixture test writes
 * the list and settings into a sandboxed folder where ports 3, 5 and 12 exist, builds a window
 * with Make, and drives it by calling its handlers or by real mouse clicks. It then checks the
 * list file's lines or bytes, the settings keys, the device manager's fields and which window the
 * modal hook was asked to show. A few tests check the translator and the static text helpers
 * without a window.
 */
#include "app/form_select_device.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/cloud_download_fm.h"
#include "app/form_main.h"
#include "app/language_str_dravo.h"
#include "app/main_window_link.h"
#include "app/modal_hook.h"
#include "app/sconfig_fm.h"
#include "devices/monitor_device.h"
#include "platform/files.h"
#include "platform/message_recorder.h"
#include "platform/profile_file.h"
#include "support/com_port_sandbox.h"
#include "support/save_faults.h"

namespace {

// The row must exist; its text is converted to std::string so it compares directly with the UTF-8
// literals below.
std::string Text(const QListWidget* list, int row) { return list->item(row)->text().toStdString(); }

// All rows in display order, so a whole list is checked against one vector at once.
std::vector<std::string> Rows(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(Text(list, i));
  return out;
}

// The whole file as bytes rather than lines, so tests can compare line ends and a byte-order mark
// exactly.
std::string ReadAll(const std::string& path) {
  std::string s;
  platform::ReadWholeFile(path, s);
  return s;
}

class FormSelectDeviceTest : public ::testing::Test {
 protected:
  FormSelectDeviceTest() {
    // Ports 3, 5 and 12 exist on the fake machine.
    for (int port : {3, 5, 12}) sandbox_.map(port, "/dev/null");
    // The hook records the window and returns 1 without showing it, so OK's hand-over to the main
    // window is checked without blocking in a modal loop.
    app::modalHooks().showModal = [this](QWidget* w) {
      shown_.push_back(w);
      return 1;
    };
  }
  // The hook captures this, so it must be reset before the fixture is gone.
  ~FormSelectDeviceTest() override { app::ResetModalHooks(); }

  std::string ListPath() const { return sandbox_.dir().file("KVTComList.txt"); }
  std::string IniPath() const { return sandbox_.iniPath(); }
  void WriteList(const std::vector<std::string>& lines) { ASSERT_TRUE(platform::SaveTextLines(ListPath(), lines)); }
  std::vector<std::string> ReadList() const {
    std::vector<std::string> lines;
    platform::LoadTextLines(ListPath(), lines);
    return lines;
  }
  // Values are stored as decimal text, so out-of-range or negative values such as 5 or -1 reach
  // the file just as the window would read them.
  void SetIni(const std::string& section, const std::string& key, int v) {
    platform::WriteProfileString(IniPath(), section, key, std::to_string(v));
  }
  int IniInt(const std::string& section, const std::string& key) {
    // The -99 default tells a missing key apart from every value the tests write.
    return platform::ReadProfileInt(IniPath(), section, key, -99);
  }

  // A window linked to a device manager and a stand-in main window, shown
  // the way the program shows it.
  std::unique_ptr<TFormSelectDevice> Make() {
    // The version text appears in the window titles checked below, and setModelIndex records the
    // handed-over index in modelIndex_.
    SelectDeviceLink link;
    link.device = &device_;
    link.versionText = [] { return std::string("V1.85"); };
    link.setModelIndex = [this](int i) { modelIndex_ = i; };
    link.mainWindow = &mainWindow_;
    // Make does not call FormShow; each test calls FormShow or show itself.
    auto form = std::make_unique<TFormSelectDevice>(link);
    return form;
  }

  testsupport::ComPortSandbox sandbox_;
  // Captures the program's messages and opened URLs, checked with contains, entries and urls.
  platform::MessageRecorder recorder_;
  SMonitorDevice device_{UsbApi{}};
  QWidget mainWindow_;
  // Every window passed to the modal hook, in call order.
  std::vector<QWidget*> shown_;
  // Stays -1 until the link's setModelIndex runs, which happens on OK.
  int modelIndex_ = -1;
};

// A port list line: two-digit port, model code, then the name shown after the arrow in the rows.
const std::string kLine120 = "03,120,VXA120激光传感器";
const std::string kLine240 = "05,240,VXL240激光检测仪";

// With m_English 0 every word comes back unchanged; with 1 only whole listed words map, so a part
// word, the empty string and a word with a trailing space stay as they are.
TEST(SLanguageStrDravoTest, TranslatesOnlyKnownWordsWhenEnglish) {
  struct Case {
    const char* word;
    const char* english;
  } cases[] = {
      {"激光传感器", "Laser Sensor"}, {"检测仪", "Monitor"}, {"激光检测仪", "Monitor"}, {"云测仪", "Monitor"},
      {"自适应", "Auto"}, {"攀藤一代", "PT1"}, {"攀藤三代", "PT3"}, {"激光", "激光"}, {"", ""},
      {"检测仪 ", "检测仪 "},
  };
  SLanguageStrDravo lang;
  EXPECT_EQ(lang.m_English, 0);
  for (const auto& c : cases) EXPECT_EQ(lang.Translate(c.word), c.word) << c.word;
  lang.m_English = 1;
  for (const auto& c : cases) EXPECT_EQ(lang.Translate(c.word), c.english) << c.word;
}

TEST(FormSelectDeviceTextTest, PortTextAndModelNamePart) {
  // Ports are padded to two digits but never cut: 100 stays "100".
  EXPECT_EQ(TFormSelectDevice::PortText(3), "03");
  EXPECT_EQ(TFormSelectDevice::PortText(0), "00");
  EXPECT_EQ(TFormSelectDevice::PortText(12), "12");
  EXPECT_EQ(TFormSelectDevice::PortText(100), "100");
  // The part after the second comma; empty when nothing follows it or there is no second comma.
  EXPECT_EQ(TFormSelectDevice::ModelNamePart(kLine240), "VXL240激光检测仪");
  EXPECT_EQ(TFormSelectDevice::ModelNamePart("03,120,"), "");
  EXPECT_EQ(TFormSelectDevice::ModelNamePart("03"), "");
}

// Selecting a row and running the click handler sets the type string ",code,name", the title
// label, the manager's code and title and the index, and shows only that row's picture.
TEST_F(FormSelectDeviceTest, ModelTableGivesTypeStringTitleAndCode) {
  struct Row {
    const char* listText;
    const char* typeString;
    const char* title;
    int code;
  } rows[] = {
      {"VXA120激光传感器", ",120,VXA120激光传感器", "VXA120激光PM2.5传感器", 120},
      {"VXA140激光传感器", ",140,VXA140激光传感器", "VXA140激光PM2.5传感器", 140},
      {"VXA160激光传感器", ",160,VXA160激光传感器", "VXA160激光PM100传感器", 160},
      {"VXM440检测仪", ",440,VXM440检测仪", "VXM440空气质量检测仪", 440},
      {"VXL220激光检测仪", ",220,VXL220激光检测仪", "VXL220激光PM2.5检测仪", 220},
      {"VXL260激光检测仪", ",260,VXL260激光检测仪", "VXL260激光PM2.5检测仪", 260},
      {"VXL240激光检测仪", ",240,VXL240激光检测仪", "VXL240激光PM2.5检测仪", 240},
      {"VXM420云测仪", ",420,VXM420检测仪", "VXM420激光PM2.5云测仪", 420},
  };
  auto form = Make();
  ASSERT_EQ(form->ListBoxDevType->count(), 8);
  // One picture per model row, in the same order.
  ASSERT_EQ(form->m_Pictures.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(Text(form->ListBoxDevType, i), r.listText);
    form->ListBoxDevType->setCurrentRow(i);
    form->ListBoxDevTypeClick();
    // The last row's list text ends in a different word from its type string's name, so the type
    // string is not built from the list text.
    EXPECT_EQ(form->m_TypeString, r.typeString) << i;
    EXPECT_EQ(form->LabelDevTitle->text().toStdString(), r.title) << i;
    EXPECT_EQ(device_.m_ModelCode, r.code) << i;
    EXPECT_EQ(device_.m_ModelTitle, r.title) << i;
    EXPECT_EQ(form->m_DeviceTypeIndex, i);
    // Exactly picture i is visible after row i is chosen.
    for (int p = 0; p < 8; ++p) EXPECT_EQ(!form->m_Pictures[size_t(p)]->isHidden(), p == i) << i << " " << p;
  }
}

// The mode line starts out commented; in automatic mode OK rewrites it without the comment mark,
// keeps the other lines, saves the index, hands it over and shows the main window once.
TEST_F(FormSelectDeviceTest, StartsWithSavedIndexSevenAndWritesAutomaticModeLine) {
  WriteList({"//00,120,VXA120激光传感器", kLine120});
  SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", 7);
  auto form = Make();
  form->FormShow();
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvex-PM2.5系列产品调测软件-【设备型号选择】V1.85");
  EXPECT_EQ(form->ListBoxDevType->currentRow(), 7);
  EXPECT_EQ(form->ListBoxDevType->currentItem()->text().toStdString(), "VXM420云测仪");
  EXPECT_EQ(form->LabelDevTitle->text().toStdString(), "VXM420激光PM2.5云测仪");
  EXPECT_EQ(device_.m_ModelCode, 420);
  EXPECT_EQ(device_.m_ModelTitle, "VXM420激光PM2.5云测仪");
  EXPECT_EQ(form->ComModeIndex(), 0);

  form->ButtonOKClick();
  // Worked case: port "00" plus the type string ",420,VXM420检测仪" of index 7 gives the new first
  // line.
  EXPECT_EQ(ReadList(), (std::vector<std::string>{"00,420,VXM420检测仪", kLine120}));
  EXPECT_EQ(modelIndex_, 7);
  EXPECT_EQ(IniInt("DeviceTypeSelect", "m_DeviceTypeIndex"), 7);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], &mainWindow_);
  // The selection window hides itself once the main window has been shown.
  EXPECT_TRUE(form->isHidden());
}

TEST_F(FormSelectDeviceTest, SavedIndexOutsideTheTableSelectsTheFirstModel) {
  WriteList({"00,120,VXA120激光传感器"});
  // 8 is one past the last row; each of these saved values falls back to row 0, model 120.
  for (int saved : {8, 100, -1}) {
    SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", saved);
    // A fresh window each pass, so nothing carries over between values.
    auto form = Make();
    form->FormShow();
    EXPECT_EQ(form->ListBoxDevType->currentRow(), 0) << saved;
    EXPECT_EQ(device_.m_ModelCode, 120) << saved;
    EXPECT_EQ(form->m_TypeString, ",120,VXA120激光传感器") << saved;
  }
}

TEST_F(FormSelectDeviceTest, SettingsRoundTripAndHandOver) {
  WriteList({"00,120,VXA120激光传感器"});
  struct Flag {
    const char* section;
    const char* key;
    const char* box;                      // the check box's object name
    // A pointer to the manager's byte field, compared after OK with the value written.
    uint8_t SMonitorDevice::*deviceFlag;  // null: the long-report flag
    int stored;                           // in the file before start-up
  } flags[] = {
      {"CommType", "m_CheckBoxNet", "CheckBoxNet", &SMonitorDevice::m_UseEthernet, 1},
      {"CommType", "m_CheckBoxCom", "CheckBoxCom", &SMonitorDevice::m_UseSerial, 0},
      {"CommType", "m_CheckBoxCloudData", "CheckBoxCloudData", &SMonitorDevice::m_UseCloud, 5},
      {"CommType", "m_CheckBoxZigbee", "CheckBoxZigbee", &SMonitorDevice::m_UseZigbee, 0},
      {"CommType", "m_CheckBoxUsb", "CheckBoxUsb", &SMonitorDevice::m_UseUsb, -1},
      {"Main", "m_CheckBoxSetToLongReport", "CheckBoxSetToLongReport", nullptr, 0},
  };
  // Any nonzero stored value, such as 5 or -1, must show as a checked box.
  for (const auto& f : flags) SetIni(f.section, f.key, f.stored);
  SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", 3);

  auto form = Make();
  // The boxes are found by object name, so the test depends on those names rather than on member
  // fields.
  auto box = [](TFormSelectDevice& fm, const char* name) {
    QCheckBox* cb = fm.findChild<QCheckBox*>(name);
    EXPECT_NE(cb, nullptr) << name;
    return cb;
  };
  form->FormShow();
  EXPECT_TRUE(form->GroupBoxDevPort->isHidden());
  for (const auto& f : flags) EXPECT_EQ(box(*form, f.box)->isChecked(), f.stored != 0) << f.key;

  // Flip every box, then OK: the file holds 0/1 and the manager the flags.
  for (const auto& f : flags) box(*form, f.box)->setChecked(f.stored == 0);
  form->ButtonOKClick();
  for (const auto& f : flags) {
    // Worked values: stored 0 becomes 1, while stored 5 or -1 becomes 0.
    const int want = f.stored == 0 ? 1 : 0;
    EXPECT_EQ(IniInt(f.section, f.key), want) << f.key;
    if (f.deviceFlag) {
      EXPECT_EQ(device_.*f.deviceFlag, want) << f.key;
    }
  }
  // The long-report box has no field pointer in the table; its flag reaches the manager as 1.
  EXPECT_EQ(device_.m_LongReport, 1);
  EXPECT_EQ(IniInt("DeviceTypeSelect", "m_DeviceTypeIndex"), 3);

  // And back in through a new window.
  auto again = Make();
  again->FormShow();
  for (const auto& f : flags) EXPECT_EQ(box(*again, f.box)->isChecked(), f.stored == 0) << f.key;
  EXPECT_EQ(again->ListBoxDevType->currentRow(), 3);
}

// The keys keep the order the settings file has always had, whatever the
// order of the transports' kinds.
TEST_F(FormSelectDeviceTest, OkWritesTheTransportKeysInTheirUsualOrder) {
  WriteList({"00,120,VXA120激光传感器"});
  auto form = Make();
  form->FormShow();
  // Boxes are reached by transport kind, not by their place on the form.
  form->TransportBox(kTransportUsb)->setChecked(true);
  form->TransportBox(kTransportZigbee)->setChecked(false);
  form->ButtonOKClick();
  const std::string ini = ReadAll(IniPath());
  // A substring search, so other sections may sit before or after; the blank line ends the
  // section.
  EXPECT_NE(ini.find("[CommType]\nm_CheckBoxNet=0\nm_CheckBoxCom=0\nm_CheckBoxCloudData=0\n"
                     "m_CheckBoxZigbee=0\nm_CheckBoxUsb=1\n\n"),
            std::string::npos)
      << ini;
}

TEST_F(FormSelectDeviceTest, CancelLeavesBothFilesByteIdentical) {
  WriteList({"//00,120,VXA120激光传感器", "// a note", kLine120, "", kLine240});
  SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", 2);
  SetIni("CommType", "m_CheckBoxCom", 1);
  // Snapshots are taken after setup writes, so any write from the window would differ.
  const std::string list = ReadAll(ListPath());
  const std::string ini = ReadAll(IniPath());

  auto form = Make();
  form->FormShow();
  // Model, mode, an added port, a deleted row and a transport box are all changed before Cancel.
  form->ListBoxDevType->setCurrentRow(5);
  form->ListBoxDevTypeClick();
  form->SetComModeIndex(1);
  form->ListBoxCom->setCurrentRow(2);
  form->ButtonAddClick();
  form->ListBoxDeviceList->setCurrentRow(0);
  form->ButtonDeleteClick();
  form->TransportBox(kTransportUsb)->setChecked(true);
  form->ButtonCancelClick();

  EXPECT_EQ(ReadAll(ListPath()), list);
  EXPECT_EQ(ReadAll(IniPath()), ini);
  EXPECT_TRUE(shown_.empty());
}

// Every file in the program's folder with its bytes.
std::map<std::string, std::string> FolderContents(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().string()] = ReadAll(e.path().string());
  return out;
}

TEST_F(FormSelectDeviceTest, CancelWritesNothingThoughTheScanFoundANewPort) {
  // A USB adapter plugged in since the last run: the list offers it as
  // COM1, but nothing is written until OK.
  ASSERT_TRUE(sandbox_.link("usb-Acme_UART_0001-if00-port0", "/dev/zero"));
  SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", 2);
  // The snapshot precedes building the windows, so a write during construction or FormShow would
  // also show.
  const auto before = FolderContents(sandbox_.dir().path());

  // Started as the program starts: the four windows, the selection first.
  TFormMain main;
  TSConfigFm config;
  TSCloudDataDownFm cloud;
  // Linked to the real main window rather than through Make.
  auto form = std::make_unique<TFormSelectDevice>(MakeMainWindowLink(main));
  form->FormShow();
  EXPECT_EQ(Rows(form->ListBoxCom), (std::vector<std::string>{"COM01", "COM03", "COM05", "COM12"}));
  form->ButtonCancelClick();
  EXPECT_EQ(FolderContents(sandbox_.dir().path()), before);
  EXPECT_TRUE(shown_.empty());

  // OK keeps the number the list showed.
  auto again = Make();
  again->FormShow();
  // Manual mode, row 0 is COM01, added with index 2's model 160; OK then appends "01,160,..." and
  // saves the device path under COM1.
  again->SetComModeIndex(1);
  again->ListBoxCom->setCurrentRow(0);
  again->ButtonAddClick();
  again->ButtonOKClick();
  EXPECT_EQ(ReadList().back(), "01,160,VXA160激光传感器");
  // The settings key is "COM1" though the row reads "COM01": the key carries the number unpadded.
  EXPECT_EQ(platform::ReadProfileString(IniPath(), "ComPorts", "COM1"),
            sandbox_.dir().file("dev/serial/by-id/usb-Acme_UART_0001-if00-port0"));
}

// A disk that fills up as OK writes the new port's number: the operator
// is told, and the settings file keeps what it held.
TEST_F(FormSelectDeviceTest, PortNumberThatCannotBeWrittenIsReported) {
  ASSERT_TRUE(sandbox_.link("usb-Acme_UART_0001-if00-port0", "/dev/zero"));
  SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", 2);
  auto form = Make();
  form->FormShow();
  // Writing now means OK only adds the new port's entry.
  form->SaveSettings();  // the keys OK writes exist already, at their size
  const std::string ini = ReadAll(IniPath());
  form->SetComModeIndex(1);
  form->ListBoxCom->setCurrentRow(0);
  form->ButtonAddClick();
  // Cleared so only the OK run's messages are checked.
  recorder_.clear();
  // The file may grow by just 8 bytes, fewer than a COM1 entry with the sandbox's by-id path
  // needs, so the write fails.
  testsupport::WithFileSizeLimit(ini.size() + 8, [&] { form->ButtonOKClick(); });
  EXPECT_TRUE(recorder_.contains("设置文件无法保存：" + IniPath()));
  // The failed write must leave the earlier file whole, not shortened.
  EXPECT_EQ(ReadAll(IniPath()), ini);
}

// Manual mode: OK writes the mode line with the comment mark and index 6's model 240, keeping
// comment and empty lines.
TEST_F(FormSelectDeviceTest, ManualModeWritesCommentedModeLineAndKeepsOtherLines) {
  const std::vector<std::string> lines = {"00,140,VXA140激光传感器", "// note", kLine120, "", kLine240};
  WriteList(lines);
  SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", 6);
  auto form = Make();
  form->FormShow();
  form->SetComModeIndex(1);
  EXPECT_TRUE(form->ButtonAdd->isEnabled());
  EXPECT_TRUE(form->ListBoxCom->isEnabled());
  // Only data lines become rows; the mode line, the note and the empty line do not.
  EXPECT_EQ(Rows(form->ListBoxDeviceList),
            (std::vector<std::string>{"COM03->VXA120激光传感器", "COM05->VXL240激光检测仪"}));
  EXPECT_EQ(form->ListBoxDeviceList->currentRow(), 0);
  form->ButtonOKClick();
  std::vector<std::string> want = lines;
  want[0] = "//00,240,VXL240激光检测仪";
  EXPECT_EQ(ReadList(), want);
}

// Port lists saved by other editors end their lines in CR LF or a lone CR
// (old Mac editors): the manual rows are read from them line by line, and
// OK rewrites only the mode line, every line keeping its own end; an added
// port's line ends as the file's lines do.
TEST_F(FormSelectDeviceTest, ManualPortsOfAnyLineEndsAreListedAndKeptByOk) {
  const std::string mode = "//00,120,VXA120激光传感器", note = "// note", added = "12,160,VXA160激光传感器";
  const std::string newMode = "//00,160,VXA160激光传感器";
  const std::string bom = "\xEF\xBB\xBF";
  // In the mixed case the unterminated last line and the added one both end in CR LF.
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"lone CR", mode + "\r" + kLine120 + "\r" + note + "\r" + kLine240 + "\r",
       newMode + "\r" + kLine120 + "\r" + note + "\r" + kLine240 + "\r" + added + "\r"},
      {"CR LF", mode + "\r\n" + kLine120 + "\r\n" + note + "\r\n" + kLine240 + "\r\n",
       newMode + "\r\n" + kLine120 + "\r\n" + note + "\r\n" + kLine240 + "\r\n" + added + "\r\n"},
      {"LF", mode + "\n" + kLine120 + "\n" + note + "\n" + kLine240 + "\n",
       newMode + "\n" + kLine120 + "\n" + note + "\n" + kLine240 + "\n" + added + "\n"},
      {"mixed, the last line without an end", mode + "\r" + kLine120 + "\r\n" + note + "\n" + kLine240,
       newMode + "\r" + kLine120 + "\r\n" + note + "\n" + kLine240 + "\r\n" + added + "\r\n"},
      {"lone CR after a UTF-8 mark", bom + mode + "\r" + kLine120 + "\r" + note + "\r" + kLine240 + "\r",
       bom + newMode + "\r" + kLine120 + "\r" + note + "\r" + kLine240 + "\r" + added + "\r"},
  };
  SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Exact bytes are written, so the line ends are as the case gives them.
    ASSERT_TRUE(platform::WriteFileAtomic(ListPath(), c.before));
    recorder_.clear();
    auto form = Make();
    form->FormShow();
    form->SetComModeIndex(1);
    EXPECT_EQ(Rows(form->ListBoxDeviceList),
              (std::vector<std::string>{"COM03->VXA120激光传感器", "COM05->VXL240激光检测仪"}));
    form->ListBoxCom->setCurrentRow(2);  // COM12
    form->ButtonAddClick();
    form->ButtonOKClick();
    EXPECT_EQ(ReadAll(ListPath()), c.after);
    // Neither the byte-order mark nor CR ends make the parser report an error.
    EXPECT_TRUE(recorder_.entries().empty());
  }
}

// Deleting a row takes its line and that line's end; the others keep theirs.
TEST_F(FormSelectDeviceTest, DeletingARowKeepsTheOtherLinesEnds) {
  const std::string mode = "//00,120,VXA120激光传感器";
  // Mixed ends: lone CR, CR LF, lone CR.
  ASSERT_TRUE(platform::WriteFileAtomic(ListPath(), mode + "\r" + kLine120 + "\r\n" + kLine240 + "\r"));
  auto form = Make();
  form->FormShow();
  form->SetComModeIndex(1);
  form->ListBoxDeviceList->setCurrentRow(0);  // COM03
  form->ButtonDeleteClick();
  form->ButtonOKClick();
  // The CR LF after the deleted line goes with it; the mode line's CR and the last line's CR stay.
  EXPECT_EQ(ReadAll(ListPath()), mode + "\r" + kLine240 + "\r");
}

// The relay's line carries a four-digit model: its row still names the
// type after the model, as every other row does.
TEST_F(FormSelectDeviceTest, ManualRowsNameTheTypeAfterAModelOfAnyLength) {
  // The model field has four digits; the row still shows the text after the second comma.
  WriteList({"//00,240,VXL240激光检测仪", kLine240, "07,2198,继电器"});
  auto form = Make();
  form->FormShow();
  form->SetComModeIndex(1);
  EXPECT_EQ(Rows(form->ListBoxDeviceList), (std::vector<std::string>{"COM05->VXL240激光检测仪", "COM07->继电器"}));
}

// The port that opens the fan/purifier relay (the settings' fan port, or a
// line with the relay's model) is listed as the relay, in both port modes
// and when it is added; the port the scan leaves alone is not listed for
// the model in automatic mode.
TEST_F(FormSelectDeviceTest, ThePortThatOpensTheRelayIsListedAsTheRelay) {
  const std::string relay = "风扇/净化器继电器";
  // A real click at the row's centre, so the list's own signals run the handler.
  auto clickRow = [](QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  };
  // Port 5 opens the relay; port 12 is left alone by the scan.
  SetIni("ComPorts", "FanPort", 5);
  SetIni("ComPorts", "ExcludedPort", 12);
  WriteList({"//00,120,VXA120激光传感器", kLine240, "07,2198,", "07,2198,继电器", kLine120});
  auto form = Make();
  // show rather than FormShow: the show event runs the start-up.
  form->show();
  // Automatic mode: COM12 is not listed, and COM05 shows as the relay though its line names
  // another model.
  EXPECT_EQ(Rows(form->ListBoxDeviceList), (std::vector<std::string>{"COM03->VXA120激光传感器", "COM05->" + relay}));

  // The radio buttons have no member of their own, so the manual one is found by its text.
  QRadioButton* manual = nullptr;
  for (QRadioButton* b : form->RadioGroupComMode->findChildren<QRadioButton*>())
    if (b->text() == QString::fromUtf8("手动配置串口")) manual = b;
  ASSERT_NE(manual, nullptr);
  // x 6 lands on the radio's indicator rather than its label.
  QTest::mouseClick(manual, Qt::LeftButton, {}, QPoint(6, manual->height() / 2));  // on its circle
  // A relay-model line with no name shows as the relay; one with a name keeps its name; port 5's
  // line shows as the relay.
  EXPECT_EQ(Rows(form->ListBoxDeviceList),
            (std::vector<std::string>{"COM05->" + relay, "COM07->" + relay, "COM07->继电器", "COM03->VXA120激光传感器"}));

  clickRow(form->ListBoxCom, 1);  // COM05
  QTest::mouseClick(form->ButtonAdd, Qt::LeftButton);
  clickRow(form->ListBoxCom, 0);  // COM03
  QTest::mouseClick(form->ButtonAdd, Qt::LeftButton);
  const std::vector<std::string> rows = Rows(form->ListBoxDeviceList);
  ASSERT_EQ(rows.size(), 6u);
  // Adding port 5 gives a relay row; port 3 gets the current model.
  EXPECT_EQ(rows[4], "COM05->" + relay);
  EXPECT_EQ(rows[5], "COM03->VXA120激光传感器");
  // Hidden so no shown window is left after the test.
  form->hide();
}

// Automatic mode lists every scanned port with the current model, and disables adding, deleting
// and the device list.
TEST_F(FormSelectDeviceTest, AutomaticModeListsEveryPortForTheModel) {
  WriteList({"00,120,VXA120激光传感器", kLine240});
  auto form = Make();
  form->FormShow();
  EXPECT_EQ(Rows(form->ListBoxCom), (std::vector<std::string>{"COM03", "COM05", "COM12"}));
  EXPECT_EQ(form->ListBoxCom->currentRow(), 0);
  EXPECT_FALSE(form->ButtonAdd->isEnabled());
  EXPECT_FALSE(form->ButtonDelete->isEnabled());
  EXPECT_FALSE(form->ListBoxDeviceList->isEnabled());
  EXPECT_EQ(Rows(form->ListBoxDeviceList), (std::vector<std::string>{"COM03->VXA120激光传感器", "COM05->VXA120激光传感器",
                                                                      "COM12->VXA120激光传感器"}));
  // Back from manual to automatic rebuilds the same rows.
  form->SetComModeIndex(1);
  form->SetComModeIndex(0);
  // Three rows, not six: switching back rebuilds the rows instead of appending.
  EXPECT_EQ(form->ListBoxDeviceList->count(), 3);
}

// A list of only comments gives no rows and no message; a bad port or model number is reported,
// the rows before it stay, and later lines are not listed.
TEST_F(FormSelectDeviceTest, ManualListOfCommentsOnlyIsEmptyAndBadNumbersStopTheList) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> rows;
    const char* message;  // "" when none
  } cases[] = {
      {{"//00,120,VXA120激光传感器"}, {}, ""},
      {{"//00,120,VXA120激光传感器", "// only notes", "//07,240,VXL240激光检测仪"}, {}, ""},
      {{"//00", kLine120, "03,", kLine240}, {"COM03->VXA120激光传感器"}, "'' is not a valid integer value"},
      {{"//00", "x3,120,VXA120激光传感器", kLine240}, {}, "'x3' is not a valid integer value"},
      {{"//00", kLine240, "07,2a0,VXL240"}, {"COM05->VXL240激光检测仪"}, "'2a0' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    WriteList(c.lines);
    recorder_.clear();
    auto form = Make();
    form->FormShow();
    form->SetComModeIndex(1);
    EXPECT_EQ(Rows(form->ListBoxDeviceList), c.rows) << c.lines.size();
    // An empty message means no entry may be recorded.
    if (*c.message) {
      EXPECT_TRUE(recorder_.contains(c.message)) << c.message;
      EXPECT_EQ(form->ListBoxDeviceList->currentRow(), -1) << c.message;  // the error ended it
    } else {
      EXPECT_TRUE(recorder_.entries().empty());
    }
  }
}

// Rows map to their own lines even when comment and empty lines lie between them.
TEST_F(FormSelectDeviceTest, DeletingARowDeletesTheLineItCameFrom) {
  // Comment and empty lines make the row and line numbers differ.
  WriteList({"//00,120,VXA120激光传感器", "// note", kLine120, "", kLine240, "12,160,VXA160激光传感器"});
  auto form = Make();
  form->FormShow();
  form->SetComModeIndex(1);
  ASSERT_EQ(form->ListBoxDeviceList->count(), 3);

  form->ListBoxDeviceList->setCurrentRow(1);  // COM05
  form->ButtonDeleteClick();
  EXPECT_EQ(Rows(form->ListBoxDeviceList),
            (std::vector<std::string>{"COM03->VXA120激光传感器", "COM12->VXA160激光传感器"}));
  // The row that moved into the deleted place is selected.
  EXPECT_EQ(form->ListBoxDeviceList->currentRow(), 1);

  // The last row: the new last row is selected.
  form->ButtonDeleteClick();
  EXPECT_EQ(Rows(form->ListBoxDeviceList), (std::vector<std::string>{"COM03->VXA120激光传感器"}));
  EXPECT_EQ(form->ListBoxDeviceList->currentRow(), 0);

  // Nothing selected: nothing happens.
  form->ListBoxDeviceList->setCurrentRow(-1);
  form->ButtonDeleteClick();
  EXPECT_EQ(form->ListBoxDeviceList->count(), 1);

  form->ButtonOKClick();
  // Both deleted data lines are gone, while the note and the empty line are kept.
  EXPECT_EQ(ReadList(), (std::vector<std::string>{"//00,120,VXA120激光传感器", "// note", kLine120, ""}));
}

// Added rows use the current model, index 1's 140, and deleting an added row drops its pending
// line before OK.
TEST_F(FormSelectDeviceTest, AddingAPortAppendsItsLineAndDeletingItRemovesIt) {
  WriteList({"//00,120,VXA120激光传感器", kLine240, "// tail note"});
  SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", 1);
  auto form = Make();
  form->FormShow();
  form->SetComModeIndex(1);

  // No port selected: nothing is added.
  form->ListBoxCom->setCurrentRow(-1);
  form->ButtonAddClick();
  EXPECT_EQ(form->ListBoxDeviceList->count(), 1);

  form->ListBoxCom->setCurrentRow(2);  // COM12
  form->ButtonAddClick();
  form->ListBoxCom->setCurrentRow(0);  // COM03
  form->ButtonAddClick();
  EXPECT_EQ(Rows(form->ListBoxDeviceList), (std::vector<std::string>{"COM05->VXL240激光检测仪", "COM12->VXA140激光传感器",
                                                                      "COM03->VXA140激光传感器"}));
  // The newest added row is selected.
  EXPECT_EQ(form->ListBoxDeviceList->currentRow(), 2);

  form->ListBoxDeviceList->setCurrentRow(1);  // the added COM12
  form->ButtonDeleteClick();
  form->ButtonOKClick();
  EXPECT_EQ(ReadList(), (std::vector<std::string>{"//00,140,VXA140激光传感器", kLine240, "// tail note",
                                                   "03,140,VXA140激光传感器"}));
  EXPECT_TRUE(recorder_.entries().empty());
}

TEST_F(FormSelectDeviceTest, PortNumberOfThreeDigitsIsRefused) {
  WriteList({"//00,120,VXA120激光传感器"});
  auto form = Make();
  form->FormShow();
  form->SetComModeIndex(1);
  // Added by hand because the sandbox's ports all have at most two digits.
  form->ListBoxCom->addItem("COM100");
  form->ListBoxCom->setCurrentRow(form->ListBoxCom->count() - 1);
  form->ButtonAddClick();
  // The row is listed but no line is kept for it, so deleting it changes nothing on disk.
  EXPECT_TRUE(recorder_.contains("Com string error！"));
  // The row shows, but it stands for no line: deleting it leaves the file.
  ASSERT_EQ(form->ListBoxDeviceList->count(), 1);
  form->ListBoxDeviceList->setCurrentRow(0);
  form->ButtonDeleteClick();
  form->ButtonOKClick();
  EXPECT_EQ(ReadList(), (std::vector<std::string>{"//00,120,VXA120激光传感器"}));
}

// With no file there are no rows; OK creates it with a manual mode line for index 0 and the added
// COM05 line.
TEST_F(FormSelectDeviceTest, MissingListFileStartsEmptyAndOkCreatesIt) {
  ASSERT_FALSE(platform::FileExists(ListPath()));
  auto form = Make();
  form->FormShow();
  form->SetComModeIndex(1);
  EXPECT_EQ(form->ListBoxDeviceList->count(), 0);
  form->ListBoxCom->setCurrentRow(1);
  form->ButtonAddClick();
  form->ButtonOKClick();
  EXPECT_EQ(ReadList(), (std::vector<std::string>{"//00,120,VXA120激光传感器", "05,120,VXA120激光传感器"}));
  EXPECT_TRUE(recorder_.entries().empty());

  // Cancel with no file leaves none.
  std::remove(ListPath().c_str());
  auto other = Make();
  other->FormShow();
  other->ButtonCancelClick();
  EXPECT_FALSE(platform::FileExists(ListPath()));
}

TEST_F(FormSelectDeviceTest, LinkLabelOpensTheWebPage) {
  auto form = Make();
  // Exactly one URL is opened, the window's page constant.
  form->Label3Click();
  ASSERT_EQ(recorder_.urls.size(), 1u);
  EXPECT_EQ(recorder_.urls[0], TFormSelectDevice::kWebPage);
}

TEST_F(FormSelectDeviceTest, ShownWindowIsDrawn) {
  WriteList({"00,120,VXA120激光传感器"});
  auto form = Make();
  // The show event runs FormShow, so the three ports are already scanned.
  form->show();  // FormShow runs from the show event
  EXPECT_EQ(form->ListBoxCom->count(), 3);
  const QImage image = form->grab().toImage();
  ASSERT_FALSE(image.isNull());
  // Every second pixel in each direction is sampled; more than 100 dark samples mean text and
  // frames were drawn.
  int dark = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (qGray(image.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 100);  // text and frames, not a blank window
  // The image is saved only when the variable names a folder.
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    image.save(QString::fromStdString(std::string(dir) + "/form_select_device.png"));
  form->hide();
}

// OK hands the choice to the real main window and shows it; closing the
// main window returns to the selection window, which closes.
TEST_F(FormSelectDeviceTest, OkShowsTheMainWindowWithTheChosenModel) {
  WriteList({"00,120,VXA120激光传感器"});
  SetIni("DeviceTypeSelect", "m_DeviceTypeIndex", 4);
  TFormMain main;
  // Built with an empty link; SetLink must come before show, which uses the link.
  auto form = std::make_unique<TFormSelectDevice>(SelectDeviceLink{});
  form->SetLink(MakeMainWindowLink(main));
  form->show();
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvex-PM2.5系列产品调测软件-【设备型号选择】V1.85");
  // Index 4 is the VXL220 row, so the main window's manager holds code 220 after start-up.
  EXPECT_EQ(main.m_MonitorDevice->m_ModelCode, 220);

  std::string caption;
  QImage image;
  // Replaces the fixture's hook: shows the window, records its caption and image, then closes it
  // and returns 0.
  app::modalHooks().showModal = [&](QWidget* w) {
    shown_.push_back(w);
    w->show();
    caption = w->windowTitle().toStdString();
    image = w->grab().toImage();
    w->close();
    return 0;
  };
  form->ButtonOKClick();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], &main);
  // The caption holds the chosen model's title and the version text.
  EXPECT_NE(caption.find("【VXL220激光PM2.5检测仪】_V1.85"), std::string::npos) << caption;
  EXPECT_EQ(main.m_ModelIndex, 4);
  EXPECT_EQ(main.m_MonitorDevice->m_ModelTitle, "VXL220激光PM2.5检测仪");
  // After the modal call returns, neither window is left visible.
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(main.isVisible());
  ASSERT_FALSE(image.isNull());
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    image.save(QString::fromStdString(std::string(dir) + "/form_main_after_ok.png"));
}

}  // namespace

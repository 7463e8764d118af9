// The settings file as the windows use it: each load reads it once and each
// save replaces it once, however many keys they hold; a file is read
// whatever its encoding, and one holding NUL bytes is left as it is.
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include "app/axis_bd_set.h"
#include "app/form_select_device.h"
#include "app/main_window_link.h"
#include "app/modal_hook.h"
#include "form_main_fixture.h"
#include "support/file_events.h"

using testsupport::FormMainTest;

namespace {

class SettingsFileTest : public FormMainTest {
 protected:
  SettingsFileTest() {
    app::modalHooks().showModal = [](QWidget*) { return 1; };
  }
  ~SettingsFileTest() override { app::ResetModalHooks(); }

  std::string IniPath() const { return platform::ProgramPath(kSettingsFileName); }
  std::string Bytes() const {
    std::string s;
    platform::ReadWholeFile(IniPath(), s);
    return s;
  }
};

TEST_F(SettingsFileTest, EachLoadReadsTheFileOnceAndEachSaveReplacesItOnce) {
  // Somewhat big, as a file grows with years of port numbers and notes.
  std::string notes = "[Form]\nmFormWidth=1000\n";
  for (int i = 0; i < 2000; ++i) notes += "; note " + std::to_string(i) + "\n";
  ASSERT_TRUE(platform::WriteFileAtomic(IniPath(), notes));
  writeComList({"00,120,VXA120激光传感器"});
  TFormMain& w = make();
  TFormSelectDevice select(MakeMainWindowLink(w));
  struct Case {
    const char* what;
    std::function<void()> run;
    int opens, replaces;
  } cases[] = {
      {"selection window: load", [&] { select.LoadSettings(); }, 1, 0},
      // Its own keys, then the port numbers: one read each.
      {"selection window: shown", [&] { select.FormShow(); }, 2, 0},
      {"selection window: save", [&] { select.SaveSettings(); }, 1, 1},
      {"main window: load", [&] { w.LoadSettings(); }, 1, 0},
      {"main window: save", [&] { w.SaveSettings(); }, 1, 1},
      {"axis settings: load", [&] { w.m_AxisBDSet->Load(); }, 1, 0},
      {"axis settings: save", [&] { w.m_AxisBDSet->Save(); }, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::FileEvents file(platform::ProgramDir(), kSettingsFileName);
    c.run();
    EXPECT_EQ(file.opens(), c.opens);
    EXPECT_EQ(file.replaces(), c.replaces);
  }
  EXPECT_EQ(readIni("Form", "mFormWidth"), w.width());
  EXPECT_EQ(readIni("DeviceTypeSelect", "m_DeviceTypeIndex"), select.m_DeviceTypeIndex);
  EXPECT_TRUE(rec.entries().empty());
}

// NUL bytes (a settings file overwritten by some other file): start-up goes
// on with every key missing, the operator is told so once while the windows
// load, and the saves of both windows leave every byte without telling again,
// also when "确定" has a newly found serial port's number to keep.
TEST_F(SettingsFileTest, FileWithNulBytesIsToldOnceAtStartAndSurvivesTheSaves) {
  const std::string bytes = std::string("[Set]\nm_DataNoOld=500\n\0\x89PNG\r\n\x1a\n\xff\xfe", 34);
  ASSERT_TRUE(platform::WriteFileAtomic(IniPath(), bytes));
  writeComList({"00,120,VXA120激光传感器"});
  ASSERT_TRUE(sandbox.link("usb-Acme_UART_0001-if00-port0", "/dev/zero"));
  TFormMain& w = make();
  EXPECT_EQ(w.m_MonitorDevice->m_Decode.m_DataNo, 100u);  // m_DataNoOld read as missing
  TFormSelectDevice select(MakeMainWindowLink(w));
  select.show();
  const std::string told =
      "设置文件 " + IniPath() + " 不是文本文件（含 NUL 字节）：其中的设置未读取，程序也不会改写此文件。";
  ASSERT_EQ(rec.entries().size(), 1u);  // before any save
  EXPECT_EQ(rec.entries()[0].text, told);
  EXPECT_EQ(select.ListBoxCom->count(), 1);  // the port found, to be numbered at OK
  QTest::mouseClick(select.ButtonOK, Qt::LeftButton);
  w.FormClose();
  EXPECT_EQ(Bytes(), bytes);
  EXPECT_EQ(rec.texts(), std::vector<std::string>{told});
}

// Files as other editors leave them: a Chinese Windows editor (a GBK
// comment, CR LF) and an old Mac editor (every line ended by a lone CR).
// The windows come up with the saved model, serial ports and sequence
// counter, and the saves at OK and at close change only the lines of their
// keys: the comment and the other lines stay, each line keeping its end.
TEST_F(SettingsFileTest, FilesOfOtherEditorsStartWithTheirSettingsAndKeepTheirBytes) {
  const struct {
    const char* what;
    std::string end;
  } cases[] = {{"GBK comment, CR LF", "\r\n"}, {"lone CR", "\r"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lines = [&](std::initializer_list<const char*> l) {
      std::string s;
      for (const char* line : l) s += line + c.end;
      return s;
    };
    // "; 标定工位设置" in GBK.
    const std::string head = lines({"; \xB1\xEA\xB6\xA8\xB9\xA4\xCE\xBB\xC9\xE8\xD6\xC3", "[Notes]", "who=Li",
                                    "[DeviceTypeSelect]", "m_DeviceTypeIndex=7", "[CommType]"});
    ASSERT_TRUE(platform::WriteFileAtomic(
        IniPath(), head + lines({"m_CheckBoxNet=0", "m_CheckBoxCom=1", "m_CheckBoxCloudData=0", "m_CheckBoxZigbee=0",
                                 "m_CheckBoxUsb=0", "[Set]", "m_DataNoOld=41"})));
    writeComList({"00,120,VXA120激光传感器"});
    TFormMain& w = make();
    EXPECT_EQ(w.m_MonitorDevice->m_Decode.m_DataNo, 141u);
    TFormSelectDevice select(MakeMainWindowLink(w));
    select.FormShow();
    EXPECT_EQ(select.ListBoxDevType->currentRow(), 7);
    EXPECT_EQ(w.m_MonitorDevice->m_ModelCode, 420);
    select.ButtonOKClick();
    EXPECT_EQ(w.m_MonitorDevice->m_ModelCode, 420);
    EXPECT_EQ(w.m_MonitorDevice->m_UseSerial, 1);
    EXPECT_EQ(w.m_MonitorDevice->m_UseEthernet, 0);
    w.m_MonitorDevice->m_Decode.m_DataNo = 777;
    w.FormClose();
    const std::string after = Bytes();
    EXPECT_EQ(after.rfind(head, 0), 0u) << after;
    EXPECT_NE(after.find(lines({"[Set]", "m_DataNoOld=777"})), std::string::npos) << after;
    // No other line end crept in.
    std::string bare = after;
    for (size_t at; (at = bare.find(c.end)) != std::string::npos;) bare.erase(at, c.end.size());
    EXPECT_EQ(bare.find_first_of("\r\n"), std::string::npos) << after;
    EXPECT_EQ(readIni("DeviceTypeSelect", "m_DeviceTypeIndex"), 7);
    EXPECT_EQ(readIni("CommType", "m_CheckBoxCom"), 1);
    EXPECT_EQ(readIni("Form", "mFormWidth"), w.width());
    EXPECT_TRUE(rec.entries().empty());
  }
}

}  // namespace

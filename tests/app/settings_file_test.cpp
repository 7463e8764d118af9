// The settings file as the windows use it: each load reads it once and each
// save replaces it once, however many keys they hold; a file is read
// whatever its encoding, and one holding NUL bytes is left as it is.
#include <QListWidget>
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
// load, and the saves of both windows leave every byte without telling again.
TEST_F(SettingsFileTest, FileWithNulBytesIsToldOnceAtStartAndSurvivesTheSaves) {
  const std::string bytes = std::string("[Set]\nm_DataNoOld=500\n\0\x89PNG\r\n\x1a\n\xff\xfe", 34);
  ASSERT_TRUE(platform::WriteFileAtomic(IniPath(), bytes));
  writeComList({"00,120,VXA120激光传感器"});
  TFormMain& w = make();
  EXPECT_EQ(w.m_MonitorDevice->m_Decode.m_DataNo, 100u);  // m_DataNoOld read as missing
  TFormSelectDevice select(MakeMainWindowLink(w));
  select.FormShow();
  const std::string told =
      "设置文件 " + IniPath() + " 不是文本文件（含 NUL 字节）：其中的设置未读取，程序也不会改写此文件。";
  ASSERT_EQ(rec.entries().size(), 1u);  // before any save
  EXPECT_EQ(rec.entries()[0].text, told);
  select.ButtonOKClick();
  w.FormClose();
  EXPECT_EQ(Bytes(), bytes);
  EXPECT_EQ(rec.entries().size(), 1u);
}

// The file as a Chinese Windows editor leaves it: a GBK comment line above
// the saved model and transports. The windows come up with that model and
// the serial ports on, and the saves at OK and at close keep the comment.
TEST_F(SettingsFileTest, AFileWithAGbkCommentStartsWithItsSavedModelAndSerialOn) {
  // "; 标定工位设置" in GBK.
  const std::string comment = "; \xB1\xEA\xB6\xA8\xB9\xA4\xCE\xBB\xC9\xE8\xD6\xC3\r\n";
  ASSERT_TRUE(platform::WriteFileAtomic(
      IniPath(), comment + "[DeviceTypeSelect]\r\nm_DeviceTypeIndex=7\r\n[CommType]\r\nm_CheckBoxNet=0\r\n"
                           "m_CheckBoxCom=1\r\nm_CheckBoxCloudData=0\r\nm_CheckBoxZigbee=0\r\nm_CheckBoxUsb=0\r\n"
                           "[Set]\r\nm_DataNoOld=41\r\n"));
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
  w.FormClose();
  EXPECT_EQ(Bytes().rfind(comment, 0), 0u);
  EXPECT_EQ(readIni("DeviceTypeSelect", "m_DeviceTypeIndex"), 7);
  EXPECT_EQ(readIni("CommType", "m_CheckBoxCom"), 1);
  EXPECT_TRUE(rec.entries().empty());
}

}  // namespace

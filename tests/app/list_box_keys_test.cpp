// Every list box of the windows as an operator uses it from the keyboard:
// moving the selection with the arrow keys runs the list's handler just as
// a mouse click does, so what the window does next follows the row shown.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "app/cloud_download_fm.h"
#include "app/form_select_device.h"
#include "app/main_window_link.h"
#include "app/modal_hook.h"
#include "form_main_fixture.h"
#include "model/ini_file.h"

using app::Utf8;
using testsupport::FormMainTest;

namespace {

class ListBoxKeysTest : public FormMainTest {
 public:
  // The cases of the table reach the fixture through a reference.
  using FormMainTest::form;
  using FormMainTest::make;

  void TearDown() override {
    app::ResetModalHooks();
    select.reset();
    cloud.reset();
    FormMainTest::TearDown();
  }

  // The main window shown with `n` recorded devices in its list (their
  // PM2.5 is 10 (k + 1) + i / 4 ug/m3 at record i).
  TFormMain& mainWithDevices(int n) {
    TFormMain& w = make();
    w.show();
    for (int k = 0; k < n; ++k) {
      w.m_MonitorDevice->m_AirFile.AddComputedDevice(k);
      for (int i = 0; i < 40; ++i) {
        SAirData a{};
        a.m_PM25 = static_cast<uint16_t>(100 * (k + 1) + 10 * (i / 4) + (k == 1 ? i % 3 : 0));
        SRecordData_AppendRecord(w.LiveStore(k), a);
      }
    }
    w.RefreshDeviceList();
    w.UpdateMinDataCount();
    return w;
  }

  // Makes `page` the current page, so the lists on it are on screen.
  static void showPage(TFormMain& w, QWidget* page) {
    app::SetTabVisible(page, true);
    w.PanelRight->setCurrentWidget(page);
  }

  std::unique_ptr<TFormSelectDevice> select;
  std::unique_ptr<TSCloudDataDownFm> cloud;
};

struct ListCase {
  const char* list;
  int downs;  // Down key presses
  // Prepares the window; gives the list box the keys go to.
  std::function<QListWidget*(ListBoxKeysTest&)> prepare;
  // What the handler changed, as text.
  std::function<std::string(ListBoxKeysTest&)> effect;
  const char* expected;
};

TEST_F(ListBoxKeysTest, ArrowKeysRunEveryListBoxHandler) {
  const std::vector<ListCase> cases = {
      {"ListBoxDevType", 2,
       [](ListBoxKeysTest& t) {
         TFormMain& w = t.make();
         app::modalHooks().showModal = [](QWidget*) { return 1; };
         t.select = std::make_unique<TFormSelectDevice>(MakeMainWindowLink(w));
         t.select->show();  // the saved model is row 0
         return t.select->ListBoxDevType;
       },
       [](ListBoxKeysTest& t) {
         t.select->ButtonOKClick();
         std::vector<std::string> lines;
         platform::LoadTextLines(platform::ProgramPath("KVTComList.txt"), lines);
         return std::to_string(t.form->m_MonitorDevice->m_ModelCode) + " " + std::to_string(t.form->m_ModelIndex) +
                " " + Utf8(t.select->LabelDevTitle->text()) + " " + lines.at(0);
       },
       "160 2 VXA160激光PM100传感器 00,160,VXA160激光传感器"},
      {"ListBoxUsbDeviceName", 2,
       [](ListBoxKeysTest& t) {
         TFormMain& w = t.mainWithDevices(3);
         w.ListBoxUsbDeviceName->setCurrentRow(0);
         return w.ListBoxUsbDeviceName;
       },
       [](ListBoxKeysTest& t) {
         return std::to_string(t.form->m_MonitorDevice->m_CurrentDevice) + " " +
                Utf8(t.form->EditDevName->text());
       },
       "2 AirFile2"},
      {"ListBoxReadState", 1,
       [](ListBoxKeysTest& t) {
         TFormMain& w = t.mainWithDevices(3);
         w.ListBoxReadState->setVisible(true);
         w.ShowMapValues(-1);
         w.ListBoxUsbDeviceName->setCurrentRow(0);
         w.ListBoxReadState->setCurrentRow(0);
         return w.ListBoxReadState;
       },
       [](ListBoxKeysTest& t) {
         return std::to_string(t.form->ListBoxUsbDeviceName->currentRow()) + " " +
                std::to_string(t.form->m_MonitorDevice->m_CurrentDevice);
       },
       "1 1"},
      {"ListBoxPonitNo", 3,
       [](ListBoxKeysTest& t) {
         TFormMain& w = t.mainWithDevices(2);
         showPage(w, w.TabSheet3);
         w.m_PointStart = {10, 11, 12, 13, 14};
         w.m_PointEnd = {20, 21, 22, 23, 24};
         return w.ListBoxPonitNo;  // row 0 since construction
       },
       [](ListBoxKeysTest& t) {
         return Utf8(t.form->EditDevicesStartIndex->text()) + "-" + Utf8(t.form->EditDevicesEndIndex->text());
       },
       "13-23"},
      {"ListBoxChannelName", 1,
       [](ListBoxKeysTest& t) {
         TFormMain& w = t.mainWithDevices(1);
         w.ListBoxChannelName->setVisible(true);
         w.ListBoxChannelName->setCurrentRow(0);
         w.ShowCurves(w.m_DisplayMode);
         // A record stored after the curves were drawn: a redrawn curve runs
         // one record further (the newest is drawn once it has a successor).
         SAirData a{};
         a.m_PM25 = 990;
         SRecordData_AppendRecord(w.LiveStore(0), a);
         return w.ListBoxChannelName;
       },
       [](ListBoxKeysTest& t) {
         const auto& s = t.form->Series[1];
         return std::to_string(s.count()) + " " + std::to_string(int(s.count() == 0 ? 0 : s.y(s.count() - 1)));
       },
       "40 19"},
      {"ListBoxDotLineX", 1,
       [](ListBoxKeysTest& t) {
         TFormMain& w = t.mainWithDevices(2);
         showPage(w, w.TabSheet3);
         w.EditFilterSize->setText("2");
         w.ListBoxDotLineX->setCurrentRow(0);
         w.ListBoxDotLineY->setCurrentRow(0);
         return w.ListBoxDotLineX;
       },
       [](ListBoxKeysTest& t) {
         // Devices 1 and 0 correlated: one point per moving mean.
         return std::to_string(t.form->Series[81].count() > 0);
       },
       "1"},
      {"ListBoxUser", 1,
       [](ListBoxKeysTest& t) {
         SIniFile ini;
         ini.SetFileName(kSettingsFileName);
         for (int i = 0; i < TSCloudDataDownFm::kPresetCount; ++i) {
           const std::string n = std::to_string(i);
           ini.WriteString(kCloudUserSection, "UserName" + n, "user" + n);
           ini.WriteString(kCloudUserSection, "Group" + n, "G" + n);
         }
         t.cloud = std::make_unique<TSCloudDataDownFm>();
         t.cloud->show();  // preset 6 selected
         return t.cloud->ListBoxUser;
       },
       [](ListBoxKeysTest& t) { return t.cloud->m_UserName + " " + Utf8(t.cloud->EditBrowseUserName->text()); },
       "user7 G7"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.list);
    QListWidget* list = c.prepare(*this);
    ASSERT_NE(list, nullptr);
    const int row = list->currentRow();
    for (int k = 0; k < c.downs; ++k) QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), row + c.downs);
    EXPECT_EQ(c.effect(*this), c.expected);
    TearDown();
    rec.clear();
  }
}

}  // namespace

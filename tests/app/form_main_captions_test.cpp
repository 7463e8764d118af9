// Captions and item lists the operator sees on the main window, and the set
// of menu items the start-up hides (no more, no fewer).
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <set>
#include <string>
#include <vector>

#include "form_main_fixture.h"

using testsupport::FormMainTest;

namespace {

// Converts a Qt string to UTF-8 std::string so gtest compares and prints captions as readable
// text.
std::string Text(const QString& s) { return s.toStdString(); }

TEST_F(FormMainTest, CurrentDevicePageCaptions) {
  TFormMain& w = make();
  struct Case {
    const char* name;
    const char* caption;
  };
  const Case cases[] = {
      {"ButtonSetDevName", "设置 ID"},      {"ButtonGetReportMode188", "查询"},
      {"ButtonSetReportMode188", "设置"},   {"ButtonAskData188", "查询测量数据"},
      {"ButtonGetSleepState188", "查询"},   {"ButtonSetSleepState188", "设置"},
      {"ButtonGetCycleMinutes", "查询"},    {"ButtonSetCycleMinutes", "设置"},
  };
  for (const Case& c : cases) {
    // Buttons are looked up by object name under TabSheet25 only, so a button moved to another
    // page fails this lookup.
    auto* b = w.TabSheet25->findChild<QAbstractButton*>(c.name);
    // A missing button stops the test here, before text() is called on a null pointer; the
    // streamed name identifies the failing case.
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(Text(b->text()), c.caption) << c.name;
  }
  // The cycle edit sits in its titled group.
  auto* group = qobject_cast<QGroupBox*>(w.EditCycleMinutes->parentWidget());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Text(group->title()), "工作周期【0为连续工作】");
  EXPECT_EQ(Text(w.EditDevName->text()), "0A0B-0203");
}

TEST_F(FormMainTest, ChoiceListsHoldTheirItems) {
  TFormMain& w = make();
  // Copies every row's text in order, so the comparisons below check both the items and their
  // order; an empty list gives an empty vector.
  auto items = [](QListWidget* l) {
    std::vector<std::string> v;
    for (int i = 0; i < l->count(); ++i) v.push_back(Text(l->item(i)->text()));
    return v;
  };
  EXPECT_EQ(items(w.ListBoxQZMode),
            (std::vector<std::string>{"AD直方图", "i权重直方图", "i积分图", "PM25直方图", "PM25积分图", "PM25积分归一",
                                      "i^3/2权重直方图", "i^2权重直方图"}));
  EXPECT_EQ(items(w.ListBoxStaShowMode), (std::vector<std::string>{"数据量归一", "强度归一"}));
  // Weighting modes 0..18 of the laser algorithm.
  ASSERT_EQ(w.ListBoxChannelName->count(), 19);
  EXPECT_EQ(Text(w.ListBoxChannelName->item(18)->text()), "18");
  EXPECT_EQ(items(w.TimeOutUnitListBox), (std::vector<std::string>{"1秒间隔", "1分钟间隔", "10分钟间隔", "1小时间隔"}));
  ASSERT_EQ(w.ListBoxPonitNo->count(), 5);
  EXPECT_EQ(Text(w.ListBoxPonitNo->item(0)->text()), "Point0");
  EXPECT_EQ(Text(w.ListBoxPonitNo->item(4)->text()), "Point4");
  ASSERT_EQ(w.ListBoxDeviceMode2->count(), 12);
  EXPECT_EQ(Text(w.ListBoxDeviceMode2->item(11)->text()), "PM100传感器VXA160");
}

// The engineering set-up hides exactly its list of menu items; every other
// named item stays available.
TEST_F(FormMainTest, OnlyTheEngineeringMenuItemsAreHidden) {
  TFormMain& w = make();
  const std::set<std::string> hidden = {
      "MnChipFZ",        "MnWaveTest",          "MnBD",
      "OpenFileTSI1",    "MnOpenDataToDevice",  "MnSaveADFileToOne",
      "MnDevice",        "MnDebug",             "MnReadHistoryData",
      "MnDownDataFromCloud", "MnCloudDevice",   "MnNetBD",
      "MnShowMode",      "MnOpenDylosFile",     "MnOpenLaserPMDataADFile",
      "MnSaveAllFilesToParentFiles", "MnOpenKVTFiles", "MnOpenMapFiles",
      "MnLoadBDFile",    "MnLineFit",           "MnCopySNToOtherDev",
      "ReadTheDevMap",   "N19"};
  std::set<std::string> seen;
  for (QAction* a : w.findChildren<QAction*>()) {
    const std::string name = Text(a->objectName());
    // Unnamed actions and separators are skipped, so they never count as wrongly hidden or shown.
    if (name.empty() || a->isSeparator()) continue;
    seen.insert(name);
    // Checks both directions: a listed name must be hidden, and any other named action must be
    // visible.
    EXPECT_EQ(!a->isVisible(), hidden.count(name) == 1) << name;
  }
  // Each listed name must exist among the actions; otherwise a misspelt or removed name would pass
  // the loop above unchecked.
  for (const std::string& name : hidden) EXPECT_EQ(seen.count(name), 1u) << name;
}

}  // namespace

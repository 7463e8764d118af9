/*
 * Reads the cloud account presets from the settings file, converts date-and-time text to a day
 * count, and builds the modal download dialog. The dialog lists the preset captions. Clicking an
 * entry, or a show made by the program, fills the group field and keeps that preset's user name
 * and password in public members for the caller. FormShow runs on every show event that is not
 * spontaneous, so reopening the dialog resets the time fields and selects the default preset
 * again.
 */
#include "app/cloud_download_fm.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/vcl_list_box.h"
#include "app/vcl_widgets.h"
#include "model/ini_file.h"
#include "platform/date_time.h"

using app::Q;
using app::Utf8;

std::vector<CloudAccountPreset> LoadCloudAccountPresets() {
  // Sized first, so index i is always preset i and matches list row i, even when keys are missing.
  std::vector<CloudAccountPreset> presets(TSCloudDataDownFm::kPresetCount);
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  for (int i = 0; i < TSCloudDataDownFm::kPresetCount; ++i) {
    // Keys carry the preset number as a suffix, from "Caption0" to "Caption9".
    const std::string n = std::to_string(i);
    CloudAccountPreset& p = presets[static_cast<size_t>(i)];
    p.caption = ini.ReadString(kCloudUserSection, "Caption" + n);
    p.userName = ini.ReadString(kCloudUserSection, "UserName" + n);
    p.password = ini.ReadString(kCloudUserSection, "Password" + n);
    p.group = ini.ReadString(kCloudUserSection, "Group" + n);
    if (p.caption.empty()) p.caption = p.userName;
  }
  return presets;
}

namespace {

// Copies the calendar fields one by one, with no time-zone conversion, and encodes them. An
// invalid value leaves out untouched and returns false.
bool FromQDateTime(const QDateTime& t, double& out) {
  if (!t.isValid()) return false;
  const QDate d = t.date();
  const QTime tm = t.time();
  platform::DateTimeParts p;
  p.year = d.year();
  p.month = d.month();
  p.day = d.day();
  p.hour = tm.hour();
  p.minute = tm.minute();
  p.second = tm.second();
  p.msec = tm.msec();
  out = platform::EncodeDateTime(p);
  return true;
}

}  // namespace

bool CloudTextToDateTime(const std::string& text, double& out) {
  // Surrounding blanks are not part of the date.
  const QString trimmed = Q(text).trimmed();
  const std::string t = Utf8(trimmed);
  // Blank or all-space text is rejected before any pattern is tried.
  if (t.empty()) return false;
  static const char* const kPatterns[] = {"yyyy/m/d h:mm:ss", "yyyy/m/d h:mm", "yyyy/m/d"};
  for (const char* pattern : kPatterns) {
    if (platform::ParseDateTime(t, pattern, out)) return true;
  }
  // The operator's regional formats.
  const QLocale locale = QLocale::system();
  for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
    // Each regional format is tried first as a full date-time, then as a date alone at midnight;
    // the short format comes before the long one.
    if (FromQDateTime(locale.toDateTime(trimmed, f), out)) return true;
    const QDate d = locale.toDate(trimmed, f);
    if (d.isValid() && FromQDateTime(QDateTime(d, QTime(0, 0)), out)) return true;
  }
  return false;
}

std::string CloudBadDateTimeMessage(const std::string& text) {
  // The text is quoted as given, untrimmed.
  return "'" + text + "' is not a valid date and time";
}

TSCloudDataDownFm::TSCloudDataDownFm(QWidget* parent) : QDialog(parent) {
  setObjectName("SCloudDataDownFm");
  setWindowTitle(Q("云数据下载"));
  setModal(true);

  Label1 = new QLabel(Q("用户名称"), this);
  Label1->setObjectName("Label1");
  EditBrowseUserName = new QLineEdit(this);
  EditBrowseUserName->setObjectName("EditBrowseUserName");
  Label2 = new QLabel(Q("时间范围"), this);
  Label2->setObjectName("Label2");
  EditStartTime = new QLineEdit(this);
  EditStartTime->setObjectName("EditStartTime");
  Label3 = new QLabel(Q("至"), this);
  Label3->setObjectName("Label3");
  EditEndTime = new QLineEdit(this);
  EditEndTime->setObjectName("EditEndTime");
  BitBtn1 = new QPushButton(Q("OK"), this);
  BitBtn1->setObjectName("BitBtn1");
  // As the default button, OK also responds to Enter.
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(Q("Cancel"), this);
  BitBtn2->setObjectName("BitBtn2");
  ListBoxUser = app::MakeListBox(this, "ListBoxUser");

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(EditBrowseUserName, 0, 1, 1, 3);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(EditStartTime, 1, 1);
  grid->addWidget(Label3, 1, 2);
  grid->addWidget(EditEndTime, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addWidget(ListBoxUser, 1);
  box->addLayout(buttons);

  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // Only the operator's click applies a preset, as in the class library.
  app::OnListBoxClick(ListBoxUser, [this] { ListBoxUserClick(); });

  // Presets are loaded once here; LoadPresets can be called again later to reread them.
  LoadPresets();
}

void TSCloudDataDownFm::LoadPresets() {
  m_Presets = LoadCloudAccountPresets();
  // Cleared first, so reloading does not duplicate entries.
  ListBoxUser->clear();
  for (const CloudAccountPreset& p : m_Presets) ListBoxUser->addItem(Q(p.caption));
}

void TSCloudDataDownFm::FormShow() {
  EditStartTime->setText(Q("2015/1/10 15:50:00"));
  EditEndTime->setText(Q("2015/1/12 15:50:00"));
  // Selecting the row by program does not apply the preset (only clicks do), so SelectUser is
  // called explicitly.
  ListBoxUser->setCurrentRow(kDefaultPreset);
  SelectUser(kDefaultPreset);
}

void TSCloudDataDownFm::ListBoxUserClick() {
  // An empty area of the list leaves nothing selected.
  const QListWidgetItem* item = ListBoxUser->currentItem();
  // A current item can remain after its selection is cleared, hence the isSelected check. The -1
  // makes SelectUser do nothing.
  SelectUser(item && item->isSelected() ? ListBoxUser->currentRow() : -1);
}

void TSCloudDataDownFm::SelectUser(int index) {
  // Also guards against a preset vector shorter than kPresetCount.
  if (index < 0 || index >= kPresetCount || index >= static_cast<int>(m_Presets.size())) return;
  const CloudAccountPreset& p = m_Presets[static_cast<size_t>(index)];
  m_UserName = p.userName;
  m_Password = p.password;
  // Only the group is shown in a field; the user name and password are kept in members.
  EditBrowseUserName->setText(Q(p.group));
}

void TSCloudDataDownFm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, such as restoring a minimised window.
  // Those keep the operator's edits, and only a show by the program resets the form.
  if (!e->spontaneous()) FormShow();
}

// The cloud download window: the operator picks one of ten preset cloud
// accounts, the device group to list and the time range of the history to
// download. The main window shows it modally and reads its fields.
//
// The presets live in section "CloudUser" of the settings file (keys
// "Caption<i>", "UserName<i>", "Password<i>", "Group<i>" for i = 0..9), so
// no account is written into the program.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;

inline constexpr const char* kCloudUserSection = "CloudUser";

struct CloudAccountPreset {
  std::string caption;  // the line in the account list
  std::string userName;
  std::string password;
  std::string group;
};

// The ten presets from the settings file in the program's directory; a
// missing key reads as "". A preset without a caption is listed by its user
// name.
std::vector<CloudAccountPreset> LoadCloudAccountPresets();

// Date-and-time text of the window to a date-time (days since 1899-12-30).
// "yyyy/M/d H:mm:ss" is tried first (the form the window fills in), then the
// same without seconds or without time, then the regional formats.
bool CloudTextToDateTime(const std::string& text, double& out);
// The class library's conversion message for text that is no date-time.
std::string CloudBadDateTimeMessage(const std::string& text);

class TSCloudDataDownFm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPresetCount = 10;
  static constexpr int kDefaultPreset = 6;

  explicit TSCloudDataDownFm(QWidget* parent = nullptr);

  // Fixed time range and preset 6, on every showing.
  void FormShow();
  // Applies the preset of the selected entry (none selected: nothing).
  void ListBoxUserClick();
  // Index 0..9: user name, password and device group of that preset; any
  // other index changes nothing.
  void SelectUser(int index);

  // Reads the presets from the settings file again and relists them.
  void LoadPresets();
  const std::vector<CloudAccountPreset>& Presets() const { return m_Presets; }

  QLabel* Label1 = nullptr;
  QLineEdit* EditBrowseUserName = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* EditStartTime = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* EditEndTime = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QListWidget* ListBoxUser = nullptr;

  std::string m_UserName;
  std::string m_Password;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::vector<CloudAccountPreset> m_Presets;
};

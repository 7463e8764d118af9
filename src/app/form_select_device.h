// The first window the operator sees: choose the model and the serial-port
// mode, edit the list of ports in manual mode, then hand over to the main
// window and show it modally. It is the application's main form, so closing
// it ends the program.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "devices/serial_com_set.h"
#include "platform/text_lines.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class SMonitorDevice;
struct TransportOps;

// What the selection window hands its choice to: the main window's device
// manager (model code and title, transport and long-report flags), the main
// window's version text, where it keeps the chosen model index, and the
// window itself, shown modally by OK.
struct SelectDeviceLink {
  SMonitorDevice* device = nullptr;
  std::function<std::string()> versionText;
  std::function<void(int)> setModelIndex;
  QWidget* mainWindow = nullptr;
};

class TFormSelectDevice : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kModelCount = 8;
  static constexpr const char* kWebPage = "http://www.quorvex.com";

  explicit TFormSelectDevice(SelectDeviceLink link, QWidget* parent = nullptr);
  ~TFormSelectDevice() override;

  // The main window, once it exists (it is created after this window).
  void SetLink(SelectDeviceLink link) { m_Link = std::move(link); }

  // ---- handlers
  void FormShow();
  void ListBoxDevTypeClick();
  void RadioGroupComModeClick();
  void ButtonAddClick();
  void ButtonDeleteClick();
  void ButtonOKClick();
  void ButtonCancelClick();
  void Label3Click();

  // ---- operations
  void FillDevTypeList();
  void LayoutPicture(QLabel* picture);
  void LoadSettings();
  void SaveSettings();
  void FillComList();
  void SelectDevType(int index);
  void SetComMode(int mode);
  void FillDeviceList();
  // Port number as two digits below 10 ("03"), else its decimal text.
  static std::string PortText(int port);
  // A port-list line after its model (model name and kind word): from the
  // character after the "," that ends the model, the 8th for three digits.
  static std::string ModelNamePart(const std::string& line);
  // The type string from its 6th character on (model name and kind word).
  std::string TypeNamePart() const;
  // What a row names for a port opened with `model` under `name`: the
  // relay, for a port that opens the relay (a relay line keeps a name of
  // its own), else the name.
  std::string PortRowName(int port, int model, const std::string& name) const;
  // The model code the type string names (what a scan opens ports for).
  int TypeModel() const;

  // The check box of a transport kind; null when the kind has none.
  QCheckBox* TransportBox(int kind) const;

  // The item index of RadioGroupComMode (0 automatic, 1 manual).
  int ComModeIndex() const;
  void SetComModeIndex(int index);

  // ---- state
  std::string m_TypeString;
  platform::TextLines m_ComList;  // the lines of KVTComList.txt, each with its end
  std::string m_ComListPath;
  int32_t m_DeviceTypeIndex = 0;
  // For each row of ListBoxDeviceList, the port-list line it stands for
  // (-1: a row of the automatic mode, which has no line).
  std::vector<int> m_RowLine;
  // Numbers the list gives to ports found since the last run; written to
  // the settings file by OK only, so that Cancel writes nothing.
  std::map<int, std::string> m_NewPortNumbers;
  // The relay's port and the one a scan leaves alone, from the settings.
  ComPortRoles m_PortRoles;

  // ---- components
  QListWidget* ListBoxDevType = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* LabelDevTitle = nullptr;
  std::vector<QLabel*> m_Pictures;  // one per model row
  QGroupBox* RadioGroupComMode = nullptr;
  QButtonGroup* m_ComModeButtons = nullptr;
  QListWidget* ListBoxCom = nullptr;
  QListWidget* ListBoxDeviceList = nullptr;
  QPushButton* ButtonAdd = nullptr;
  QPushButton* ButtonDelete = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCancel = nullptr;
  QGroupBox* GroupBoxDevPort = nullptr;
  // The transports' check boxes as the transport table names them, in the
  // order they stand in the group box.
  std::vector<std::pair<const TransportOps*, QCheckBox*>> m_TransportBoxes;
  QCheckBox* CheckBoxSetToLongReport = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildWidgets();

  SelectDeviceLink m_Link;
};

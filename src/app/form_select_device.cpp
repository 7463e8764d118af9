/*
 * Runs the dialog in which the operator picks a sensor model, chooses automatic or manual serial
 * port setup, edits the port list file and ticks the transport options. The constructor builds the
 * widgets and loads the port list file, and each show of the dialog reloads the settings and
 * refills the model and port lists. Choosing a model sets m_TypeString, which goes into every port
 * line added and into the mode line. `m_RowLine` ties each row of the device list to its line in
 * the file, so deleting a row removes the right line. OK writes the settings, the port numbers and
 * the list file, and hands the choices to the linked device and main window.
 */
#include "app/form_select_device.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/language_str_dravo.h"
#include "app/modal_hook.h"
#include "app/vcl_list_box.h"
#include "devices/com_list_line.h"
#include "devices/monitor_device.h"
#include "devices/transport_table.h"
#include "model/ini_file.h"
#include "platform/com_port_map.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

namespace {

// One selectable model: listText fills the model list, name is searched for in the chosen row,
// typeHead and the translated kindWord form m_TypeString, title heads the dialog and code goes to
// the device.
struct ModelRow {
  const char* listText;
  const char* typeHead;  // "," + model code + "," + model name
  const char* name;
  const char* kindWord;
  const char* title;
  int code;
};

constexpr ModelRow kModels[TFormSelectDevice::kModelCount] = {
    {"VXA120激光传感器", ",120,VXA120", "VXA120", "激光传感器", "VXA120激光PM2.5传感器", 120},
    {"VXA140激光传感器", ",140,VXA140", "VXA140", "激光传感器", "VXA140激光PM2.5传感器", 140},
    {"VXA160激光传感器", ",160,VXA160", "VXA160", "激光传感器", "VXA160激光PM100传感器", 160},
    {"VXM440检测仪", ",440,VXM440", "VXM440", "检测仪", "VXM440空气质量检测仪", 440},
    {"VXL220激光检测仪", ",220,VXL220", "VXL220", "激光检测仪", "VXL220激光PM2.5检测仪", 220},
    {"VXL260激光检测仪", ",260,VXL260", "VXL260", "激光检测仪", "VXL260激光PM2.5检测仪", 260},
    {"VXL240激光检测仪", ",240,VXL240", "VXL240", "激光检测仪", "VXL240激光PM2.5检测仪", 240},
    {"VXM420云测仪", ",420,VXM420", "VXM420", "检测仪", "VXM420激光PM2.5云测仪", 420},
};

constexpr const char* kComListName = "KVTComList.txt";
constexpr int kPictureHeight = 420;

// Converts UTF-8 text from std::string for the widgets.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The number of a "COM<n>" text of the port list; 0 when there is none.
int PortOfComText(const std::string& com) {
  // "COM12" gives 12; "COM" or a text whose tail is not a number gives 0.
  int port = 0;
  return com.size() > 3 && platform::TryStrToInt(com.substr(3), port) ? port : 0;
}
QString Q(const char* s) { return QString::fromUtf8(s); }

// Where a transport's check box is kept in section "CommType".
std::string TransportKey(const TransportOps& t) { return std::string("m_") + t.boxName; }

}  // namespace

// The port list file is read after the widgets exist; the transport box is hidden from the start.
TFormSelectDevice::TFormSelectDevice(SelectDeviceLink link, QWidget* parent)
    : QWidget(parent), m_Link(std::move(link)) {
  setObjectName("FormSelectDevice");
  setWindowTitle(Q("设备配置"));
  buildWidgets();

  FillDevTypeList();
  for (QLabel* p : m_Pictures) LayoutPicture(p);

  // A missing list file starts an empty list; OK creates the file.
  m_ComListPath = platform::ProgramPath(kComListName);
  // Reset first so that a failed load leaves an empty list rather than a stale one.
  m_ComList = {};
  platform::LoadTextFile(m_ComListPath, m_ComList);
  // OK replaces line 0 (the mode line), so there always is one; added ports
  // then never land on it.
  if (m_ComList.lines.empty()) m_ComList.Append("");

  GroupBoxDevPort->hide();
}

TFormSelectDevice::~TFormSelectDevice() = default;

void TFormSelectDevice::buildWidgets() {
  // Lays out the dialog as rows: model list and picture box, port mode choice, hint, port lists
  // with add and delete buttons, transport boxes, then the link and OK and Cancel.
  auto* root = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  ListBoxDevType = new app::VclListBox(this);
  ListBoxDevType->setObjectName("ListBoxDevType");
  ListBoxDevType->setFixedWidth(220);
  top->addWidget(ListBoxDevType);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setFixedSize(520, 500);
  LabelDevTitle = new QLabel(GroupBox1);
  LabelDevTitle->setObjectName("LabelDevTitle");
  LabelDevTitle->setAlignment(Qt::AlignCenter);
  QFont big = LabelDevTitle->font();
  big.setPointSize(18);
  big.setBold(true);
  LabelDevTitle->setFont(big);
  // The title spans the box width less 2 pixels at each side; its bottom fixes where LayoutPicture
  // puts each picture.
  LabelDevTitle->setGeometry(2, 18, GroupBox1->width() - 4, 40);
  // No photos of the models ship with the workbench: each picture shows the
  // model name in its place.
  for (int i = 0; i < kModelCount; ++i) {
    auto* pic = new QLabel(GroupBox1);
    pic->setObjectName(QString("ImageDev%1").arg(i));
    pic->setAlignment(Qt::AlignCenter);
    pic->setFrameShape(QFrame::Box);
    QFont f = pic->font();
    f.setPointSize(28);
    pic->setFont(f);
    pic->setText(Q(kModels[i].name));
    pic->hide();
    m_Pictures.push_back(pic);
  }
  top->addWidget(GroupBox1);
  root->addLayout(top);

  RadioGroupComMode = new QGroupBox(this);
  RadioGroupComMode->setObjectName("RadioGroupComMode");
  m_ComModeButtons = new QButtonGroup(this);
  auto* modeRow = new QHBoxLayout(RadioGroupComMode);
  auto* autoMode = new QRadioButton(Q("自动配置串口"), RadioGroupComMode);
  auto* manualMode = new QRadioButton(Q("手动配置串口"), RadioGroupComMode);
  // The button ids are the mode indexes: 0 automatic, 1 manual.
  m_ComModeButtons->addButton(autoMode, 0);
  m_ComModeButtons->addButton(manualMode, 1);
  autoMode->setChecked(true);
  modeRow->addWidget(autoMode);
  modeRow->addWidget(manualMode);
  root->addWidget(RadioGroupComMode);

  Label1 = new QLabel(Q("自动配置串口：会打开所有的串口；如果工作不正常，则需要用手动配置串口"), this);
  Label1->setObjectName("Label1");
  root->addWidget(Label1);

  auto* ports = new QHBoxLayout;
  ListBoxCom = new app::VclListBox(this);
  ListBoxCom->setObjectName("ListBoxCom");
  auto* buttons = new QVBoxLayout;
  ButtonAdd = new QPushButton(Q("添加 》"), this);
  ButtonAdd->setObjectName("ButtonAdd");
  ButtonDelete = new QPushButton(Q("《删除"), this);
  ButtonDelete->setObjectName("ButtonDelete");
  buttons->addStretch();
  buttons->addWidget(ButtonAdd);
  buttons->addWidget(ButtonDelete);
  buttons->addStretch();
  ListBoxDeviceList = new app::VclListBox(this);
  ListBoxDeviceList->setObjectName("ListBoxDeviceList");
  ports->addWidget(ListBoxCom);
  ports->addLayout(buttons);
  ports->addWidget(ListBoxDeviceList, 2);
  root->addLayout(ports);

  GroupBoxDevPort = new QGroupBox(this);
  GroupBoxDevPort->setObjectName("GroupBoxDevPort");
  auto* flags = new QHBoxLayout(GroupBoxDevPort);
  auto box = [&](QCheckBox*& cb, const char* name, const char* text) {
    cb = new QCheckBox(Q(text), GroupBoxDevPort);
    cb->setObjectName(name);
    flags->addWidget(cb);
  };
  // Only transports with a box name get a check box; the pointer stays null until the box lambda
  // below creates it through the reference.
  for (const TransportOps& t : Transports())
    if (t.boxName) m_TransportBoxes.emplace_back(&t, nullptr);
  // Boxes appear in boxPlace order, whatever the order of Transports().
  std::sort(m_TransportBoxes.begin(), m_TransportBoxes.end(),
            [](const auto& a, const auto& b) { return a.first->boxPlace < b.first->boxPlace; });
  for (auto& [t, cb] : m_TransportBoxes) box(cb, t->boxName, t->boxCaption);
  box(CheckBoxSetToLongReport, "CheckBoxSetToLongReport", "自动转换为长报文");
  root->addWidget(GroupBoxDevPort);

  auto* bottom = new QHBoxLayout;
  Label2 = new QLabel(Q("Quorvex "), this);
  Label2->setObjectName("Label2");
  Label3 = new QLabel(Q(kWebPage), this);
  Label3->setObjectName("Label3");
  Label3->setCursor(Qt::PointingHandCursor);
  Label3->setStyleSheet("color: blue; text-decoration: underline;");
  Label3->installEventFilter(this);
  ButtonOK = new QPushButton(Q("确定"), this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonCancel = new QPushButton(Q("取消"), this);
  ButtonCancel->setObjectName("ButtonCancel");
  bottom->addWidget(Label2);
  bottom->addWidget(Label3);
  bottom->addStretch();
  bottom->addWidget(ButtonOK);
  bottom->addWidget(ButtonCancel);
  root->addLayout(bottom);

  app::OnListBoxClick(ListBoxDevType, [this] { ListBoxDevTypeClick(); });
  // idToggled fires for the button turned off as well as for the one turned on; only the one
  // turned on calls the handler, so each switch refreshes once.
  connect(m_ComModeButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) RadioGroupComModeClick();
  });
  connect(ButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
  connect(ButtonDelete, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });

  // Centred on the screen.
  adjustSize();
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// Only a show the program asks for reloads the settings and lists; one from the window system does
// not.
void TFormSelectDevice::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

bool TFormSelectDevice::eventFilter(QObject* watched, QEvent* e) {
  // A release on the link label opens the web page and is consumed; every other event goes on as
  // usual.
  if (watched == Label3 && e->type() == QEvent::MouseButtonRelease) {
    Label3Click();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

// Null when no transport of that kind has a check box.
QCheckBox* TFormSelectDevice::TransportBox(int kind) const {
  for (const auto& [t, cb] : m_TransportBoxes)
    if (t->kind == kind) return cb;
  return nullptr;
}

void TFormSelectDevice::FillDevTypeList() {
  ListBoxDevType->clear();
  for (const auto& m : kModels) ListBoxDevType->addItem(Q(m.listText));
}

// The title ends at y 57 (top 18, height 40), so each picture starts at y 68, 10 pixels under it,
// with a fixed height.
void TFormSelectDevice::LayoutPicture(QLabel* picture) {
  picture->setScaledContents(false);
  const int top = LabelDevTitle->geometry().bottom() + 1 + 10;
  picture->setGeometry(2, top, GroupBox1->width() - 4, kPictureHeight);
}

void TFormSelectDevice::LoadSettings() {
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  m_DeviceTypeIndex = ini.ReadInteger("DeviceTypeSelect", "m_DeviceTypeIndex");
  // A transport's box is ticked when its stored value is not 0.
  for (auto& [t, cb] : m_TransportBoxes) cb->setChecked(ini.ReadInteger("CommType", TransportKey(*t)) != 0);
  CheckBoxSetToLongReport->setChecked(ini.ReadInteger("Main", "m_CheckBoxSetToLongReport") != 0);
  // The fan and excluded port numbers come from the same settings file and decide the names of the
  // rows in the device list.
  m_PortRoles = ReadComPortRoles(ini);
}

void TFormSelectDevice::SaveSettings() {
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  ini.HoldWrites();  // one replace of the file for the whole save
  ini.WriteInteger("DeviceTypeSelect", "m_DeviceTypeIndex", m_DeviceTypeIndex);
  for (auto& [t, cb] : m_TransportBoxes) ini.WriteInteger("CommType", TransportKey(*t), cb->isChecked() ? 1 : 0);
  ini.WriteInteger("Main", "m_CheckBoxSetToLongReport", CheckBoxSetToLongReport->isChecked() ? 1 : 0);
}

void TFormSelectDevice::FormShow() {
  // With no version callback the title carries no version.
  const std::string version = m_Link.versionText ? m_Link.versionText() : std::string();
  setWindowTitle(Q("Quorvex-PM2.5系列产品调测软件-【设备型号选择】") + Q(version));
  LoadSettings();
  // A saved index that names no model selects the first one.
  if (m_DeviceTypeIndex < 0 || m_DeviceTypeIndex >= ListBoxDevType->count()) m_DeviceTypeIndex = 0;
  ListBoxDevType->setCurrentRow(m_DeviceTypeIndex);
  // Runs the click handler so that title, picture, type string and device model follow the saved
  // index.
  ListBoxDevTypeClick();
  FillComList();
  // The dialog always opens in the automatic mode, whatever the file's mode line says.
  SetComMode(0);
}

void TFormSelectDevice::ListBoxDevTypeClick() { SelectDevType(ListBoxDevType->currentRow()); }

// Hides every picture first, so a row that names no model leaves none shown. The first model whose
// name occurs in the row's text wins. The device's title and the index are set even when no model
// matches, and then keep the previous title.
void TFormSelectDevice::SelectDevType(int index) {
  for (QLabel* p : m_Pictures) p->hide();
  if (index < 0 || index >= ListBoxDevType->count()) return;
  const std::string text = ListBoxDevType->item(index)->text().toStdString();
  SLanguageStrDravo lang;
  for (int i = 0; i < kModelCount; ++i) {
    const ModelRow& m = kModels[i];
    if (text.find(m.name) == std::string::npos) continue;
    m_TypeString = std::string(m.typeHead) + lang.Translate(m.kindWord);
    LabelDevTitle->setText(Q(m.title));
    if (m_Link.device) m_Link.device->m_ModelCode = m.code;
    m_Pictures[size_t(i)]->show();
    break;
  }
  if (m_Link.device) m_Link.device->m_ModelTitle = LabelDevTitle->text().toStdString();
  m_DeviceTypeIndex = index;
}

std::string TFormSelectDevice::PortText(int port) {
  // Pads ports 0 to 9 to two digits: 7 gives "07" and 12 gives "12", matching the two-digit port
  // field of the list lines.
  return (port >= 0 && port < 10 ? "0" : "") + platform::IntToStr(port);
}

std::string TFormSelectDevice::ModelNamePart(const std::string& line) {
  // The model runs to the next ",": the relay's four digits end one later.
  const size_t end = line.size() > 3 ? line.find(',', 3) : std::string::npos;
  // For "05,120,VXA120…" the search from position 3 finds the comma at 6, so the name starts at 7;
  // a line without it gives an empty name.
  return end == std::string::npos ? std::string() : line.substr(end + 1);
}

std::string TFormSelectDevice::TypeNamePart() const {
  // The type string ",120,VXA120…" starts its name at position 5, after the comma; a string of 5
  // characters or fewer gives an empty name.
  return m_TypeString.size() > 5 ? m_TypeString.substr(5) : std::string();
}

std::string TFormSelectDevice::PortRowName(int port, int model, const std::string& name) const {
  // A port that does not go to the relay shows the given name. One that does shows the relay name,
  // unless the model is the fan relay model and has a name of its own.
  if (!GoesToRelay(port, model, m_PortRoles.fanPort)) return name;
  return model == kFanRelayModel && !name.empty() ? name : kFanRelayName;
}

int TFormSelectDevice::TypeModel() const {
  // The mode line OK writes for the automatic mode names the model scanned for.
  return ParseComListLine("00" + m_TypeString).model;
}

// The list holds the present ports under their new numbers; the numbers are kept so that OK can
// write them back.
void TFormSelectDevice::FillComList() {
  ListBoxCom->clear();
  platform::ComPortMap ports;
  m_NewPortNumbers = ports.NewNumbers();
  for (int p : ports.Present(m_NewPortNumbers)) ListBoxCom->addItem(Q("COM" + PortText(p)));
  if (ListBoxCom->count() > 0) ListBoxCom->setCurrentRow(0);
}

int TFormSelectDevice::ComModeIndex() const { return m_ComModeButtons->checkedId(); }

void TFormSelectDevice::SetComModeIndex(int index) {
  if (QAbstractButton* b = m_ComModeButtons->button(index)) b->setChecked(true);
}

void TFormSelectDevice::RadioGroupComModeClick() { SetComMode(ComModeIndex()); }

void TFormSelectDevice::SetComMode(int mode) {
  // Only the manual mode lets the operator edit the port lists; every mode switch rebuilds the
  // device list.
  const bool manual = mode == 1;
  ButtonAdd->setEnabled(manual);
  ButtonDelete->setEnabled(manual);
  ListBoxDeviceList->setEnabled(manual);
  ListBoxCom->setEnabled(manual);
  FillDeviceList();
}

void TFormSelectDevice::FillDeviceList() {
  ListBoxDeviceList->clear();
  m_RowLine.clear();
  if (ComModeIndex() != 0) {
    const std::vector<std::string>& lines = m_ComList.lines;
    for (size_t i = 1; i < lines.size(); ++i) {
      const ComListLine line = ParseComListLine(lines[i]);
      if (line.kind == ComListLine::kSkip) continue;
      if (line.kind == ComListLine::kBad) {
        // The conversion error ends the rebuilding: no row gets selected.
        platform::ShowMessage(platform::InvalidIntegerMessage(line.badText), "", platform::MsgKind::Stop);
        return;
      }
      ListBoxDeviceList->addItem(
          Q("COM" + PortText(line.port) + "->" + PortRowName(line.port, line.model, ModelNamePart(lines[i]))));
      m_RowLine.push_back(int(i));
    }
    if (ListBoxDeviceList->count() > 0) ListBoxDeviceList->setCurrentRow(0);
  } else {
    // Every port the scan will open: the fan port opens the relay, the
    // excluded port is left alone.
    for (int i = 0; i < ListBoxCom->count(); ++i) {
      const std::string com = ListBoxCom->item(i)->text().toStdString();
      const int port = PortOfComText(com);
      if (m_PortRoles.excludedPort != 0 && port == m_PortRoles.excludedPort) continue;
      ListBoxDeviceList->addItem(Q(com + "->" + PortRowName(port, TypeModel(), TypeNamePart())));
      // Automatic rows come from no file line, so -1 keeps them from being deleted from the file.
      m_RowLine.push_back(-1);
    }
  }
}

void TFormSelectDevice::ButtonAddClick() {
  const int row = ListBoxCom->currentRow();
  // Nothing happens when no port is selected.
  if (row < 0 || row >= ListBoxCom->count()) return;
  const std::string com = ListBoxCom->item(row)->text().toStdString();
  const int port = PortOfComText(com);
  ListBoxDeviceList->addItem(Q(com + "->" + PortRowName(port, TypeModel(), TypeNamePart())));
  // Only a five-character "COMnn" gives the two-digit port a list line needs. For "COM7" the row
  // still appears, but with -1 and no line written, and a message tells of it.
  if (com.size() == 5) {
    // "COM05" with the type string ",120,VXA120…" appends "05,120,VXA120…".
    m_ComList.Append(com.substr(3, 2) + m_TypeString);
    m_RowLine.push_back(int(m_ComList.lines.size()) - 1);
    ListBoxDeviceList->setCurrentRow(ListBoxDeviceList->count() - 1);
  } else {
    m_RowLine.push_back(-1);
    platform::ShowMessage("Com string error！");
  }
}

void TFormSelectDevice::ButtonDeleteClick() {
  const int k = ListBoxDeviceList->currentRow();
  if (k < 0 || k >= ListBoxDeviceList->count() || size_t(k) >= m_RowLine.size()) return;
  // Delete the file line this row came from (comment lines make it differ
  // from k + 1), and renumber the rows after it.
  const int line = m_RowLine[size_t(k)];
  if (line > 0 && size_t(line) < m_ComList.lines.size()) {
    m_ComList.Erase(size_t(line));
    for (int& l : m_RowLine)
      if (l > line) --l;
  }
  m_RowLine.erase(m_RowLine.begin() + k);
  delete ListBoxDeviceList->takeItem(k);
  const int count = ListBoxDeviceList->count();
  // Selects the row now in the deleted row's place, or the last row when the deleted one was last.
  if (count > 0) ListBoxDeviceList->setCurrentRow(k < count ? k : count - 1);
}

void TFormSelectDevice::ButtonOKClick() {
  // Settings are written before the dialog hides.
  SaveSettings();
  // A port number that cannot be kept would name another port next time:
  // the operator hears of it, as of every other settings write.
  if (platform::ComPortMap ports; !ports.WriteNumbers(m_NewPortNumbers)) TellSettingsSaveFailed(ports.IniPath());
  hide();
  const std::string modeLine = (ComModeIndex() == 0 ? "00" : "//00") + m_TypeString;
  // Line 0 keeps its end, as every other line does.
  if (m_ComList.lines.empty())
    m_ComList.Append(modeLine);
  else
    m_ComList.lines[0] = modeLine;
  if (!platform::SaveTextFile(m_ComListPath, m_ComList))
    platform::ShowMessage("Cannot create file \"" + m_ComListPath + "\".", "", platform::MsgKind::Error);

  if (SMonitorDevice* dev = m_Link.device) {
    for (auto& [t, cb] : m_TransportBoxes)
      if (t->flag) dev->*t->flag = cb->isChecked() ? 1 : 0;
    dev->m_LongReport = CheckBoxSetToLongReport->isChecked() ? 1 : 0;
  }
  // The main window gets the model index before it is shown.
  if (m_Link.setModelIndex) m_Link.setModelIndex(m_DeviceTypeIndex);

  if (m_Link.mainWindow) app::ShowModal(m_Link.mainWindow);
  close();
}

void TFormSelectDevice::ButtonCancelClick() { close(); }

void TFormSelectDevice::Label3Click() { platform::OpenUrl(kWebPage); }

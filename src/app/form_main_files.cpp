// The main window's file commands: recordings (".str") saved and opened,
// calibration map files, the reference log with its scatter plot and line
// fit, the averaged-curve export and the merge of raw AD recordings.
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <functional>

#include "app/data_files.h"
#include "app/form_main.h"
#include "app/map_file_names.h"
#include "app/modal_hook.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

using app::Q;
using app::Utf8;
using platform::IntToStr;

namespace {

constexpr platform::Rgb kRed{255, 0, 0};
constexpr platform::Rgb kGreen{0, 128, 0};
constexpr platform::Rgb kBlue{0, 0, 255};
constexpr platform::Rgb kBlack{0, 0, 0};

using datafiles::kDataFolder;
using datafiles::kWaveFolder;

std::string DataFolder() { return platform::ProgramPath(kDataFolder) + "/"; }

std::string JoinLines(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += "\n" + x;
  return s;
}

// One message for every file a command could not write.
void ReportSaveErrors(const std::vector<std::string>& names) {
  if (!names.empty()) platform::ShowMessage("Save File Error:" + JoinLines(names), "", platform::MsgKind::Error);
}

// One message for every file a command could not read.
void ReportReadErrors(const std::vector<std::string>& names) {
  if (!names.empty()) platform::ShowMessage("Read File Error:" + JoinLines(names), "", platform::MsgKind::Error);
}

// Names the row interval (page "备用") and the records its first row needs.
std::string NothingToExport(const std::string& interval, int records) {
  return "没有可导出的数据：所选设备的记录不足一行，未写入文件。行间隔为“" + interval + "”（页面“备用”），至少需要" +
         IntToStr(records) + "条记录才能导出一行。";
}

// Files saved under another name than their own, the file there kept.
void ReportSavedElsewhere(const std::vector<std::string>& names) {
  if (!names.empty()) platform::ShowMessage("同名文件已存在（未覆盖），已另存为：" + JoinLines(names));
}

void ReportNoStore(int skipped) {
  if (skipped > 0)
    platform::ShowMessage("只有" + IntToStr(TFormMain::kSlots) + "个数据存储区：" + IntToStr(skipped) +
                          "个文件未读入");
}

// Results of TFormMain::OpenRecordingDevice besides a device number.
constexpr int kNotRead = -1;
constexpr int kNoStore = -2;

// What opening recordings came to: the files that could not be read and
// those left out for want of a store, told to the operator in one go.
struct OpenProblems {
  std::vector<std::string> unread;
  int noStore = 0;

  // True when `result` is a device number (the file was opened).
  bool Note(int result, const std::string& file) {
    if (result == kNoStore) ++noStore;
    else if (result < 0) unread.push_back(file);
    return result >= 0;
  }
  void Tell() const {
    ReportNoStore(noStore);
    ReportReadErrors(unread);
  }
};

void TellOpenProblems(int result, const std::string& file) {
  OpenProblems p;
  p.Note(result, file);
  p.Tell();
}

// Runs `work` with the acquisition timer stopped, then leaves acquisition
// as the operator had it (running or stopped); what `work` tells the
// operator is shown afterwards, so that no box holds the acquisition.
void WithAcquisitionPaused(TFormMain& w, const std::function<void()>& work) {
  {
    platform::DeferMessages deferred;
    const bool running = w.Timer1->Enabled();
    w.Timer1->SetEnabled(false);
    work();
    w.Timer1->SetEnabled(running);
  }
  platform::FlushMessages();
}

// The chosen files of the open dialog, starting in the data folder.
std::vector<std::string> OpenFiles(const std::string& dir, int filter) {
  return app::OpenFileNames("", dir, datafiles::OpenDialogFilter(filter));
}

}  // namespace

void TFormMain::BuildDataFileWidgets() {
  if (N3) return;
  using app::MakeMenuItem;
  MnOpenStrFiles = MakeMenuItem(MenuFile, "MnOpenStrFiles", "打开文件...", MnExit);
  MnSaveStrFiles = MakeMenuItem(MenuFile, "MnSaveStrFiles", "保存到文件...", MnExit);
  MnSaveToTxt = MakeMenuItem(MenuFile, "MnSaveToTxt", "导出到Excel文件", MnExit);
  N3 = MakeMenuItem(MenuTools, "N3", "解码");
  XY1 = MakeMenuItem(MenuTools, "XY1", "Dylos-X-Y散点图");
  N5 = MakeMenuItem(MenuTools, "N5", "拟合曲线");
  Dy1 = MakeMenuItem(MenuTools, "Dy1", "校准数据到Dy");
  MnClearCurve = MakeMenuItem(MenuTools, "MnClearCurve", "清空曲线");
  N7 = MakeMenuItem(MenuTools, "N7", "显示Mapping数据线");

  auto* group = new QGroupBox(Q("滤波器Scale"), TabSheet3);
  group->setObjectName("GroupBoxScale");
  auto* box = new QVBoxLayout(group);
  TrackBarScale = new QSlider(Qt::Horizontal, group);
  TrackBarScale->setObjectName("TrackBarScale");
  TrackBarScale->setRange(1, 300);
  TrackBarScale->setValue(100);
  TrackBarStart = new QSlider(Qt::Horizontal, group);
  TrackBarStart->setObjectName("TrackBarStart");
  TrackBarStart->setRange(0, 1000);
  EditScale = new QLineEdit(Q("100"), group);
  EditScale->setObjectName("EditScale");
  EditScale->setMaximumWidth(90);
  box->addWidget(TrackBarScale);
  box->addWidget(TrackBarStart);
  box->addWidget(EditScale);
  ButtonOutToExcel = new QPushButton(Q("导出到Excel"), TabSheet3);
  ButtonOutToExcel->setObjectName("ButtonOutToExcel");
  if (auto* form = qobject_cast<QFormLayout*>(TabSheet3->layout())) {
    form->addRow(group);
    form->addRow(ButtonOutToExcel);
  }

  auto on = [this](QAction* a, void (TFormMain::*handler)()) {
    if (a) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  on(MnOpenDylosFile, &TFormMain::MnOpenDylosFileClick);
  on(N3, &TFormMain::N3Click);
  on(MnOpenKVTFiles, &TFormMain::MnOpenKVTFilesClick);
  on(XY1, &TFormMain::XY1Click);
  on(N5, &TFormMain::N5Click);
  on(MnClearCurve, &TFormMain::MnClearCurveClick);
  on(N7, &TFormMain::N7Click);
  on(Dy1, &TFormMain::Dy1Click);
  on(MnSaveAllFilesToParentFiles, &TFormMain::MnSaveAllFilesToParentFilesClick);
  on(MnSaveStrFiles, &TFormMain::MnSaveStrFilesClick);
  on(MnOpenStrFiles, &TFormMain::MnOpenStrFilesClick);
  on(MnOpenDataToDevice, &TFormMain::MnOpenDataToDeviceClick);
  on(N19, &TFormMain::N19Click);
  on(ReadTheDevMap, &TFormMain::ReadTheDevMapClick);
  on(MnOpenMapFiles, &TFormMain::MnOpenMapFilesClick);
  on(MnLoadBDFile, &TFormMain::MnLoadBDFileClick);
  on(MnSaveToTxt, &TFormMain::MnSaveToTxtClick);
  on(MnSaveADFileToOne, &TFormMain::MnSaveADFileToOneClick);
  connect(ButtonOutToExcel, &QPushButton::clicked, this, [this] { ButtonOutToExcelClick(); });
  connect(TrackBarScale, &QSlider::valueChanged, this, [this] { TrackBarScaleChange(); });
  connect(TrackBarStart, &QSlider::valueChanged, this, [this] { TrackBarScaleChange(); });
}

// ---- reference log and the device series

void TFormMain::MnOpenDylosFileClick() {
  const std::vector<std::string> files = OpenFiles(platform::ProgramDir(), 1);
  if (files.empty()) return;
  if (!m_PMData1->LoadFromFile(files[0])) {
    ReportReadErrors({files[0]});
    return;
  }
  ListBoxReadState->clear();
  for (const std::string& line : m_PMData1->m_Lines) ListBoxReadState->addItem(Q(line));
}

void TFormMain::N3Click() {
  m_PMData1->ParseAll();
  m_PMData1->ShowInSeries(Series[app::kReferenceSmallSeries], 0, kRed);
  m_PMData1->ShowInSeries(Series[app::kReferenceLargeSeries], 1, kGreen);
}

void TFormMain::MnOpenKVTFilesClick() {
  const std::vector<std::string> files = OpenFiles(DataFolder(), 2);
  if (files.empty()) return;
  // The recording stands beside the devices as one of its own; no other
  // device's records are replaced.
  const int n = OpenRecordingDevice(files[0]);
  if (n < 0) {
    TellOpenProblems(n, files[0]);
    return;
  }
  RefreshDeviceList();
  const SRecordData* store = LiveStore(n);
  setWindowTitle(Q(files[0]));
  RecordsToPMData(m_PMData2.get(), store);
  m_PMData2->ShowInSeries(Series[app::kDeviceCount1umSeries], 0, kBlue);
  m_PMData2->ShowInSeries(Series[app::kDeviceCount25umSeries], 1, kBlack);
  m_PMData2->ShowInSeries(Series[app::kDevicePM25Series], 2, kRed);
}

bool TFormMain::RecordsToPMData(SPMData* series, const SRecordData* store) {
  if (!series) return false;
  if (!store) {
    series->FreeArrays();
    return false;
  }
  return datafiles::StoreToSeries(*store, *series);
}

void TFormMain::XY1Click() {
  const datafiles::XYPoints p = datafiles::ReferencePoints(*m_PMData2, *m_PMData1);
  ClearDataSeries();
  for (size_t i = 0; i < p.x.size(); ++i) Series[app::kScatterSeries].AddXY(p.x[i], p.y[i], "", kRed);
}

void TFormMain::N5Click() {
  const datafiles::XYPoints p = datafiles::ReferencePoints(*m_PMData2, *m_PMData1);
  if (p.x.empty()) {
    platform::ShowMessage("没有可拟合的数据点：请先打开并解码Dylos文件和设备数据文件", "",
                          platform::MsgKind::Warning);
    return;
  }
  ClearDataSeries();
  m_PolynomialFitting->Fit(p.x.data(), p.y.data(), static_cast<int>(p.x.size()), 2);
  m_PolynomialFitting->ShowInSeries(100, Series[app::kLineFitSeries]);
}

void TFormMain::MnClearCurveClick() {
  ClearDataSeries();
  ClearMapSeries();
}

void TFormMain::N7Click() { ShowMapCurves(); }

void TFormMain::TrackBarScaleChange() { EditScale->setText(Q(IntToStr(TrackBarScale->value()))); }

void TFormMain::Dy1Click() {}

// ---- recordings

namespace {

// Panel 4 after files were opened: last indexes of slots 0 and 1, the
// smallest record count and the relay's state.
void WriteOpenedPanel(TFormMain& w) {
  auto last = [&w](int n) {
    const SRecordData* s = w.LiveStore(n);
    return IntToStr(s ? s->m_LastIndex : -1);
  };
  const SFanCom& fan = w.m_MonitorDevice->m_Coms.m_Fan;
  w.StatusBar1->SetPanelText(4, last(0) + ";" + last(1) + ";m_MinDataCount=" + IntToStr(w.m_MinDataCount) + ";" +
                                    fan.GetStateText() + "_" + IntToStr(fan.m_TicksOn));
}

// Recordings were opened: the view shows the device list with them and
// their PM2.5 curves. Each recording is a device of its own, so the live
// devices go on recording: acquisition stays as the operator had it.
void ShowOpenedRecordings(TFormMain& w) {
  const bool running = w.Timer1->Enabled();
  w.ClearDataSeries();
  w.setWindowTitle(Q(w.m_BaseCaption));
  w.RefreshDeviceList();
  w.MnPM252Click();
  w.UpdateMinDataCount();
  WriteOpenedPanel(w);
  w.Timer1->SetEnabled(running);
}

}  // namespace

int TFormMain::OpenRecordingDevice(const std::string& file) {
  SMonitorDevice& md = *m_MonitorDevice;
  // The number the file's device is given: its store takes the records.
  const int n = md.m_DevCounter;
  SRecordData* store = LiveStore(n);
  if (!store) return kNoStore;
  return md.m_AirFile.AddDataFile(file, store) ? n : kNotRead;
}

bool TFormMain::SaveAllRecordFiles(const std::string& folder) {
  std::string dir = folder.empty() ? DataFolder() : folder;
  if (dir.back() != '/' && dir.back() != '\\') dir += "/";
  platform::EnsureDir(dir);

  const std::string stamp = datafiles::SaveStamp(platform::Now());
  // After "打开文件..." the recordings it read stand for the recordings
  // opened; those opened before them are on disk already. Computed results
  // are on disk nowhere else, and every other device's records are written
  // whatever was opened, so none is left unsaved.
  std::set<int> kept;
  for (const std::vector<int>* held : {&m_OpenedFiles, &m_ComputedDevices})
    for (int slot : *held)
      if (const int n = m_MonitorDevice->IndexOf(kTransportFile, slot); n >= 0) kept.insert(n);
  std::vector<int> devices;
  for (int n = 0; n < m_MonitorDevice->GetDeviceCount(); ++n) {
    const bool file = m_MonitorDevice->GetDeviceComType(n) == kTransportFile;
    if (!file || m_OpenedFiles.empty() || kept.count(n)) devices.push_back(n);
  }
  // Records of a sensor that another one followed at its place are
  // written under that sensor's own name.
  for (int n : devices) m_DeviceStates->SettleStretches(n, m_RecordInterval >= 0, true);
  std::set<std::string> used;
  std::vector<std::string> failed, elsewhere;
  auto save = [&](const SRecordData* store, const std::string& label) {
    // A store without records has nothing to save (no file is written).
    if (!store || store->m_Count < 1 || !store->m_Records) return;
    // Its name within this save; a file already under it (another
    // program's, an earlier save's) is never replaced.
    const std::string name = datafiles::FreeRecordingName(dir, label, stamp, used, 1);
    std::string saved;
    if (datafiles::SaveNewRecording(store, dir, label, stamp, used, saved) < 0)
      failed.push_back(name);
    else if (saved != name)
      elsewhere.push_back(saved);
    platform::SleepMs(2);
  };
  for (int n : devices) save(LiveStore(n), m_MonitorDevice->GetDeviceLabel(n));
  // Devices that went away keep their records until saved with the rest.
  for (const SDeviceState& gone : m_DeviceStates->Departed()) save(gone.live.get(), gone.label);
  ReportSavedElsewhere(elsewhere);
  ReportSaveErrors(failed);
  // Every live device is among those written: all its records are on disk.
  if (failed.empty()) m_UnsavedRecords = false;
  return failed.empty();
}

void TFormMain::MnSaveAllFilesToParentFilesClick() {
  WithAcquisitionPaused(*this, [this] { SaveAllRecordFiles(""); });
}

void TFormMain::MnSaveStrFilesClick() {
  platform::EnsureDir(platform::ProgramPath(kDataFolder));
  const std::string name = app::SaveFileName("", DataFolder(), "");
  if (name.empty()) return;
  WithAcquisitionPaused(*this, [this, &name] { SaveAllRecordFiles(datafiles::FolderOf(name)); });
}

void TFormMain::MnOpenStrFilesClick() {
  const std::vector<std::string> files = OpenFiles(DataFolder(), 2);
  if (files.empty()) return;

  OpenProblems problems;
  SMapFileNames mapNames(*m_MonitorDevice, m_MapFileHolders);
  std::vector<int> opened;  // file-device slots of the recordings read
  bool mapRead = false;
  for (const std::string& file : files) {
    const std::string ext = datafiles::ExtensionOf(file);
    if (ext == ".PM25Map" || ext == ".PM10Map") {
      // A file that could not be read changes no curve.
      if (m_FCHData->m_Device.LoadMap(file, ext == ".PM25Map" ? 2 : 49)) {
        CopyDeviceMaps(m_FCHData->m_Device);
        mapRead = true;
      } else {
        problems.unread.push_back(file);
      }
      continue;
    }
    const int n = OpenRecordingDevice(file);
    if (!problems.Note(n, file)) continue;
    KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
    opened.push_back(dev->m_Slot);
    // A new replay device holds the factory maps: where another device's
    // files hold its name they stay, and nothing is lost to tell of.
    if (mapNames.MayWrite(n)) {
      dev->SaveMaps(datafiles::FolderOf(file));
      mapNames.Wrote(n);
    }
  }
  // Nothing read: nothing changes (devices, list, acquisition, saving).
  if (mapRead || !opened.empty()) {
    m_OpenedFiles = opened;
    ShowOpenedRecordings(*this);
  }
  problems.Tell();
}

void TFormMain::MnOpenDataToDeviceClick() {
  const std::vector<std::string> files = OpenFiles(DataFolder(), 2);
  if (files.empty()) return;

  OpenProblems problems;
  bool opened = false;
  for (const std::string& file : files) opened = problems.Note(OpenRecordingDevice(file), file) || opened;
  if (opened) ShowOpenedRecordings(*this);
  problems.Tell();
}

namespace {

// What a match of `text` in the file's name came to; a text or name too
// short to match is shown as "Error!  " with it and does not match.
bool FileCarries(datafiles::Match match, const std::string& file, const std::string& text) {
  switch (match) {
    case datafiles::Match::kYes: return true;
    case datafiles::Match::kNo: return false;
    case datafiles::Match::kTextTooShort: platform::ShowMessage("Error!  " + text); return false;
    case datafiles::Match::kFileTooShort: platform::ShowMessage("Error!  " + file); return false;
  }
  return false;
}

// Calls f(file, n) for each file with every device from the selected one (or
// the first) to the end of the range being processed.
template <class F>
void ForEachFileAndDevice(TFormMain& w, const std::vector<std::string>& files, F&& f) {
  const int first = w.GetSelectedDevice();
  const int end = w.GetDeviceCountToProcess();
  for (const std::string& file : files)
    for (int n = std::max(first, 0); n < end; ++n) f(file, n);
}

}  // namespace

bool TFormMain::DataFileBelongsToDevice(const std::string& file, int n) {
  const std::string name = m_MonitorDevice->GetDeviceName(n);
  return FileCarries(datafiles::MatchFileToText(file, name, datafiles::kDevNameMinChars), file, name);
}

bool TFormMain::MapFileBelongsToDevice(const std::string& file, int n) {
  // The name the device's map files carry, which may be an id text the
  // device no longer reports.
  const KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
  const std::string id = dev ? dev->GetMapFileId() : m_MonitorDevice->GetDeviceIDStr(n);
  return FileCarries(datafiles::MatchMapFileToId(file, id, datafiles::kIdTextMinChars), file, id);
}

void TFormMain::N19Click() {
  const std::vector<std::string> files = OpenFiles(DataFolder(), 2);
  if (files.empty()) return;
  // Each recording that carries a device's name is read once, as a device
  // of its own beside the one it belongs to.
  std::vector<std::string> belonging;
  ForEachFileAndDevice(*this, files, [&](const std::string& file, int n) {
    if (!DataFileBelongsToDevice(file, n) || datafiles::ExtensionOf(file) != ".str") return;
    if (std::find(belonging.begin(), belonging.end(), file) == belonging.end()) belonging.push_back(file);
  });
  OpenProblems problems;
  int count = 0;
  for (const std::string& file : belonging) count += problems.Note(OpenRecordingDevice(file), file) ? 1 : 0;
  // The recordings are devices of their own: acquisition goes on.
  if (count > 0) RefreshDeviceList();
  problems.Tell();
  platform::ShowMessage("Read DataXY Count=" + IntToStr(count));
  UpdateMinDataCount();
  WriteOpenedPanel(*this);
}

// ---- map files

void TFormMain::ReadTheDevMapClick() {
  const std::vector<std::string> files = OpenFiles(DataFolder(), 3);
  if (files.empty()) return;
  Timer1->SetEnabled(false);
  int count = 0;
  std::vector<std::string> unread;
  ForEachFileAndDevice(*this, files, [&](const std::string& file, int n) {
    if (!MapFileBelongsToDevice(file, n)) return;
    const int code = datafiles::MapCodeOfExtension(datafiles::ExtensionOf(file));
    KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
    if (code == 0 || !dev) return;
    if (dev->LoadMap(file, code))
      ++count;
    else
      unread.push_back(file);
  });
  ReportReadErrors(unread);
  platform::ShowMessage("Read MappXY Count=" + IntToStr(count));
}

void TFormMain::MnOpenMapFilesClick() {
  const std::vector<std::string> files = OpenFiles(DataFolder(), 3);
  if (files.empty()) return;
  Timer1->SetEnabled(false);
  int count = 0;
  std::vector<std::string> unread;
  for (size_t k = 0; k < files.size(); ++k) {
    KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(static_cast<int>(k));
    // More files than devices: the command ends here, without its count.
    if (!dev) {
      ReportReadErrors(unread);
      return;
    }
    const int code = datafiles::MapCodeOfExtension(datafiles::ExtensionOf(files[k]));
    if (code == 0) continue;
    if (dev->LoadMap(files[k], code))
      ++count;
    else
      unread.push_back(files[k]);
  }
  ReportReadErrors(unread);
  platform::ShowMessage("Read MappXY Count=" + IntToStr(count) +
                        ":m_Devices.m_CurDevIndex=" + IntToStr(m_MonitorDevice->m_CurrentDevice));
}

bool TFormMain::MatchCalibrationFiles(int n) {
  KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
  if (!dev) return false;
  platform::EnsureDir(platform::ProgramPath(kDataFolder));
  return dev->SaveMaps(DataFolder());
}

void TFormMain::MnLoadBDFileClick() {
  const int first = GetSelectedDevice();
  const int end = GetDeviceCountToProcess();
  SMapFileNames names(*m_MonitorDevice, m_MapFileHolders);
  std::vector<std::string> failed;
  for (int n = std::max(first, 0); n < end; ++n) {
    const KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
    if (!dev || !names.MayWrite(n)) continue;
    if (!MatchCalibrationFiles(n)) failed.push_back(DataFolder() + dev->GetMapFileId() + "*Map");
    names.Wrote(n);
  }
  if (names.AnyRefused()) platform::ShowMessage(names.RefusalText(), "", platform::MsgKind::Warning);
  ReportSaveErrors(failed);
}

// ---- export and raw AD recordings

bool TFormMain::ExportRecordsText(const std::string& fileName, bool replace) {
  datafiles::ExportInput in;
  in.channel = m_DisplayMode;
  in.rowSeconds = datafiles::ExportRowSeconds(TimeOutUnitListBox->currentRow());
  const int first = GetSelectedDevice();
  const int end = GetDeviceCountToProcess();
  for (int n = std::max(first, 0); n < end; ++n) in.stores.push_back(LiveStore(n));
  in.first = datafiles::RowStore(in.stores);
  const std::vector<std::string> lines = datafiles::ExportLines(in);
  // A header alone would look like an export that worked.
  if (lines.size() < 2) {
    const SRecordData* step = in.first;
    for (size_t k = 0; !step && k < in.stores.size(); ++k) step = in.stores[k];
    const int need = datafiles::ExportRecordsForFirstRow(in.rowSeconds, step ? step->m_StepSeconds : 1);
    const QListWidgetItem* item = TimeOutUnitListBox->item(std::max(TimeOutUnitListBox->currentRow(), 0));
    platform::ShowMessage(NothingToExport(item ? Utf8(item->text()) : "", need), "", platform::MsgKind::Warning);
    return false;
  }
  std::string saved = fileName;
  const bool ok = replace ? datafiles::WriteWholeFile(fileName, datafiles::CsvBytes(lines))
                          : datafiles::WriteNewFile(fileName, datafiles::CsvBytes(lines), saved);
  if (!ok) ReportSaveErrors({fileName});
  if (ok && saved != fileName) ReportSavedElsewhere({saved});
  return ok;
}

void TFormMain::ButtonOutToExcelClick() {
  platform::EnsureDir(platform::ProgramPath(kDataFolder));
  std::string name = app::SaveFileName("", DataFolder(), "*.csv");
  if (name.empty()) return;
  // The dialog asked before replacing the name it showed; a name with the
  // extension added was never shown, so it replaces nothing.
  const bool shown = !datafiles::ExtensionOf(name).empty();
  if (!shown) name += ".csv";
  WithAcquisitionPaused(*this, [this, &name, shown] { ExportRecordsText(name, shown); });
}

void TFormMain::MnSaveToTxtClick() { ButtonOutToExcelClick(); }

void TFormMain::MnSaveADFileToOneClick() {
  const std::string name = app::SaveFileName("", platform::ProgramPath(kWaveFolder) + "/", "");
  if (name.empty()) return;
  if (!m_LaserPMDataADs->SaveAllToOne(name)) platform::ShowMessage("Save File Error:" + name);
}

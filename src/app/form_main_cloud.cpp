// The main window's cloud commands (history download, real-time transfer)
// and the TSI import.
#include <algorithm>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>

#include "app/app_windows.h"
#include "app/cloud_download_fm.h"
#include "app/data_files.h"
#include "app/form_main.h"
#include "app/modal_hook.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

using app::Q;
using app::Utf8;

namespace {

// Shown once per command when devices would need a store beyond the last.
std::string NoStoreMessage(int skipped) {
  return "只有" + platform::IntToStr(TFormMain::kSlots) + "个数据存储区：" + platform::IntToStr(skipped) +
         "个设备的数据未读入";
}

// Panel 4 as the acquisition tick writes it: last indexes of slots 0 and 1
// and the smallest record count.
void WriteRecordCountPanel(TFormMain& w) {
  if (!w.StatusBar1) return;
  auto last = [&w](int n) {
    const SRecordData* s = w.LiveStore(n);
    return platform::IntToStr(s ? s->m_LastIndex : -1);
  };
  w.StatusBar1->SetPanelText(4, last(0) + ";" + last(1) + ";m_MinDataCount=" + platform::IntToStr(w.m_MinDataCount) +
                                    ";");
}

}  // namespace

void TFormMain::BuildCloudWidgets() {
  if (!ProgressBar1) {
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximumWidth(200);
    if (StatusBar1) StatusBar1->addPermanentWidget(ProgressBar1);
  }
  if (!MnCloudStartTranceData && MnCloudDevice && MnCloudDevice->menu()) {
    QMenu* cloud = MnCloudDevice->menu();
    MnCloudStartTranceData = app::MakeMenuItem(cloud, "MnCloudStartTranceData", "开始透传");
    MnCloudStopTranceData = app::MakeMenuItem(cloud, "MnCloudStopTranceData", "停止透传");
    connect(MnCloudStartTranceData, &QAction::triggered, this, [this] { MnCloudStartTranceDataClick(); });
    connect(MnCloudStopTranceData, &QAction::triggered, this, [this] { MnCloudStopTranceDataClick(); });
    if (MnDownDataFromCloud)
      connect(MnDownDataFromCloud, &QAction::triggered, this, [this] { MnDownDataFromCloudClick(); });
    if (OpenFileTSI1) connect(OpenFileTSI1, &QAction::triggered, this, [this] { OpenFileTSI1Click(); });
  }
}

TSCloudDataDownFm* TFormMain::CloudDownForm() {
  if (TSCloudDataDownFm* fm = app::windows().SCloudDataDownFm) return fm;
  if (!m_OwnCloudDownFm) m_OwnCloudDownFm = new TSCloudDataDownFm(this);
  return m_OwnCloudDownFm;
}

void TFormMain::MnDownDataFromCloudClick() {
  Timer1->SetEnabled(false);
  const bool loggedIn = DownloadCloudData();
  Timer1->SetEnabled(false);
  // Only a download that really ran turns off the recording of live
  // measurements; after Cancel, a bad date or a failed login they go on.
  if (loggedIn) m_CloudDownload = true;
}

bool TFormMain::DownloadCloudData() {
  TSCloudDataDownFm* fm = CloudDownForm();
  if (app::ShowModal(fm) != QDialog::Accepted) return false;

  const std::string group = Utf8(fm->EditBrowseUserName->text());
  const std::string startText = Utf8(fm->EditStartTime->text());
  const std::string endText = Utf8(fm->EditEndTime->text());
  double start = 0, end = 0;
  if (!CloudTextToDateTime(startText, start)) {
    platform::ShowMessage(CloudBadDateTimeMessage(startText), "", platform::MsgKind::Error);
    return false;
  }
  if (!CloudTextToDateTime(endText, end)) {
    platform::ShowMessage(CloudBadDateTimeMessage(endText), "", platform::MsgKind::Error);
    return false;
  }

  SCloudData& cloud = m_MonitorDevice->m_Cloud;
  if (!cloud.Login(fm->m_UserName, fm->m_Password)) {
    platform::ShowMessage("SCloudDataDownFm->m_UserName Login Error");
    return false;
  }

  const int cloudBefore = cloud.GetDeviceCount();
  const int count = cloud.GetDeviceList(group);
  // The devices this listing names are the last `count` of the cloud list
  // (appended now, or held from the last listing), not slots 0..
  const int firstSlot = std::max(0, cloud.GetDeviceCount() - count);
  const bool relisted = cloud.GetDeviceCount() == cloudBefore;

  BuildCloudWidgets();
  ProgressBar1->setRange(0, count > 0 ? count : 1);
  int skipped = 0;
  for (int i = 0; i < count; ++i) {
    ProgressBar1->setValue(i);
    // Each listed device's own store: names answered from the last listing
    // refill their devices' stores.
    SRecordData* store = LiveStore(m_MonitorDevice->IndexOf(kTransportCloud, firstSlot + i));
    if (!store) {
      ++skipped;
      continue;
    }
    if (relisted) SRecordData_Clear(store);
    cloud.DownloadHistory(firstSlot + i, start, end, store);
    // Paint the bar without running the event loop: no timer may touch the
    // stores while they fill.
    ProgressBar1->repaint();
  }
  if (skipped > 0) platform::ShowMessage(NoStoreMessage(skipped));

  UpdateMinDataCount();
  ProgressBar1->setValue(count);
  RefreshDeviceList();
  SetViewKind(app::kViewLiveCurves);
  ShowCurves(app::kModePM25);
  return true;
}

void TFormMain::MnCloudStartTranceDataClick() {
  if (!m_MonitorDevice->m_Cloud.StartTransfer()) platform::ShowMessage("开始透传失败");
}

void TFormMain::MnCloudStopTranceDataClick() {
  if (!m_MonitorDevice->m_Cloud.StopTransfer()) platform::ShowMessage("停止透传失败");
}

void TFormMain::OpenFileTSI1Click() {
  const std::vector<std::string> files =
      app::OpenFileNames("", platform::ProgramPath(datafiles::kTsiFolder), "TSI文件(*.csv)");
  if (files.empty()) return;

  Timer1->SetEnabled(false);
  ClearDataSeries();
  ListBoxUsbDeviceName->clear();
  setWindowTitle(Q(m_BaseCaption));

  const int b = m_MonitorDevice->GetDeviceCount();
  int skipped = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    SRecordData* store = LiveStore(b + static_cast<int>(k));
    // No store: the file is not opened, so no device without records appears.
    if (!store) {
      ++skipped;
      continue;
    }
    m_MonitorDevice->m_AirFile.AddTsiFile(files[k], store);
  }
  if (skipped > 0) platform::ShowMessage(NoStoreMessage(skipped));

  RefreshDeviceList();
  MnPM252Click();
  UpdateMinDataCount();
  WriteRecordCountPanel(*this);
  // The curve command starts the acquisition; file devices leave it off.
  Timer1->SetEnabled(false);
}

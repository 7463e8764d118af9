// The CSV export as an operator meets it: simulated sensors recorded under a
// fixed clock, "导出到Excel" writing the file, and the file read back the way
// a spreadsheet user reads it, with Python's csv module and with pandas.
#include <unistd.h>

#include <QCheckBox>
#include <QListWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/modal_hook.h"
#include "form_main_fixture.h"
#include "platform/date_time.h"
#include "support/temp_dir.h"

using testsupport::FormMainTest;

namespace {

double At(int h, int mi, int s) {
  platform::DateTimeParts p;
  p.year = 2024, p.month = 3, p.day = 5, p.hour = h, p.minute = mi, p.second = s;
  return platform::EncodeDateTime(p);
}

// The Debian interpreter first (its packages hold pandas), then any python3
// on the PATH; "" when there is none.
std::string Python3() {
  if (::access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string p = dir + "/python3";
    if (!dir.empty() && ::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Prints every row as the csv module reads it, then the columns and rows as
// pandas reads them (empty cells as "", times parsed as dates).
const char* const kReadBack = R"PY(
import csv, sys
import pandas as pd
path = sys.argv[1]
with open(path, newline='', encoding='utf-8-sig') as f:
    for row in csv.reader(f):
        print('csv:' + '|'.join(row))
df = pd.read_csv(path, encoding='utf-8-sig')
print('columns:' + '|'.join(df.columns))
times = pd.to_datetime(df[df.columns[-1]], format='%Y-%m-%d %H:%M:%S')
for i in range(len(df)):
    cells = ['' if pd.isna(v) else repr(float(v)) for v in df.iloc[i, :-1]]
    print('pandas:' + '|'.join(cells) + '|' + times[i].isoformat())
)PY";

// Runs the read-back script over `csv`; its output, or the error it gave.
std::string ReadBack(const std::string& python, const std::string& csv, bool& ok) {
  TempDir dir;
  const std::string script = dir.file("read_back.py");
  std::ofstream(script) << kReadBack;
  const std::string cmd = python + " '" + script + "' '" + csv + "' 2>&1";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  if (!p) {
    ok = false;
    return "popen failed";
  }
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ok = ::pclose(p) == 0;
  return out;
}

class ExportTest : public FormMainTest {
 protected:
  void TearDown() override {
    app::ResetModalHooks();
    FormMainTest::TearDown();
  }

  // The save dialog answers with `csv`.
  void exportTo(const std::string& csv) {
    app::modalHooks().saveFileName = [csv](const std::string&, const std::string&, const std::string&) {
      return csv;
    };
  }
  // The file as the read-back script prints it; a failure when it could not.
  std::string readBack(const std::string& python, const std::string& csv) {
    bool ok = false;
    const std::string out = ReadBack(python, csv, ok);
    if (!ok) ADD_FAILURE() << out << "\n(pandas comes with the Debian package python3-pandas: run scripts/setup)";
    return out;
  }
};

TEST_F(ExportTest, RowsCarryTheTimeOfTheirFirstRecordAndAStoppedDeviceKeepsItsLastRecords) {
  const std::string python = Python3();
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";

  auto& a = addSensor(3, 240);
  auto& b = addSensor(5, 240);
  addSensor(6, 240);  // answers queries, sends no measurement
  writeComList({"//00,240,VXL240激光检测仪", "03,240,VXL240激光检测仪", "05,240,VXL240激光检测仪",
                "06,240,VXL240激光检测仪"});
  clock.set(At(16, 0, 0));
  TFormMain& w = make();
  w.FormShow();
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 3);

  // One measurement a second from 16:01:49: 200 of sensor a, 130 of b.
  const double first = At(16, 1, 49);
  for (int k = 0; k < 200; ++k) {
    clock.set(first + k / 86400.0);
    ASSERT_TRUE(a.sim.sendData(uint16_t(10 * (100 + k)), 0));
    if (k < 130) {
      ASSERT_TRUE(b.sim.sendData(uint16_t(10 * (300 + k)), 0));
    }
    ASSERT_TRUE(tickUntil([&] { return w.m_DeviceStates->At(0)->measureCount == k + 1 && w.m_DeviceStates->At(1)->measureCount == std::min(k + 1, 130); }))
        << k;
  }
  ASSERT_EQ(w.LiveStore(0)->m_LastIndex, 199);
  ASSERT_EQ(w.LiveStore(1)->m_LastIndex, 129);

  // The window opens with one-minute rows; every device is exported.
  const std::string csv = platform::ProgramPath("export.csv");
  exportTo(csv);
  w.ButtonOutToExcelClick();
  ASSERT_TRUE(rec.texts().empty()) << rec.texts()[0];

  const std::string out = readBack(python, csv);
  // Rows start at records 2, 62 and 122 (before 199 - 60). Sensor a sent
  // 100 + k ug/m3, sensor b 300 + k until record 129: the row of records
  // 122..181 averages b's last eight. The silent sensor's cells stay empty.
  const std::string expected =
      "csv:PM2.5【ug/m^3】|PM2.5【ug/m^3】|PM2.5【ug/m^3】|时间\n"
      "csv:131.5|331.5||2024-03-05 16:01:51\n"
      "csv:191.5|391.5||2024-03-05 16:02:51\n"
      "csv:251.5|425.5||2024-03-05 16:03:51\n"
      "columns:PM2.5【ug/m^3】|PM2.5【ug/m^3】.1|PM2.5【ug/m^3】.2|时间\n"
      "pandas:131.5|331.5||2024-03-05T16:01:51\n"
      "pandas:191.5|391.5||2024-03-05T16:02:51\n"
      "pandas:251.5|425.5||2024-03-05T16:03:51\n";
  EXPECT_EQ(out, expected);
}

// In the automatic port mode every serial port is listed, also one without
// a sensor: it comes first and never records. The rows follow the devices
// that hold records; with none to export no file is written and the
// operator is told.
TEST_F(ExportTest, RowsFollowTheDevicesThatHoldRecordsAndWithoutAnyNoFileIsWritten) {
  const std::string python = Python3();
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";

  testsupport::PtyPair idle;  // a port with nothing behind it
  ASSERT_TRUE(idle.ok());
  ASSERT_TRUE(sandbox.map(1, idle.slavePath()));
  auto& a = addSensor(3, 240);
  writeComList({"//00,240,VXL240激光检测仪", "01,240,VXL240激光检测仪", "03,240,VXL240激光检测仪"});
  clock.set(At(16, 0, 0));
  TFormMain& w = make();
  w.FormShow();
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 2);
  ASSERT_EQ(w.m_MonitorDevice->m_Coms.Port(0).PortNumber(), 1);

  const std::string csv = platform::ProgramPath("export.csv");
  exportTo(csv);
  // The message names the row interval (page "备用") and the records the
  // first row needs: two skipped, the row's own, and one after them.
  auto nothing = [](const std::string& interval, int records) {
    return "没有可导出的数据：所选设备的记录不足一行，未写入文件。行间隔为“" + interval +
           "”（页面“备用”），至少需要" + std::to_string(records) + "条记录才能导出一行。";
  };
  struct Case {
    const char* name;
    int records;    // sent by the sensor before this export (1 a second)
    bool allDevices;
    int selected;   // the list line selected
    int interval;   // row of the interval list
    std::string message;
  };
  const Case cases[] = {
      {"no records at all", 0, true, 0, 1, nothing("1分钟间隔", 64)},
      {"no records, one-second rows", 0, true, 0, 0, nothing("1秒间隔", 5)},
      {"too few records for one one-second row", 3, true, 0, 0, nothing("1秒间隔", 5)},
      {"too few records for one one-minute row", 3, true, 0, 1, nothing("1分钟间隔", 64)},
      {"too few records for one ten-minute row", 130, true, 0, 2, nothing("10分钟间隔", 604)},
      {"too few records for one one-hour row", 130, true, 0, 3, nothing("1小时间隔", 3604)},
      {"only the empty device selected", 130, false, 0, 1, nothing("1分钟间隔", 64)},
  };
  EXPECT_EQ(w.TimeOutUnitListBox->currentRow(), 1);  // one-minute rows at start
  const double first = At(16, 1, 49);
  int sent = 0;
  auto sendUpTo = [&](int count) {
    for (; sent < count; ++sent) {
      clock.set(first + sent / 86400.0);
      ASSERT_TRUE(a.sim.sendData(uint16_t(10 * (100 + sent)), 0));
      ASSERT_TRUE(tickUntil([&] { return w.m_DeviceStates->At(1)->measureCount == sent + 1; })) << sent;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sendUpTo(c.records);
    w.CheckBoxAllDevice->setChecked(c.allDevices);
    w.ListBoxUsbDeviceName->setCurrentRow(c.selected);
    w.TimeOutUnitListBox->setCurrentRow(c.interval);
    rec.clear();
    w.MnSaveToTxtClick();
    EXPECT_EQ(rec.texts(), std::vector<std::string>{c.message});
    EXPECT_FALSE(platform::FileExists(csv));
  }
  w.TimeOutUnitListBox->setCurrentRow(1);

  // Every device: the rows are the recording sensor's (one-minute rows at
  // records 2 and 62, before 129 - 60); the empty port keeps its column,
  // its cells empty.
  w.CheckBoxAllDevice->setChecked(true);
  rec.clear();
  w.MnSaveToTxtClick();
  ASSERT_TRUE(rec.texts().empty()) << rec.texts()[0];
  const std::string out = readBack(python, csv);
  const std::string expected =
      "csv:PM2.5【ug/m^3】|PM2.5【ug/m^3】|时间\n"
      "csv:|131.5|2024-03-05 16:01:51\n"
      "csv:|191.5|2024-03-05 16:02:51\n"
      "columns:PM2.5【ug/m^3】|PM2.5【ug/m^3】.1|时间\n"
      "pandas:|131.5|2024-03-05T16:01:51\n"
      "pandas:|191.5|2024-03-05T16:02:51\n";
  EXPECT_EQ(out, expected);
}

}  // namespace

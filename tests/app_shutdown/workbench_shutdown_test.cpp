// The whole program ending the way an operator ends it: after curves were
// drawn, while the cloud download window is open, and while a message box is
// open; and its start: the command line as typed, what a crash left behind. Each run is the real program (application object, windows, event
// loop, teardown) in a child process, driven by a script of timed steps; the
// child must end by itself with exit code 0 and its settings saved. Under
// the sanitizer build a fault in the teardown ends the child with a report
// instead.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/cloud_download_fm.h"
#include "app/form_main.h"
#include "app/form_select_device.h"
#include "app/workbench_run.h"
#include "model/ini_file.h"
#include "platform/files.h"

namespace {

using Step = std::function<void(const app::AppWindows&)>;

// Exit codes of the child besides 0 (and the program's own).
constexpr int kDidNotEnd = 3;
constexpr int kSettingsNotSaved = 4;
constexpr int kWrongPages = 5;
constexpr int kStaleFileLeft = 6;
constexpr int kDoesNotFit = 7;

// The steps of one run, owned by the selection window. Each step first
// schedules the next one, so a step that opens a modal window lets the
// following steps run inside it.
class Script : public QObject {
 public:
  Script(const app::AppWindows& w, std::vector<Step> steps)
      : QObject(w.FormSelectDevice), w_(w), steps_(std::move(steps)) {}
  size_t size() const { return steps_.size(); }
  void run(size_t k) {
    if (k >= steps_.size()) return;
    QTimer::singleShot(30, this, [this, k] { run(k + 1); });
    steps_[k](w_);
  }

 private:
  app::AppWindows w_;
  std::vector<Step> steps_;
};

// Runs the program (with `option` on its command line, when given) with
// `steps`, 30 ms apart, then exits the process with the program's code. A
// program still running 10 s after the last step exits with kDidNotEnd.
// `beforeStart` runs in the program's fresh folder before the program does.
[[noreturn]] void RunScripted(std::vector<Step> steps, const char* option = nullptr,
                              const std::function<void()>& beforeStart = {}) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char tmpl[] = "/tmp/wb_shutdown_XXXXXX";
  platform::SetProgramDir(mkdtemp(tmpl));
  if (beforeStart) beforeStart();
  static char name[] = "DravoCalibrate";
  static std::string optionText;
  static char* argv[3];
  static int argc;
  optionText = option ? option : "";
  argv[0] = name;
  argv[1] = option ? optionText.data() : nullptr;
  argc = option ? 2 : 1;
  const int rc = app::RunWorkbench(argc, argv, [&steps](const app::AppWindows& w) {
    auto* script = new Script(w, std::move(steps));
    QTimer::singleShot(30, script, [script] { script->run(0); });
    auto* guard = new QTimer(script);
    QObject::connect(guard, &QTimer::timeout, [] { std::_Exit(kDidNotEnd); });
    guard->start(static_cast<int>(script->size()) * 30 + 10000);
  });
  if (rc != 0) std::exit(rc);
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  if (ini.ReadInteger("Set", "m_DataNoOld") == 0) std::exit(kSettingsNotSaved);
  std::exit(rc);
}

// Three file devices with 500 records each, drawn as PM2.5 curves.
void DrawCurves(const app::AppWindows& w) {
  TFormMain& f = *w.FormMain;
  for (int k = 0; k < 3; ++k) {
    f.m_MonitorDevice->m_AirFile.AddComputedDevice(k);
    SRecordData* s = f.LiveStore(k);
    for (int i = 0; i < 500; ++i) {
      SAirData a{};
      a.m_PM25 = static_cast<uint16_t>(100 + i + 50 * k);
      SRecordData_AppendRecord(s, a);
    }
  }
  f.MnPM252Click();
}

const Step kOk = [](const app::AppWindows& w) { w.FormSelectDevice->ButtonOKClick(); };
const Step kWait = [](const app::AppWindows&) {};
const Step kCloseMain = [](const app::AppWindows& w) { w.FormMain->close(); };

TEST(WorkbenchShutdown, EndsCleanlyAfterCurvesWereDrawn) {
  EXPECT_EXIT(RunScripted({kOk, DrawCurves, kWait, kCloseMain}), ::testing::ExitedWithCode(0), "");
}

TEST(WorkbenchShutdown, EndsCleanlyWhenClosedWithTheCloudWindowOpen) {
  EXPECT_EXIT(RunScripted({kOk, DrawCurves,
                           [](const app::AppWindows& w) { w.FormMain->MnDownDataFromCloudClick(); }, kWait,
                           kCloseMain, kWait,
                           [](const app::AppWindows& w) { w.SCloudDataDownFm->reject(); }}),
              ::testing::ExitedWithCode(0), "");
}

TEST(WorkbenchShutdown, EndsCleanlyWhenClosedWithAMessageBoxOpen) {
  EXPECT_EXIT(RunScripted({kOk, DrawCurves,
                           [](const app::AppWindows& w) {
                             // A bad axis top: the conversion message opens.
                             w.FormMain->EditYTopMax->setText("x");
                             w.FormMain->ButtonAxisTopClick();
                           },
                           kWait, kCloseMain, kWait,
                           [](const app::AppWindows&) {
                             if (QWidget* box = QApplication::activeModalWidget()) box->close();
                           }}),
              ::testing::ExitedWithCode(0), "");
}

TEST(WorkbenchStart, AMistypedOptionEndsTheProgramWithItsUsage) {
  EXPECT_EXIT(RunScripted({}, "--engineerng"), ::testing::ExitedWithCode(2),
              "DravoCalibrate: unknown option: --engineerng\nusage: DravoCalibrate \\[--engineering\\]");
}

TEST(WorkbenchStart, TheEngineeringOptionKeepsTheEngineeringPages) {
  for (const char* option : {static_cast<const char*>(nullptr), "--engineering"}) {
    SCOPED_TRACE(option ? option : "no option");
    const bool want = option != nullptr;
    const Step pagesShown = [want](const app::AppWindows& w) {
      const TFormMain& f = *w.FormMain;
      for (QWidget* page : {f.TabSheet26, f.TabSheet2, f.TabSheet3, f.TabSheet23, f.TabSheet24})
        if (app::IsTabVisible(page) != want) std::_Exit(kWrongPages);
      if (f.MnDebug->isVisible() != want) std::_Exit(kWrongPages);
    };
    EXPECT_EXIT(RunScripted({kOk, pagesShown, kCloseMain}, option), ::testing::ExitedWithCode(0), "");
  }
}

// The main window on a small screen (the offscreen platform given one
// screen of that size): it opens inside the screen with room left for a
// title bar and a taskbar, its status bar shows, and every control of
// every page it shows can be brought into view (pages scroll).
TEST(WorkbenchStart, TheMainWindowFitsASmallScreen) {
  struct Screen {
    int width, height;
    const char* option;
  };
  // Room a desktop takes around a window: frame and title bar, taskbar.
  constexpr int kFrameWidth = 16, kTitleAndTaskbar = 72;
  for (const Screen& sc : {Screen{1366, 768, nullptr}, Screen{1366, 768, "--engineering"}, Screen{1600, 900, nullptr}}) {
    const std::string name =
        std::to_string(sc.width) + "x" + std::to_string(sc.height) + (sc.option ? "_engineering" : "");
    SCOPED_TRACE(name);
    const auto screen = [sc] {
      const std::string config = platform::ProgramPath("screen.json");
      const std::string json = "{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": " +
                               std::to_string(sc.width) + ", \"height\": " + std::to_string(sc.height) + "}]}";
      if (!platform::WriteFileAtomic(config, json)) std::_Exit(kDoesNotFit);
      setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    };
    const Step fits = [sc, name](const app::AppWindows& w) {
      TFormMain& f = *w.FormMain;
      bool ok = true;
      auto fail = [&ok](const std::string& what) {
        std::fprintf(stderr, "%s\n", what.c_str());
        ok = false;
      };
      auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
      };
      auto settle = [] {
        for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
      };
      settle();
      const QRect screenRect = f.screen()->geometry();
      if (screenRect.size() != QSize(sc.width, sc.height)) fail("screen " + text(screenRect));
      // The window opens maximised inside the screen, and it can be as
      // small as the room a desktop leaves it.
      const QSize room(sc.width - kFrameWidth, sc.height - kTitleAndTaskbar);
      const QSize least = f.minimumSizeHint().expandedTo(f.minimumSize());
      if (least.width() > room.width() || least.height() > room.height())
        fail("smallest window " + std::to_string(least.width()) + "x" + std::to_string(least.height()));
      if (!f.isMaximized() || !screenRect.contains(f.frameGeometry())) fail("window " + text(f.frameGeometry()));
      // Where the window shows (client area), above the status bar.
      const QRect shown = QRect(f.mapToGlobal(QPoint(0, 0)), f.size()) & screenRect;
      const QRect bar(f.StatusBar1->mapToGlobal(QPoint(0, 0)), f.StatusBar1->size());
      if (!f.StatusBar1->isVisible() || bar.height() < 10 || !shown.contains(bar)) fail("status bar " + text(bar));
      const QRect above(shown.topLeft(), QPoint(shown.right(), bar.top() - 1));

      for (int i = 0; i < f.PanelRight->count(); ++i) {
        if (!f.PanelRight->isTabVisible(i)) continue;
        QWidget* page = f.PanelRight->widget(i);
        f.PanelRight->setCurrentIndex(i);
        settle();
        for (QWidget* c : page->findChildren<QWidget*>()) {
          const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                               qobject_cast<QAbstractItemView*>(c) || qobject_cast<QAbstractSlider*>(c) ||
                               qobject_cast<QPlainTextEdit*>(c);
          if (!control || qobject_cast<QScrollBar*>(c) || !c->isVisibleTo(page)) continue;
          // Scrolled into view where its page scrolls: at least a corner
          // to click shows.
          QRect view = above;
          for (QWidget* a = c->parentWidget(); a && a != &f; a = a->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(a); area && area->widget()) {
              const QPoint mid = c->mapTo(area->widget(), c->rect().center());
              area->ensureVisible(mid.x(), mid.y(), c->width() / 2, c->height() / 2);
              settle();
              view &= QRect(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
            }
          const QRect at = QRect(c->mapToGlobal(QPoint(0, 0)), c->size()) & view;
          if (at.height() < std::min(c->height(), 16) || at.width() < std::min(c->width(), 16))
            fail("out of reach on page " + f.PanelRight->tabText(i).toStdString() + ": " +
                 c->objectName().toStdString() + " " + text(QRect(c->mapToGlobal(QPoint(0, 0)), c->size())));
        }
        if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
          f.grab().save(QString::fromStdString(std::string(dir) + "/form_main_" + name + "_page" +
                                               std::to_string(i) + ".png"));
      }
      if (!ok) std::_Exit(kDoesNotFit);
      // Closed here: a next step would come while this one lets events run.
      f.close();
    };
    EXPECT_EXIT(RunScripted({kOk, fits}, sc.option, screen), ::testing::ExitedWithCode(0), "");
  }
}

// A save cut short by a crash left its temporary beside a recording; the
// next start removes it before the operator sees anything, and keeps the
// recording.
TEST(WorkbenchStart, TemporariesACrashLeftAreGoneAtTheNextStart) {
  const std::string temp = "PCUsbData/dev1_150814_103045.str.tmpQ1w2E3";
  const std::string kept = "PCUsbData/dev1_150814_103045.str";
  const auto leftBehind = [&] {
    platform::EnsureDir(platform::ProgramPath("PCUsbData"));
    // The recording first: writing it clears its own temporaries.
    for (const std::string& n : {kept, temp})
      if (!platform::WriteFileAtomic(platform::ProgramPath(n), std::string("x"))) std::_Exit(kStaleFileLeft);
  };
  const Step checked = [&](const app::AppWindows&) {
    if (std::filesystem::exists(platform::ProgramPath(temp)) || !std::filesystem::exists(platform::ProgramPath(kept)))
      std::_Exit(kStaleFileLeft);
  };
  EXPECT_EXIT(RunScripted({checked, kOk, kCloseMain}, nullptr, leftBehind), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// Acquisition goes on while a message or question box is open. The boxes
// are the program's own (real modal boxes from its message hooks), each
// held open over 10 s of acquisition ticks while two simulated sensors go
// on measuring once a second; the ticks come from the window's own timer,
// made fast, with the fake clock giving each tick its 200 ms.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/modal_hook.h"
#include "app/qt_hooks.h"
#include "form_main_fixture.h"

using app::Utf8;
using testsupport::FormMainTest;

namespace {

constexpr int kTicksHeld = 50;  // 10 s of 200 ms ticks

// One box as it was seen while it was open.
struct BoxSeen {
  std::string text;
  int ticks = 0;     // acquisition ticks while it was open
  int sent = 0;      // measurements the sensors sent meanwhile
  int recorded = 0;  // records the window stored meanwhile
};

class MessageBoxTest : public FormMainTest {
 protected:
  void TearDown() override {
    closer_.stop();
    if (savedHooks_) platform::hooks() = *savedHooks_;
    app::ResetModalHooks();
    FormMainTest::TearDown();
  }

  // Two sensors whose ids and PM2.5 maps the window has read; then the
  // window's timer ticks every few milliseconds and the boxes are real ones.
  TFormMain& bench() {
    TFormMain& w = make();
    openReadSensors({240, 240}, 20, 0x1A, 0x20);
    EXPECT_TRUE(readSensors());
    w.ButtonScaleCalibrate->setEnabled(true);
    rec.clear();

    // Each tick is 200 ms of the fake clock; every fifth one each sensor
    // sends a measurement first, and the sensors answer what they were sent.
    auto tick = w.Timer1->OnTimer;
    w.Timer1->OnTimer = [this, tick] {
      clock.advanceMs(200);
      ++ticks_;
      if (measuring_ && ticks_ % 5 == 0) sendMeasurement();
      pollSensors();
      tick();
    };
    w.Timer1->SetInterval(5);
    w.Timer1->SetEnabled(true);

    savedHooks_ = std::make_unique<platform::Hooks>(platform::hooks());
    app::InstallQtHooks();
    closer_.setInterval(2);
    QObject::connect(&closer_, &QTimer::timeout, [this] { watchBox(); });
    closer_.start();
    return w;
  }

  void sendMeasurement() {
    for (size_t s = 0; s < sensors.size(); ++s)
      ASSERT_TRUE(sensors[s]->sim.sendData(uint16_t(1000 + sent_), uint16_t(2000 + 100 * s + sent_)));
    ++sent_;
  }

  int recorded() const { return (form->LiveStore(0)->m_LastIndex + 1) + (form->LiveStore(1)->m_LastIndex + 1); }

  // Notes the box that is open; after kTicksHeld ticks answers it the way
  // the operator would. When the ticks have stopped it gives up after 30 s
  // (the test then fails on the ticks counted).
  void watchBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (box != open_) {
      open_ = box;
      boxes.push_back({Utf8(box->text()), 0, 0, 0});
      openTick_ = ticks_;
      openSent_ = 2 * sent_;
      openRecorded_ = recorded();
      openFor_.start();
    }
    if (ticks_ - openTick_ < kTicksHeld && openFor_.elapsed() < 30000) return;
    BoxSeen& b = boxes.back();
    b.ticks = ticks_ - openTick_;
    b.sent = 2 * sent_ - openSent_;
    b.recorded = recorded() - openRecorded_;
    open_ = nullptr;
    QAbstractButton* answer = box->button(QMessageBox::Yes);
    (answer ? answer : box->button(QMessageBox::Ok))->click();
  }

  // Runs the event loop until `done` (bounded).
  static void pumpUntil(const std::function<bool()>& done, int boundMs = 120000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < boundMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  std::vector<BoxSeen> boxes;
  bool measuring_ = true;
  int ticks_ = 0;
  int sent_ = 0;

 private:
  std::unique_ptr<platform::Hooks> savedHooks_;
  QTimer closer_;
  QMessageBox* open_ = nullptr;
  int openTick_ = 0, openSent_ = 0, openRecorded_ = 0;
  QElapsedTimer openFor_;
};

TEST_F(MessageBoxTest, TicksGoOnWhileAnyBoxIsOpenAndNoFrameIsLost) {
  TFormMain& w = bench();
  // A folder that is a regular file: nothing can be written below it.
  ASSERT_TRUE(platform::WriteFileAtomic(platform::ProgramPath("plain"), std::string("x")));
  const std::string unwritable = platform::ProgramPath("plain") + "/x.csv";

  // The calibration's question (asked by the operator's click), then its
  // result (raised inside a tick once the last point was echoed).
  w.m_MonitorDevice->m_CurrentDevice = 0;
  w.EditOldPM25->setText("100");
  w.EditNewPM25->setText("120");
  w.ButtonScaleCalibrateClick();
  pumpUntil([&] { return boxes.size() >= 2 && !QApplication::activeModalWidget(); });

  // An export and a save that fail: their errors while acquisition runs.
  app::modalHooks().saveFileName = [&](const std::string&, const std::string&, const std::string&) {
    return unwritable;
  };
  w.ButtonOutToExcelClick();
  w.MnSaveStrFilesClick();

  ASSERT_EQ(boxes.size(), 4u);
  const char* expected[] = {"", "PM2.5标定设置完成！", "Save File Error:", "Save File Error:"};
  for (size_t i = 0; i < boxes.size(); ++i) {
    const BoxSeen& b = boxes[i];
    SCOPED_TRACE(b.text);
    EXPECT_EQ(b.text.rfind(expected[i], 0), 0u);
    EXPECT_GE(b.ticks, kTicksHeld);
    // Ten measurements of each sensor arrived meanwhile and were stored
    // (the newest two may still wait for their tick).
    EXPECT_GE(b.sent, 20);
    EXPECT_GE(b.recorded, b.sent - 2);
  }

  // Once the sensors stop, everything they sent is in the stores, in order.
  measuring_ = false;
  pumpUntil([&] { return recorded() == 2 * sent_; });
  for (int s = 0; s < 2; ++s) {
    const SRecordData* store = w.LiveStore(s);
    ASSERT_EQ(store->m_LastIndex + 1, sent_) << s;
    for (int k = 0; k < sent_; ++k) {
      ASSERT_EQ(store->m_Records[k].m_PM25, 1000 + k) << s << ":" << k;
      ASSERT_EQ(store->m_Records[k].m_PM10, 2000 + 100 * s + k) << s << ":" << k;
    }
  }
}

}  // namespace

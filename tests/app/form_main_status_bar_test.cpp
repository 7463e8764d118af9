// The status bar of the main window on a 1366 x 768 screen after a long
// run: every panel's whole text can be read (in the panel or, where it is
// cut, in its tooltip), and the tick's period stays in sight.
#include <QApplication>
#include <QLabel>

#include "form_main_fixture.h"

using testsupport::FormMainTest;

namespace {

class StatusBarTest : public FormMainTest {};

// Whether the label shows `text` whole.
bool ShowsWhole(const QLabel* l, const QString& text) {
  return l->isVisible() && l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(text);
}

TEST_F(StatusBarTest, EveryPanelReadableAndTheTickPeriodInSightOnASmallScreen) {
  struct Case {
    const char* name;
    bool lan;
    std::string lost;  // what the lost-device label says
  };
  const Case cases[] = {
      {"serial only", false, ""},
      {"LAN on, a sensor lost", true, "设备12已断开（/dev/serial/by-id/usb-Acme_USB_Serial_A50285BI-if00-port0）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFormMain& w = make();
    SMonitorDevice& md = *w.m_MonitorDevice;
    md.m_UseEthernet = c.lan ? 1 : 0;
    // The room a maximised window gets on 1366 x 768 beside a frame, a
    // title bar and a taskbar.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1350, 696);
    w.show();

    // A long run: large counters, then one tick writes panels 0, 3 and 4.
    w.m_TimerCount = 1234566;
    w.m_PollErrors = 1234;
    SKVTDecode& d = md.m_Decode;
    d.m_Type3Frames = 12345;
    d.m_MultiFrames = 12345;
    d.m_ValidFrames = 12345678;
    d.m_DataFrames = 12345678;
    d.m_LongFrames = 12345678;
    d.m_ReadCount = 12345678;
    w.Timer1Timer();
    // Panels 1 and 2 as the measurement counts of devices 0 and 1 write
    // them, 5 as the relay's automatic does.
    w.StatusBar1->SetPanelText(1, "1210 TimerSec=241.999999940395");
    w.StatusBar1->SetPanelText(2, "1210 TimerSec=242.000000059605");
    w.StatusBar1->SetPanelText(5, "净化器已关闭=1234;mBDPM25Data=123.4;m_StateNo=2");
    w.LabelLostDevices->setText(QString::fromStdString(c.lost));
    for (int k = 0; k < 3; ++k) QApplication::processEvents();

    ASSERT_EQ(w.StatusBar1->PanelCount(), 6);
    ASSERT_EQ(w.StatusBar1->PanelText(0).rfind("TimerCount=1234567;MSec=", 0), 0u) << w.StatusBar1->PanelText(0);
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE("panel " + std::to_string(i));
      const QLabel* p = w.StatusBar1->Panel(i);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(ShowsWhole(p, p->text()) || p->toolTip() == p->text())
          << w.StatusBar1->PanelText(i) << " in " << p->contentsRect().width() << " px";
    }
    // The tick's period, whole and inside the window.
    const QLabel* tick = w.StatusBar1->Panel(0);
    EXPECT_TRUE(ShowsWhole(tick, tick->text())) << tick->contentsRect().width() << " px";
    EXPECT_LE(tick->mapTo(&w, QPoint(tick->width(), 0)).x(), w.width());
    w.hide();
    form.reset();
  }
}

}  // namespace

/*
 * Checks app::ShowModal and the file-dialog wrappers, both in their default behaviour and with
 * scripted hooks installed through app::modalHooks(). By default, ShowModal shows a plain widget
 * application-modal and runs until the widget is closed or deleted. It returns the widget's
 * "modalResult" property, or 0 when that is unset or the widget is gone, and then sets the
 * modality back to non-modal. A QDialog gives its exec result, and nullptr gives 0. The fixture's
 * destructor calls ResetModalHooks, so no hook carries over into the next test.
 */
#include "app/modal_hook.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ModalHookTest : public ::testing::Test {
 protected:
  ~ModalHookTest() override { app::ResetModalHooks(); }
};

TEST_F(ModalHookTest, PlainWindowRunsUntilClosedAndGivesItsResult) {
  QWidget w;
  // A zero-delay single shot only fires once the event loop inside ShowModal is running, so these
  // checks see the window while it is shown.
  QTimer::singleShot(0, &w, [&w] {
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowModality(), Qt::ApplicationModal);
    w.setProperty("modalResult", 7);
    w.close();
  });
  EXPECT_EQ(app::ShowModal(&w), 7);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.windowModality(), Qt::NonModal);
}

TEST_F(ModalHookTest, WindowDeletedWhileShownEndsTheLoop) {
  auto* w = new QWidget;
  QTimer::singleShot(0, w, [w] { w->deleteLater(); });
  EXPECT_EQ(app::ShowModal(w), 0);
}

TEST_F(ModalHookTest, DialogGivesItsExecResult) {
  QDialog d;
  QTimer::singleShot(0, &d, [&d] { d.accept(); });
  EXPECT_EQ(app::ShowModal(&d), QDialog::Accepted);
  QTimer::singleShot(0, &d, [&d] { d.reject(); });
  EXPECT_EQ(app::ShowModal(&d), QDialog::Rejected);
  EXPECT_EQ(app::ShowModal(nullptr), 0);
}

TEST_F(ModalHookTest, ScriptedHooksAnswerAndResetRestoresTheDialogs) {
  auto& h = app::modalHooks();
  std::string asked;
  h.openFileName = [&](const std::string& title, const std::string& dir, const std::string& filter) {
    asked = title + "|" + dir + "|" + filter;
    return std::string("/tmp/a.str");
  };
  h.openFileNames = [](const std::string&, const std::string&, const std::string&) {
    return std::vector<std::string>{"a", "b"};
  };
  h.saveFileName = [](const std::string&, const std::string&, const std::string&) { return std::string("s"); };
  h.selectDirectory = [](const std::string&, const std::string&) { return std::string("d"); };
  // The hooked showModal returns 3 without ever showing the widget, which the visibility check
  // below confirms.
  h.showModal = [](QWidget*) { return 3; };
  EXPECT_EQ(app::OpenFileName("t", "/x", "*.str"), "/tmp/a.str");
  EXPECT_EQ(asked, "t|/x|*.str");
  EXPECT_EQ(app::OpenFileNames("", "", ""), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(app::SaveFileName("", "", ""), "s");
  EXPECT_EQ(app::SelectDirectory("", ""), "d");
  QWidget w;
  EXPECT_EQ(app::ShowModal(&w), 3);
  EXPECT_FALSE(w.isVisible());

  app::ResetModalHooks();
  QTimer::singleShot(0, &w, [&w] { w.close(); });
  EXPECT_EQ(app::ShowModal(&w), 0);
}

}  // namespace

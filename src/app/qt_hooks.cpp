/*
 * Fills the platform hook table with Qt message boxes, yes/no questions and the desktop URL
 * opener. Each box is parented on whatever window is active when it opens. An empty title falls
 * back to the application's display name.
 */
#include "app/qt_hooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "platform/hooks.h"

namespace app {
namespace {

QMessageBox::Icon IconOf(platform::MsgKind kind) {
  switch (kind) {
    case platform::MsgKind::Info: return QMessageBox::Information;
    case platform::MsgKind::Warning: return QMessageBox::Warning;
    case platform::MsgKind::Error:
    // Error and Stop share the critical icon.
    case platform::MsgKind::Stop: return QMessageBox::Critical;
  }
  // Reached only for a value outside the listed kinds.
  return QMessageBox::Information;
}

QString TitleOr(const std::string& title) {
  return title.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(title);
}

}  // namespace

void InstallQtHooks() {
  auto& h = platform::hooks();
  h.message = [](const std::string& text, const std::string& title, platform::MsgKind kind) {
    QMessageBox box(IconOf(kind), TitleOr(title), QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    // exec blocks until the operator dismisses the box.
    box.exec();
  };
  h.askYesNo = [](const std::string& text, const std::string& title) {
    return QMessageBox::question(QApplication::activeWindow(), TitleOr(title), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  h.askYesNoCancel = [](const std::string& text, const std::string& title) {
    switch (QMessageBox::question(QApplication::activeWindow(), TitleOr(title), QString::fromStdString(text),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
      case QMessageBox::Yes: return platform::Answer::Yes;
      case QMessageBox::No: return platform::Answer::No;
      default: return platform::Answer::Cancel;
    }
  };
  h.openUrl = [](const std::string& url) {
    // Returns whether the desktop services could open the URL.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
}

}  // namespace app

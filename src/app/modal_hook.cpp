/*
 * Routes modal windows and file dialogs through one replaceable set of hooks held in a
 * function-local static. Each public call uses its hook when set and falls back to the real Qt
 * version when that member is empty. ResetModalHooks restores all five real functions. Plain
 * widgets get modal behaviour from a local event loop that ends when the widget is hidden or
 * destroyed, and they report their result through a property.
 */
#include "app/modal_hook.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

namespace app {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Ends a local event loop when the watched window is hidden (closed).
class HideWatcher : public QObject {
 public:
  HideWatcher(QWidget* w, QEventLoop* loop) : loop_(loop) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    // Returning false lets the hide event reach the widget as usual.
    if (e->type() == QEvent::Hide) loop_->quit();
    return false;
  }

 private:
  QEventLoop* loop_;
};

// A plain widget shown modally runs a local event loop until it is hidden;
// its result is read from the "modalResult" property (0 when unset).
int RealShowModal(QWidget* w) {
  if (!w) return 0;
  // A QDialog has its own modal loop and result, so exec is used directly.
  if (auto* dlg = qobject_cast<QDialog*>(w)) return dlg->exec();
  // The guard turns null if the widget is deleted while the loop runs; the destroyed connection
  // also ends the loop in that case.
  QPointer<QWidget> guard(w);
  const Qt::WindowModality oldModality = w->windowModality();
  w->setWindowModality(Qt::ApplicationModal);
  // Reset to 0 so that a window closed without setting a result reports 0.
  w->setProperty("modalResult", 0);
  QEventLoop loop;
  HideWatcher watcher(w, &loop);
  QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
  w->show();
  // If show left the window hidden, no Hide event would ever end the loop, so the loop is not
  // entered.
  if (w->isVisible()) loop.exec(QEventLoop::DialogExec);
  if (!guard) return 0;
  guard->removeEventFilter(&watcher);
  // The filter and the modality are restored, so later non-modal shows behave as before.
  guard->setWindowModality(oldModality);
  return guard->property("modalResult").toInt();
}

std::string RealOpenFileName(const std::string& title, const std::string& dir, const std::string& filter) {
  // Dialogs open over the active window; a cancelled dialog yields an empty string.
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(title), Q(dir), Q(filter)).toStdString();
}

std::vector<std::string> RealOpenFileNames(const std::string& title, const std::string& dir,
                                           const std::string& filter) {
  std::vector<std::string> out;
  for (const QString& f : QFileDialog::getOpenFileNames(QApplication::activeWindow(), Q(title), Q(dir), Q(filter)))
    out.push_back(f.toStdString());
  return out;
}

std::string RealSaveFileName(const std::string& title, const std::string& dir, const std::string& filter) {
  return QFileDialog::getSaveFileName(QApplication::activeWindow(), Q(title), Q(dir), Q(filter)).toStdString();
}

std::string RealSelectDirectory(const std::string& title, const std::string& dir) {
  return QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title), Q(dir)).toStdString();
}

ModalHooks RealHooks() {
  ModalHooks h;
  h.showModal = RealShowModal;
  h.openFileName = RealOpenFileName;
  h.openFileNames = RealOpenFileNames;
  h.saveFileName = RealSaveFileName;
  h.selectDirectory = RealSelectDirectory;
  return h;
}

}  // namespace

ModalHooks& modalHooks() {
  // Initialised once, on first use, with the real dialogs; tests replace members through the
  // returned reference.
  static ModalHooks hooks = RealHooks();
  return hooks;
}

void ResetModalHooks() { modalHooks() = RealHooks(); }

int ShowModal(QWidget* w) {
  auto& h = modalHooks();
  return h.showModal ? h.showModal(w) : RealShowModal(w);
}

std::string OpenFileName(const std::string& title, const std::string& dir, const std::string& filter) {
  auto& h = modalHooks();
  return h.openFileName ? h.openFileName(title, dir, filter) : RealOpenFileName(title, dir, filter);
}

std::vector<std::string> OpenFileNames(const std::string& title, const std::string& dir,
                                       const std::string& filter) {
  auto& h = modalHooks();
  return h.openFileNames ? h.openFileNames(title, dir, filter) : RealOpenFileNames(title, dir, filter);
}

std::string SaveFileName(const std::string& title, const std::string& dir, const std::string& filter) {
  auto& h = modalHooks();
  return h.saveFileName ? h.saveFileName(title, dir, filter) : RealSaveFileName(title, dir, filter);
}

std::string SelectDirectory(const std::string& title, const std::string& dir) {
  auto& h = modalHooks();
  return h.selectDirectory ? h.selectDirectory(title, dir) : RealSelectDirectory(title, dir);
}

}  // namespace app

// Small widgets and helpers with the class library's rules that the windows
// rely on: a radio group whose click handler also fires when code changes
// the index, a memo whose empty text has 0 lines, a status bar of fixed
// panels, and tab pages that can be hidden while the page stays in place.
#pragma once

#include <QGroupBox>
#include <QStatusBar>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QPlainTextEdit;
class QTabWidget;
class QVBoxLayout;

namespace app {

class VclRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  VclRadioGroup(const QString& caption, const std::vector<std::string>& items, QWidget* parent = nullptr);

  // Fired when the index changes, whether by the operator or by code.
  std::function<void()> OnClick;

  int ItemIndex() const;
  // -1 clears the choice (no handler then).
  void SetItemIndex(int i);
  int Count() const;

 private:
  QButtonGroup* group_;
  QVBoxLayout* box_;
};

// A status bar of fixed panels (widths in pixels).
class VclStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  VclStatusBar(const std::vector<int>& widths, QWidget* parent = nullptr);
  // The whole text is also the panel's tooltip, readable where the panel
  // cuts it.
  void SetPanelText(int i, const std::string& text);  // i outside: nothing
  // Panel i grows to show its whole text (never narrower than at start).
  void KeepWhole(int i);
  std::string PanelText(int i) const;                  // i outside: ""
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  QLabel* Panel(int i) const;                          // i outside: null

 private:
  std::vector<QLabel*> panels_;
  std::vector<int> leastWidths_;
  std::vector<bool> whole_;
};

// Lines of a memo as the class library counts them: an empty memo has none.
int MemoLineCount(const QPlainTextEdit* memo);
std::string MemoLine(const QPlainTextEdit* memo, int i);

// Tab page visibility inside its page control (the page keeps its place).
void SetTabVisible(QWidget* page, bool on);
bool IsTabVisible(const QWidget* page);
// Makes a page scroll when it is taller or wider than the room it gets: its
// layout and controls move into a scroll area that fills the page, and the
// page itself (what the page control and the handlers know) stays.
void ScrollPage(QWidget* page);

// Components built in code get the name the handlers and tests know them by.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption);
QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text = "");
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* caption, bool checked = false);
// A menu item, appended or put before `before`.
QAction* MakeMenuItem(QMenu* menu, const char* name, const char* caption, QAction* before = nullptr);

// The number in an edit, converted as the class library converts: bad text
// (or no edit) throws platform::ConvertError with the library's message.
int EditInt(const QLineEdit* e);
double EditFloat(const QLineEdit* e);
// A list box whose click handler (OnListBoxClick) runs as the class
// library runs it (see vcl_list_box.h).
QListWidget* MakeListBox(QWidget* parent, const char* name, const std::vector<std::string>& items = {});

// Text of a widget as UTF-8.
std::string Utf8(const QString& s);
QString Q(const std::string& s);

}  // namespace app

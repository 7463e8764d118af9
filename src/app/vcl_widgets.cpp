/*
 * Builds named widgets and gives Qt widgets the class library's rules: radio groups report index
 * changes, status bars keep fixed label panels, and an empty memo counts no lines. Tab pages are
 * found through their enclosing QTabWidget, and a page's layout can move into a scroll area. Text
 * passes between std::string and QString as UTF-8 through Utf8 and Q, and each Make function names
 * its widget through Named.
 */
#include "app/vcl_widgets.h"

#include "app/vcl_list_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/number_text.h"

namespace app {

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
  return Named(new QPushButton(QString::fromUtf8(caption), parent), name);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text) {
  return Named(new QLineEdit(QString::fromUtf8(text), parent), name);
}

QAction* MakeMenuItem(QMenu* menu, const char* name, const char* caption, QAction* before) {
  auto* a = Named(new QAction(QString::fromUtf8(caption), menu), name);
  if (before)
    menu->insertAction(before, a);
  else
    menu->addAction(a);
  return a;
}

// A null edit is converted as empty text, so it goes through the same conversion as an edit left
// blank.
int EditInt(const QLineEdit* e) { return platform::StrToInt(e ? Utf8(e->text()) : std::string()); }
double EditFloat(const QLineEdit* e) { return platform::StrToFloat(e ? Utf8(e->text()) : std::string()); }

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* c = Named(new QCheckBox(QString::fromUtf8(caption), parent), name);
  c->setChecked(checked);
  return c;
}

QListWidget* MakeListBox(QWidget* parent, const char* name, const std::vector<std::string>& items) {
  // Built as a VclListBox so OnListBoxClick can find it by qobject_cast later.
  QListWidget* l = Named(new VclListBox(parent), name);
  for (const auto& s : items) l->addItem(Q(s));
  return l;
}

VclRadioGroup::VclRadioGroup(const QString& caption, const std::vector<std::string>& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), box_(new QVBoxLayout(this)) {
  group_->setExclusive(true);
  int id = 0;
  for (const auto& t : items) {
    auto* b = new QRadioButton(Q(t), this);
    group_->addButton(b, id++);
    box_->addWidget(b);
  }
  // idToggled fires for the button losing the check and for the one gaining it; reacting only to
  // the checked one runs OnClick once per index change, whether the operator or SetItemIndex made
  // it.
  connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked && OnClick) OnClick();
  });
}

int VclRadioGroup::ItemIndex() const { return group_->checkedId(); }

int VclRadioGroup::Count() const { return static_cast<int>(group_->buttons().size()); }

void VclRadioGroup::SetItemIndex(int i) {
  if (i < 0 || i >= Count()) {
    // Clearing an exclusive group needs the exclusivity off for a moment.
    if (auto* b = group_->checkedButton()) {
      group_->setExclusive(false);
      // Only an uncheck happens here, which the handler above ignores, so clearing runs no
      // OnClick.
      b->setChecked(false);
      group_->setExclusive(true);
    }
    return;
  }
  // Checking the button that is already checked toggles nothing, so setting the same index again
  // runs no handler.
  if (auto* b = group_->button(i)) b->setChecked(true);
}

VclStatusBar::VclStatusBar(const std::vector<int>& widths, QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  for (int w : widths) {
    auto* l = new QLabel(this);
    // Half the given width is the floor, and the stretch equals the width, so extra room is shared
    // in proportion; widths 100 and 300 give floors 50 and 150.
    l->setMinimumWidth(w / 2);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    addWidget(l, w);
    panels_.push_back(l);
    leastWidths_.push_back(w / 2);
    whole_.push_back(false);
  }
}

void VclStatusBar::SetPanelText(int i, const std::string& text) {
  if (i < 0 || i >= PanelCount()) return;
  QLabel* l = panels_[size_t(i)];
  const QString t = Q(text);
  // Same text: the label, tooltip and width are left alone.
  if (l->text() == t) return;
  l->setText(t);
  l->setToolTip(t);
  if (!whole_[size_t(i)]) return;
  const QMargins m = l->contentsMargins();
  // Room besides the text: frame on both sides, content margins and the label margin on both
  // sides, plus one pixel below. With floor 50 and text needing 80, the minimum becomes 80 + frame
  // + 1.
  const int frame = 2 * l->frameWidth() + m.left() + m.right() + 2 * l->margin();
  l->setMinimumWidth(std::max(leastWidths_[size_t(i)], l->fontMetrics().horizontalAdvance(t) + frame + 1));
}

void VclStatusBar::KeepWhole(int i) {
  if (i < 0 || i >= PanelCount()) return;
  whole_[size_t(i)] = true;
}

std::string VclStatusBar::PanelText(int i) const {
  if (i < 0 || i >= PanelCount()) return {};
  return Utf8(panels_[size_t(i)]->text());
}

QLabel* VclStatusBar::Panel(int i) const { return i < 0 || i >= PanelCount() ? nullptr : panels_[size_t(i)]; }

int MemoLineCount(const QPlainTextEdit* memo) {
  if (!memo) return 0;
  const QTextDocument* doc = memo->document();
  // A new document still holds one empty block, so without this check an empty memo would count
  // one line.
  if (doc->isEmpty()) return 0;
  return doc->blockCount();
}

std::string MemoLine(const QPlainTextEdit* memo, int i) {
  if (!memo || i < 0 || i >= MemoLineCount(memo)) return {};
  return Utf8(memo->document()->findBlockByNumber(i).text());
}

namespace {
// Walks up through the parents because the page sits in the tab widget's inner stack. It stops at
// the first tab widget; if that widget does not hold the page, the result is null and index -1.
QTabWidget* tabOf(const QWidget* page, int& index) {
  index = -1;
  if (!page) return nullptr;
  // A page's parent is the tab widget's inner stack.
  for (QWidget* p = page->parentWidget(); p; p = p->parentWidget()) {
    if (auto* tw = qobject_cast<QTabWidget*>(p)) {
      index = tw->indexOf(const_cast<QWidget*>(page));
      return index >= 0 ? tw : nullptr;
    }
  }
  return nullptr;
}
}  // namespace

void SetTabVisible(QWidget* page, bool on) {
  int i;
  if (QTabWidget* tw = tabOf(page, i)) tw->setTabVisible(i, on);
}

bool IsTabVisible(const QWidget* page) {
  int i;
  if (QTabWidget* tw = tabOf(page, i)) return tw->isTabVisible(i);
  return false;
}

void ScrollPage(QWidget* page) {
  QLayout* content = page ? page->layout() : nullptr;
  if (!content) return;
  auto* body = new QWidget;
  body->setObjectName(page->objectName() + "Body");
  // Takes the layout from the page, with every control it holds; controls
  // outside it (hidden ones) go along.
  body->setLayout(content);
  // Every direct child of the page moves into the body before the scroll area is made, so the
  // scroll area itself stays on the page.
  for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setParent(body);
  auto* area = new QScrollArea(page);
  area->setObjectName(page->objectName() + "Scroll");
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setWidget(body);
  // A margin-free layout that holds only the scroll area, so the area fills the page.
  auto* fill = new QVBoxLayout(page);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(area);
}

}  // namespace app

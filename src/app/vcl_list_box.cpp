/*
 * Runs OnClick only for operator actions. A key press runs it when the selection before and after
 * the key differs. A mouse press saves the selection so the matching release can compare against
 * it, or use the flag that the itemClicked signal sets.
 */
#include "app/vcl_list_box.h"

#include <QMouseEvent>
#include <algorithm>

namespace app {

VclListBox::VclListBox(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemClicked, this, [this] { clicked_ = true; });
}

VclListBox::Selection VclListBox::selection() const {
  Selection s;
  s.current = currentRow();
  for (const QListWidgetItem* it : selectedItems()) s.rows.push_back(row(it));
  // Sorted, so two selections with the same rows compare equal whatever order selectedItems
  // returns them in.
  std::sort(s.rows.begin(), s.rows.end());
  return s;
}

void VclListBox::click() {
  if (OnClick) OnClick();
}

void VclListBox::keyPressEvent(QKeyEvent* e) {
  const Selection before = selection();
  QListWidget::keyPressEvent(e);
  if (selection() != before) click();
}

void VclListBox::mousePressEvent(QMouseEvent* e) {
  // Only the first press of a pair saves the state; another press before the release keeps the
  // earlier one.
  if (!pressing_) {
    pressing_ = true;
    clicked_ = false;
    pressed_ = selection();
  }
  QListWidget::mousePressEvent(e);
}

// A press (or a drag) that moved the selection and a click on an item both
// count once, when the button is let go.
void VclListBox::mouseReleaseEvent(QMouseEvent* e) {
  QListWidget::mouseReleaseEvent(e);
  if (!pressing_ && !clicked_) return;
  const bool run = clicked_ || (pressing_ && selection() != pressed_);
  pressing_ = false;
  clicked_ = false;
  if (run) click();
}

void OnListBoxClick(QListWidget* list, std::function<void()> handler) {
  auto* box = qobject_cast<VclListBox*>(list);
  if (!box) qFatal("OnListBoxClick: %s is not a VclListBox", qPrintable(list ? list->objectName() : QString()));
  box->OnClick = std::move(handler);
}

}  // namespace app

// A list box with the class library's click rule: its handler runs whenever
// the operator changes the selection, with the mouse or the keyboard (and on
// every mouse click on an item), but not when code sets the selection, so a
// handler that selects rows itself neither recurses nor runs twice.
#pragma once

#include <QListWidget>
#include <functional>
#include <vector>

namespace app {

class VclListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit VclListBox(QWidget* parent = nullptr);

  std::function<void()> OnClick;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  struct Selection {
    int current = -1;
    std::vector<int> rows;
    bool operator==(const Selection&) const = default;
  };
  Selection selection() const;
  void click();

  // From a mouse press to its release: the selection before the press and
  // whether an item was clicked.
  bool pressing_ = false;
  bool clicked_ = false;
  Selection pressed_;
};

// Sets the click handler of a list box made by MakeListBox or as a
// VclListBox.
void OnListBoxClick(QListWidget* list, std::function<void()> handler);

}  // namespace app

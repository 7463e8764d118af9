// The list box's click rule: the operator's mouse clicks and key presses
// that move the selection run the handler once; code that sets the
// selection (the handler itself included) does not run it.
#include "app/vcl_list_box.h"

#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One scenario: the row selected before acting, the operator or code action, how many times
// OnClick must run, and the current row afterwards.
struct Case {
  const char* what;
  int startRow;
  std::function<void(app::VclListBox&)> act;
  int runs;
  int rowAfter;
};

// Centre of a row's rectangle in viewport coordinates, which is where mouseClick on the viewport
// expects its position.
QPoint RowCentre(app::VclListBox& l, int row) { return l.visualItemRect(l.item(row)).center(); }

TEST(VclListBox, OperatorChangesRunTheHandlerAndCodeDoesNot) {
  // Moves that leave the selection as it was, such as Down on the last of five rows or Z with no
  // row starting with that letter, run nothing. A click on the row that is already selected still
  // runs the handler once.
  const Case cases[] = {
      {"down", 0, [](app::VclListBox& l) { QTest::keyClick(&l, Qt::Key_Down); }, 1, 1},
      {"down twice", 0,
       [](app::VclListBox& l) {
         QTest::keyClick(&l, Qt::Key_Down);
         QTest::keyClick(&l, Qt::Key_Down);
       },
       2, 2},
      {"down on the last row", 4, [](app::VclListBox& l) { QTest::keyClick(&l, Qt::Key_Down); }, 0, 4},
      {"end", 1, [](app::VclListBox& l) { QTest::keyClick(&l, Qt::Key_End); }, 1, 4},
      {"a letter key with no matching row", 1, [](app::VclListBox& l) { QTest::keyClick(&l, Qt::Key_Z); }, 0, 1},
      {"mouse click on another row", 0,
       [](app::VclListBox& l) { QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, RowCentre(l, 3)); }, 1, 3},
      {"mouse click on the selected row", 2,
       [](app::VclListBox& l) { QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, RowCentre(l, 2)); }, 1, 2},
      // The click clears the selection (the row stays current): a change too.
      {"mouse click below the rows", 2,
       [](app::VclListBox& l) {
         QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, QPoint(5, l.viewport()->height() - 2));
       },
       1, 2},
      {"a second click below the rows", 2,
       [](app::VclListBox& l) {
         // The first click clears the selection, and the second finds nothing left to change, so
         // the total stays at one run.
         QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, QPoint(5, l.viewport()->height() - 2));
         QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, QPoint(5, l.viewport()->height() - 3));
       },
       1, 2},
      {"code sets the row", 0, [](app::VclListBox& l) { l.setCurrentRow(3); }, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::VclListBox list;
    for (const char* t : {"a", "b", "c", "d", "e"}) list.addItem(t);
    // Five rows fill only the top of a 300-pixel view, so clicks near the viewport's bottom edge
    // land on no row.
    list.resize(200, 300);  // room below the rows
    list.show();
    list.setCurrentRow(c.startRow);
    int runs = 0;
    // The handler is attached only after the start row is set, so that setup selection is never
    // counted.
    list.OnClick = [&] { ++runs; };
    c.act(list);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(list.currentRow(), c.rowAfter);
  }
}

TEST(VclListBox, AHandlerThatSelectsRowsItselfRunsOncePerKey) {
  app::VclListBox list;
  for (const char* t : {"a", "b", "c"}) list.addItem(t);
  list.setCurrentRow(0);
  int runs = 0;
  list.OnClick = [&] {
    ++runs;
    // Selecting a row from inside the handler must not run the handler again: the count stays at 1
    // and the row ends at 2 rather than 1.
    list.setCurrentRow(2);  // as a handler that syncs its own list
  };
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(list.currentRow(), 2);
}

TEST(VclListBox, SpaceInAMultipleSelectionListRuns) {
  app::VclListBox list;
  list.setSelectionMode(QAbstractItemView::MultiSelection);
  for (const char* t : {"a", "b", "c"}) list.addItem(t);
  list.setCurrentRow(1);
  // Row 1 is current but nothing is selected, so Space toggles row 1 into the selection, and that
  // counts as an operator change.
  list.clearSelection();
  int runs = 0;
  list.OnClick = [&] { ++runs; };
  QTest::keyClick(&list, Qt::Key_Space);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(list.item(1)->isSelected());
}

}  // namespace

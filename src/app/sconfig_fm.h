// A plain text editor for the serial-port list file: shows the whole file
// and saves the typed lines back unchecked.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TSConfigFm : public QDialog {
  Q_OBJECT
 public:
  explicit TSConfigFm(QWidget* parent = nullptr);

  void FormShow();
  void ButtonSaveClick();

  // The memo's lines the way the class library counts them: an empty memo
  // has none, and a final line break starts no extra line.
  std::vector<std::string> MemoLines() const;

  std::string m_FileName;

  QLabel* Label1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* ButtonSave = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
};

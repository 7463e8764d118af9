// A plain text editor for the serial-port list file: shows the whole file
// and saves the typed lines back unchecked. The lines keep the ends they
// have in the file (LF, CR LF or a lone CR); lines typed in end as the
// file's lines do.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "platform/text_lines.h"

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

 private:
  // The file as last shown or saved: where a save takes the lines' ends from.
  platform::TextLines m_Shown;
};

/*
 * Edits KVTComList.txt, in the program's folder, as plain text. Each program-driven show reloads
 * the file into the memo and keeps the loaded TextLines in m_Shown. Saving copies m_Shown, swaps
 * in the memo's lines and writes the result, so the rest of what the load kept is reused.
 */
#include "app/sconfig_fm.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

#include "platform/files.h"
#include "platform/hooks.h"

TSConfigFm::TSConfigFm(QWidget* parent) : QDialog(parent), m_FileName(platform::ProgramPath("KVTComList.txt")) {
  setObjectName("SConfigFm");
  setWindowTitle("SConfigFm");
  resize(900, 690);
  auto* root = new QVBoxLayout(this);
  Label1 = new QLabel(QString::fromUtf8("串口信息表"), this);
  Label1->setObjectName("Label1");
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  ButtonSave = new QPushButton(QString::fromUtf8("保存"), this);
  ButtonSave->setObjectName("ButtonSave");
  root->addWidget(Label1);
  root->addWidget(Memo1, 1);
  root->addWidget(ButtonSave, 0, Qt::AlignRight);
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
}

void TSConfigFm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous shows, such as restoring from minimised, keep the memo's edits; only shows the
  // program makes reload the file.
  if (!e->spontaneous()) FormShow();
}

void TSConfigFm::FormShow() {
  // A missing file shows an empty memo; saving creates it.
  m_Shown = {};
  platform::LoadTextFile(m_FileName, m_Shown);
  const std::vector<std::string>& lines = m_Shown.lines;
  QString text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += QString::fromStdString(lines[i]);
  }
  // A final line break ends the last line rather than starting one, so an
  // empty last line needs one of its own to survive a save.
  if (!lines.empty() && lines.back().empty()) text += '\n';
  Memo1->setPlainText(text);
}

std::vector<std::string> TSConfigFm::MemoLines() const {
  std::vector<std::string> lines;
  QString text = Memo1->toPlainText();
  if (text.isEmpty()) return lines;
  // One trailing break is dropped: "a\nb\n" gives two lines, and "a\n\n" gives "a" and an empty
  // line, matching what FormShow adds.
  if (text.endsWith('\n')) text.chop(1);
  for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
  return lines;
}

void TSConfigFm::ButtonSaveClick() {
  platform::TextLines text = m_Shown;
  text.Assign(MemoLines());
  if (!platform::SaveTextFile(m_FileName, text)) {
    platform::ShowMessage("Cannot create file \"" + m_FileName + "\".", "", platform::MsgKind::Error);
    return;
  }
  m_Shown = std::move(text);
}

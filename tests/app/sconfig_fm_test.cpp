#include "app/sconfig_fm.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/message_recorder.h"
#include "support/temp_dir.h"

namespace {

class SConfigFmTest : public ::testing::Test {
 protected:
  SConfigFmTest() : oldDir_(platform::ProgramDir()) { platform::SetProgramDir(dir_.path()); }
  ~SConfigFmTest() override { platform::SetProgramDir(oldDir_); }

  std::string ListPath() const { return dir_.file("KVTComList.txt"); }
  std::string ReadAll() const {
    std::string s;
    platform::ReadWholeFile(ListPath(), s);
    return s;
  }

  TempDir dir_;
  std::string oldDir_;
  platform::MessageRecorder recorder_;
};

TEST_F(SConfigFmTest, WindowAndPathBesideTheProgram) {
  TSConfigFm fm;
  EXPECT_EQ(fm.m_FileName, ListPath());
  EXPECT_EQ(fm.windowTitle().toStdString(), "SConfigFm");
  EXPECT_EQ(fm.width(), 900);
  EXPECT_EQ(fm.height(), 690);
}

TEST_F(SConfigFmTest, ShowLoadsTheFileAndSaveWritesItBack) {
  const std::vector<std::string> lines = {"//00,120,VXA120激光传感器", "// note", "", "03,120,VXA120激光传感器"};
  ASSERT_TRUE(platform::SaveTextLines(ListPath(), lines));
  const std::string before = ReadAll();
  TSConfigFm fm;
  fm.FormShow();
  EXPECT_EQ(fm.Memo1->toPlainText().toStdString(),
            "//00,120,VXA120激光传感器\n// note\n\n03,120,VXA120激光传感器");
  fm.ButtonSaveClick();
  EXPECT_EQ(ReadAll(), before);

  // Typed text is saved as typed, without checks.
  fm.Memo1->setPlainText("00,120,VXA120激光传感器\nnot a port line\n");
  fm.ButtonSaveClick();
  EXPECT_EQ(ReadAll(), "00,120,VXA120激光传感器\nnot a port line\n");
  EXPECT_TRUE(recorder_.entries().empty());
}

// Showing a file and saving it untouched writes the same bytes, empty
// lines at the end included.
TEST_F(SConfigFmTest, ShowThenSaveKeepsTheFile) {
  const std::vector<std::vector<std::string>> files = {
      {"00,120,VXA120激光传感器", ""},
      {"//00,120,VXA120激光传感器", "03,120,VXA120激光传感器", "", ""},
      {""},
      {"", "05,240,VXL240激光检测仪"},
  };
  for (const auto& lines : files) {
    ASSERT_TRUE(platform::SaveTextLines(ListPath(), lines));
    const std::string before = ReadAll();
    TSConfigFm fm;
    fm.FormShow();
    EXPECT_EQ(fm.MemoLines(), lines) << before;
    fm.ButtonSaveClick();
    EXPECT_EQ(ReadAll(), before);
  }
}

// Lists saved by other editors end their lines in CR LF or a lone CR (old
// Mac editors), or mix them: the memo shows them line by line, a save
// keeps each line's own end, and a line typed in ends as the file's lines
// do (CR LF when it has any, else LF when it has any, else CR).
TEST_F(SConfigFmTest, LinesOfAnyEndShowOneByOneAndKeepTheirEnds) {
  const std::string mode = "//00,120,VXA120激光传感器", port3 = "03,120,VXA120激光传感器",
                    port5 = "05,240,VXL240激光检测仪", typed = "07,240,VXL240激光检测仪";
  const struct {
    const char* what;
    std::string file;
    std::string typedInBetween;  // the file once `typed` goes between the first two lines
    std::string typedAtTheEnd;   // the file once `typed` goes last
  } cases[] = {
      {"lone CR", mode + "\r" + port3 + "\r" + port5 + "\r",
       mode + "\r" + typed + "\r" + port3 + "\r" + port5 + "\r",
       mode + "\r" + port3 + "\r" + port5 + "\r" + typed + "\r"},
      {"CR LF", mode + "\r\n" + port3 + "\r\n" + port5 + "\r\n",
       mode + "\r\n" + typed + "\r\n" + port3 + "\r\n" + port5 + "\r\n",
       mode + "\r\n" + port3 + "\r\n" + port5 + "\r\n" + typed + "\r\n"},
      {"mixed, the last line without an end", mode + "\r" + port3 + "\n" + port5,
       mode + "\r" + typed + "\n" + port3 + "\n" + port5,
       mode + "\r" + port3 + "\n" + port5 + "\n" + typed + "\n"},
      {"UTF-8 mark, lone CR", "\xEF\xBB\xBF" + mode + "\r" + port3 + "\r" + port5 + "\r",
       "\xEF\xBB\xBF" + mode + "\r" + typed + "\r" + port3 + "\r" + port5 + "\r",
       "\xEF\xBB\xBF" + mode + "\r" + port3 + "\r" + port5 + "\r" + typed + "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::WriteFileAtomic(ListPath(), c.file));
    TSConfigFm fm;
    fm.FormShow();
    EXPECT_EQ(fm.MemoLines(), (std::vector<std::string>{mode, port3, port5}));
    fm.ButtonSaveClick();
    EXPECT_EQ(ReadAll(), c.file);

    fm.Memo1->setPlainText(QString::fromStdString(mode + "\n" + typed + "\n" + port3 + "\n" + port5));
    fm.ButtonSaveClick();
    EXPECT_EQ(ReadAll(), c.typedInBetween);

    ASSERT_TRUE(platform::WriteFileAtomic(ListPath(), c.file));
    fm.FormShow();
    fm.Memo1->setPlainText(QString::fromStdString(mode + "\n" + port3 + "\n" + port5 + "\n" + typed));
    fm.ButtonSaveClick();
    EXPECT_EQ(ReadAll(), c.typedAtTheEnd);
  }
  EXPECT_TRUE(recorder_.entries().empty());
}

TEST_F(SConfigFmTest, MemoLinesCountLikeTheClassLibrary) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\nb\n\n", {"a", "b", ""}},
  };
  TSConfigFm fm;
  for (const auto& c : cases) {
    fm.Memo1->setPlainText(QString::fromUtf8(c.text));
    EXPECT_EQ(fm.MemoLines(), c.lines) << c.text;
  }
}

TEST_F(SConfigFmTest, MissingFileShowsEmptyMemoAndSaveCreatesIt) {
  TSConfigFm fm;
  fm.Memo1->setPlainText("left over");
  fm.FormShow();
  EXPECT_TRUE(fm.Memo1->toPlainText().isEmpty());
  fm.Memo1->setPlainText("05,240,VXL240激光检测仪");
  fm.ButtonSaveClick();
  EXPECT_EQ(ReadAll(), "05,240,VXL240激光检测仪\n");
  EXPECT_TRUE(recorder_.entries().empty());
}

TEST_F(SConfigFmTest, SaveIntoAFolderThatCannotBeWrittenIsReported) {
  TSConfigFm fm;
  // A plain file where the folder should be.
  ASSERT_TRUE(platform::SaveTextLines(dir_.file("blocker"), {"x"}));
  fm.m_FileName = dir_.file("blocker/KVTComList.txt");
  fm.Memo1->setPlainText("x");
  fm.ButtonSaveClick();
  EXPECT_TRUE(recorder_.contains("Cannot create file"));
}

}  // namespace

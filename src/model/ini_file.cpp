#include "model/ini_file.h"

#include <cfloat>
#include <cmath>

#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"
#include "platform/profile_file.h"
#include "platform/profile_text.h"

namespace {
constexpr size_t kReadLimit = 99;  // the profile read buffer holds 100 characters
}

SIniFile::SIniFile() : m_ProgramDir(platform::ProgramDir()) {}

SIniFile::~SIniFile() { Flush(); }

bool SIniFile::SetFileName(const std::string& name, bool check) {
  Flush();
  m_FileName = m_ProgramDir + "/" + name;
  m_File.reset();
  if (check && !platform::FileExists(m_FileName)) {
    platform::ShowMessage("Not Find " + m_FileName);
    return false;
  }
  return true;
}

platform::ProfileFile* SIniFile::File() {
  if (m_FileName.empty()) return nullptr;
  if (!m_File) m_File = std::make_unique<platform::ProfileFile>(m_FileName);
  return m_File.get();
}

void SIniFile::ReportWriteFailure() {
  // A save writes many keys through one object: one message is enough.
  if (m_WriteFailReported) return;
  m_WriteFailReported = true;
  if (m_File && m_File->Look() == platform::ProfileFile::State::kNotText)
    platform::ShowMessage("设置文件不是文本文件，其中的设置未读取，也不会被改写：" + m_FileName);
  else
    platform::ShowMessage("设置文件无法保存：" + m_FileName);
}

bool SIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  platform::ProfileFile* file = File();
  if (!file) return false;
  if (file->Set(section, key, value) && (m_Hold || file->Save())) return true;
  ReportWriteFailure();
  return false;
}

void SIniFile::HoldWrites() { m_Hold = true; }

bool SIniFile::Flush() {
  if (!m_File || m_File->Save()) return true;
  ReportWriteFailure();
  return false;
}

std::string SIniFile::ReadString(const std::string& section, const std::string& key) {
  platform::ProfileFile* file = File();
  std::string s;
  if (!file || !file->Find(section, key, s)) return "";
  if (s.size() > kReadLimit) {
    // Cut on a character boundary so the text stays valid UTF-8.
    size_t cut = kReadLimit;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
  }
  return s;
}

bool SIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, platform::IntToStr(value));
}

int SIniFile::ReadInteger(const std::string& section, const std::string& key) {
  platform::ProfileFile* file = File();
  std::string s;
  return file && file->Find(section, key, s) ? platform::ProfileValueInt(s) : 0;
}

bool SIniFile::WriteFloat(const std::string& section, const std::string& key, float value) {
  return WriteString(section, key, platform::FloatToStr(value, 15));
}

float SIniFile::ReadFloat(const std::string& section, const std::string& key) {
  std::string s = ReadString(section, key);
  if (s.empty()) return 0.0f;
  double v = 0;
  if (!platform::TryStrToFloat(s, v) || !(std::fabs(v) <= FLT_MAX)) {
    platform::ShowMessage(platform::InvalidFloatMessage(s), "", platform::MsgKind::Error);
    return 0.0f;
  }
  return float(v);
}

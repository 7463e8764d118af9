#include "model/ini_file.h"

#include <cfloat>
#include <cmath>

#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"
#include "platform/profile_file.h"

namespace {
constexpr size_t kReadLimit = 99;  // the profile read buffer holds 100 characters
}

SIniFile::SIniFile() : m_ProgramDir(platform::ProgramDir()) {}

bool SIniFile::SetFileName(const std::string& name, bool check) {
  m_FileName = m_ProgramDir + "/" + name;
  if (check && !platform::FileExists(m_FileName)) {
    platform::ShowMessage("Not Find " + m_FileName);
    return false;
  }
  return true;
}

bool SIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  if (m_FileName.empty()) return false;
  if (platform::WriteProfileString(m_FileName, section, key, value)) return true;
  // A save writes many keys through one object: one message is enough.
  if (!m_WriteFailReported) platform::ShowMessage("设置文件无法保存：" + m_FileName);
  m_WriteFailReported = true;
  return false;
}

std::string SIniFile::ReadString(const std::string& section, const std::string& key) {
  if (m_FileName.empty()) return "";
  std::string s = platform::ReadProfileString(m_FileName, section, key, "");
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
  if (m_FileName.empty()) return 0;
  return platform::ReadProfileInt(m_FileName, section, key, 0);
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

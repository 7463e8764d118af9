#include "model/ini_file.h"

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <mutex>
#include <set>

#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"
#include "platform/profile_file.h"
#include "platform/profile_text.h"

namespace {
constexpr size_t kReadLimit = 99;  // the profile read buffer holds 100 characters

// Whether this run has not yet told of the file now at `path`: each refused
// file is told of once, however many windows load and save it, whatever
// path names it; a file put in its place later is told of again.
bool NotToldYet(const std::string& path) {
  static std::mutex mutex;
  static std::set<std::string> told;
  struct stat st {};
  const std::string file = ::stat(path.c_str(), &st) == 0 ? std::string() : path;
  const std::string key = file + '\0' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
                          std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
                          std::to_string(st.st_mtim.tv_nsec);
  const std::lock_guard<std::mutex> lock(mutex);
  return told.insert(key).second;
}

// Tells of the refused file at `path` unless this run did already.
void TellRefusedOnce(const std::string& path) {
  if (NotToldYet(path)) platform::ShowMessage(SettingsFileRefusedText(path));
}

std::string SaveFailedText(const std::string& path) { return "设置文件无法保存：" + path; }
}  // namespace

std::string SettingsFileRefusedText(const std::string& path) {
  return "设置文件 " + path + " 不是文本文件（含 NUL 字节）：其中的设置未读取，程序也不会改写此文件。";
}

void TellSettingsSaveFailed(const std::string& path) {
  if (platform::ProfileFile(path).Look() == platform::ProfileFile::State::kNotText)
    TellRefusedOnce(path);
  else
    platform::ShowMessage(SaveFailedText(path));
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
  if (!m_File) {
    m_File = std::make_unique<platform::ProfileFile>(m_FileName);
    // The first load of the run tells of a refused file, long before a
    // save would meet it.
    TellIfRefused();
  }
  return m_File.get();
}

bool SIniFile::TellIfRefused() {
  if (!m_File || m_File->Look() != platform::ProfileFile::State::kNotText) return false;
  TellRefusedOnce(m_FileName);
  return true;
}

void SIniFile::ReportWriteFailure() {
  if (TellIfRefused()) return;
  // A save writes many keys through one object: one message is enough.
  if (m_WriteFailReported) return;
  m_WriteFailReported = true;
  platform::ShowMessage(SaveFailedText(m_FileName));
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
    // UTF-8 is cut on a character boundary so that it stays UTF-8; bytes of
    // another encoding have no boundaries to know of.
    size_t cut = kReadLimit;
    if (platform::IsUtf8(s))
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

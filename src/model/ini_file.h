// The settings-file wrapper the windows build on the stack: a profile file
// in the program's directory. An object reads the file once (again only
// when it changes on disk), so a load of many keys costs one read.
#pragma once

#include <memory>
#include <string>

namespace platform {
class ProfileFile;
}

inline constexpr const char* kSettingsFileName = "DravoCalibrate.ini";

// What the operator is told of a settings file holding NUL bytes.
std::string SettingsFileRefusedText(const std::string& path);
// Tells the operator that a save to the settings file at `path` failed.
// A file refused for NUL bytes is told of once in the run whatever saves
// meet it (it is never rewritten, so there is no failure to tell of).
void TellSettingsSaveFailed(const std::string& path);

class SIniFile {
 public:
  // Takes the program directory now; the file path stays empty until
  // SetFileName.
  SIniFile();
  ~SIniFile();  // writes what HoldWrites kept back
  SIniFile(const SIniFile&) = delete;
  SIniFile& operator=(const SIniFile&) = delete;

  // File path := program directory + "/" + name. With `check` set and no
  // such file, shows "Not Find " + path and gives false.
  bool SetFileName(const std::string& name, bool check = false);
  const std::string& FileName() const { return m_FileName; }
  const std::string& ProgramDir() const { return m_ProgramDir; }

  // False when the file cannot be read or written whole, or holds NUL bytes
  // (it then stays as it was); the first failure of this object is shown to
  // the operator, a file with NUL bytes only once in the run, at the first
  // object that loads it.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  // At most 99 characters; "" when the key is missing or empty.
  std::string ReadString(const std::string& section, const std::string& key);
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  // 0 when the key is missing or does not start with a number.
  int ReadInteger(const std::string& section, const std::string& key);
  // General format with 15 significant digits.
  bool WriteFloat(const std::string& section, const std::string& key, float value);
  // 0 for a missing or empty value. A value that is not a number (or does
  // not fit a float) is reported through the message hook with the class
  // library's conversion text and read as 0, so start-up goes on.
  float ReadFloat(const std::string& section, const std::string& key);

  // From here on the writes wait in memory and reach the disk together, at
  // Flush or when the object goes: a save of many keys replaces the file
  // once. A write then gives false only when it is refused at once.
  void HoldWrites();
  // Writes the held keys; false (told as above) when they could not be
  // written, the file then being as it was.
  bool Flush();

 private:
  platform::ProfileFile* File();
  // Whether the file holds NUL bytes; tells the operator the first time.
  bool TellIfRefused();
  void ReportWriteFailure();

  std::string m_FileName;
  std::string m_ProgramDir;
  std::unique_ptr<platform::ProfileFile> m_File;
  bool m_Hold = false;
  bool m_WriteFailReported = false;
};

// The settings-file wrapper the windows build on the stack: a profile file
// in the program's directory.
#pragma once

#include <string>

inline constexpr const char* kSettingsFileName = "DravoCalibrate.ini";

class SIniFile {
 public:
  // Takes the program directory now; the file path stays empty until
  // SetFileName.
  SIniFile();

  // File path := program directory + "/" + name. With `check` set and no
  // such file, shows "Not Find " + path and gives false.
  bool SetFileName(const std::string& name, bool check = false);
  const std::string& FileName() const { return m_FileName; }
  const std::string& ProgramDir() const { return m_ProgramDir; }

  // False when the file cannot be read or written whole (it then stays as
  // it was); the first failure of this object is shown to the operator.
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

 private:
  std::string m_FileName;
  std::string m_ProgramDir;
  bool m_WriteFailReported = false;
};

// What the kernel saw happen to one file of a folder: how often it was
// opened and how often another file was renamed onto it (an atomic
// replace), counted from this object's creation on.
#pragma once

#include <string>

namespace testsupport {

class FileEvents {
 public:
  FileEvents(const std::string& dir, const std::string& name);
  ~FileEvents();
  FileEvents(const FileEvents&) = delete;
  FileEvents& operator=(const FileEvents&) = delete;

  int opens();
  int replaces();
  // Starts counting again from zero.
  void reset();

 private:
  void drain();

  std::string name_;
  int fd_ = -1;
  int opens_ = 0;
  int replaces_ = 0;
};

}  // namespace testsupport

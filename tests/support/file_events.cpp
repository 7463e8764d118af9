#include "support/file_events.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {

FileEvents::FileEvents(const std::string& dir, const std::string& name) : name_(name) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The closes are watched too: the kernel merges an event into the one
  // before it when they are the same, and a close keeps two opens apart.
  if (fd_ < 0 || ::inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CLOSE | IN_MOVED_TO) < 0)
    throw std::runtime_error("cannot watch " + dir);
}

FileEvents::~FileEvents() { ::close(fd_); }

void FileEvents::drain() {
  // The kernel queues the events as the calls happen: what is there now is
  // all there was.
  alignas(inotify_event) char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      inotify_event e;
      std::memcpy(&e, buf + at, sizeof e);
      const char* name = buf + at + sizeof e;
      if (e.len > 0 && name_ == name) {
        if (e.mask & IN_OPEN) ++opens_;
        if (e.mask & IN_MOVED_TO) ++replaces_;
      }
      at += static_cast<ssize_t>(sizeof e + e.len);
    }
  }
}

int FileEvents::opens() {
  drain();
  return opens_;
}

int FileEvents::replaces() {
  drain();
  return replaces_;
}

void FileEvents::reset() {
  drain();
  opens_ = replaces_ = 0;
}

}  // namespace testsupport

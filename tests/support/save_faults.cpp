/*
 * Helpers that cut saves short for tests. One lowers the file-size limit around a call. One forks
 * a child that saves in a loop and kills it after a random pause. One runs work in parallel
 * children and adds up their exit codes. One lists a folder sorted, so leftovers can be compared.
 */
#include "support/save_faults.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace testsupport {

void WithFileSizeLimit(size_t bytes, const std::function<void()>& fn) {
  rlimit old{};
  if (::getrlimit(RLIMIT_FSIZE, &old) != 0) throw std::runtime_error("getrlimit");
  // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending the
  // process.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  // Only the soft limit is lowered and the hard limit is left alone, so the old limit can be set
  // back afterwards.
  rlimit small = old;
  small.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit");
  fn();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::sigaction(SIGXFSZ, &before, nullptr);
}

void KillDuringSaves(int rounds, int maxPauseUs, const std::function<void(int)>& save,
                     const std::function<void(int)>& check) {
  // The fixed seed gives the same sequence of pauses on every run.
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> pause(0, maxPauseUs);
  for (int round = 0; round < rounds; ++round) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
      // The child never leaves this loop. SIGKILL ends it, so it runs no destructors or exit
      // handlers.
      for (int k = 0;; ++k) save(k);
    }
    ::usleep(static_cast<useconds_t>(pause(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child has been reaped by now, so check sees the files exactly as the kill left them.
    check(round);
  }
}

int FailuresInProcesses(int processes, const std::function<int(int)>& work) {
  std::vector<pid_t> children;
  bool started = true;
  for (int i = 0; i < processes; ++i) {
    const pid_t pid = ::fork();
    // Exit status holds 8 bits, so the result is clamped to 0..255. _exit skips the copied
    // parent's exit handlers and buffers.
    if (pid == 0) ::_exit(std::min(std::max(work(i), 0), 255));
    if (pid < 0) {
      started = false;
      break;
    }
    children.push_back(pid);
  }
  // If a fork fails, the children already started are still waited for, and the result is -1.
  int failed = started ? 0 : -1;
  for (pid_t pid : children) {
    int status = 0;
    // A child that ended by a signal makes the total -1.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
      failed = -1;
    } else if (failed >= 0) {
      failed += WEXITSTATUS(status);
    }
  }
  return failed;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport

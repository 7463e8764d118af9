// A clock for tests: Now() reads a value the test controls and SleepMs
// advances it at once, so code that pauses runs at full speed.
#pragma once

#include <cstdint>

namespace platform {

class FakeClock {
 public:
  // Installs itself into the hooks, starting at the given date-time (days
  // since 1899-12-30). The destructor restores the previous hooks.
  explicit FakeClock(double start = 46000.5);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  double now() const { return now_; }
  void set(double dateTime) { now_ = dateTime; }
  void advanceMs(uint64_t ms);
  // Total milliseconds slept through the hook since construction.
  uint64_t sleptMs() const { return slept_; }
  int sleepCalls() const { return calls_; }

 private:
  double now_;
  uint64_t slept_ = 0;
  int calls_ = 0;
  struct Saved;
  Saved* saved_;
};

}  // namespace platform

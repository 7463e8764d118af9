/*
 * Swaps the hooked clock and sleep for its own until destruction restores the saved pair, so
 * nested clocks must end in reverse order; each hooked sleep is counted and advances time.
 */
#include "platform/fake_clock.h"

#include "platform/hooks.h"

namespace platform {

struct FakeClock::Saved {
  std::function<double()> now;
  std::function<void(unsigned)> sleep;
};

FakeClock::FakeClock(double start) : now_(start), saved_(new Saved{hooks().now, hooks().sleepMs}) {
  hooks().now = [this] { return now_; };
  hooks().sleepMs = [this](unsigned ms) {
    ++calls_;
    advanceMs(ms);
  };
}

FakeClock::~FakeClock() {
  hooks().now = saved_->now;
  hooks().sleepMs = saved_->sleep;
  delete saved_;
}

void FakeClock::advanceMs(uint64_t ms) {
  slept_ += ms;
  // A day is 86,400,000 ms, so advancing 43,200,000 ms adds 0.5 to the day count.
  now_ += static_cast<double>(ms) / 86400000.0;
}

}  // namespace platform

#include "app/vcl_timer.h"

namespace app {

VclTimer::VclTimer(int intervalMs, QObject* parent) : QObject(parent), interval_(intervalMs) {
  connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
}

void VclTimer::SetInterval(int ms) {
  interval_ = ms;
  apply();
}

void VclTimer::SetEnabled(bool on) {
  enabled_ = on;
  apply();
}

void VclTimer::apply() {
  if (enabled_ && interval_ > 0) {
    timer_.start(interval_);
  } else {
    timer_.stop();
  }
}

void VclTimer::fire() {
  if (inTick_ || !OnTimer) return;
  inTick_ = true;
  OnTimer();
  inTick_ = false;
}

}  // namespace app

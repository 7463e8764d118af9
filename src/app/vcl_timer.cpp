#include "app/vcl_timer.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

#include "platform/hooks.h"

namespace app {

namespace {

// Shows the queued messages (platform::FlushMessages) at the next turn of
// the event loop; asking again before then changes nothing.
void PostMessageFlush() {
  static bool posted = false;
  if (posted || !QCoreApplication::instance()) return;
  posted = true;
  // From the event loop, never from inside this timer's own signal: Qt does
  // not run a timer again while its signal is being handled, so a box
  // opened there would stop it.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        posted = false;
        platform::FlushMessages();
      },
      Qt::QueuedConnection);
}

}  // namespace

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
  {
    // Cleared however the handler ends: a tick left marked as running would
    // stop this timer for good.
    const QScopedValueRollback<bool> tick(inTick_, true);
    // A box opened inside the tick would hold every following tick.
    platform::DeferMessages deferred;
    OnTimer();
  }
  if (platform::PendingMessages() > 0) PostMessageFlush();
}

}  // namespace app

// A timer with the class library's rules: an interval of 0 never fires
// (QTimer would fire on every event-loop pass), changing the interval of an
// enabled timer restarts it, and a tick that is still running when the next
// one is due is not re-entered. Messages raised during a tick are shown
// after it, from the event loop, so that an open box never holds the ticks.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace app {

class VclTimer : public QObject {
  Q_OBJECT
 public:
  explicit VclTimer(int intervalMs = 1000, QObject* parent = nullptr);

  std::function<void()> OnTimer;

  void SetInterval(int ms);
  int Interval() const { return interval_; }
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  // True while the handler runs (a nested event loop inside it cannot start
  // another tick).
  bool InTick() const { return inTick_; }

 private:
  void apply();
  void fire();

  QTimer timer_;
  int interval_;
  bool enabled_ = false;
  bool inTick_ = false;
};

}  // namespace app

/*
 * Exercises app::VclTimer's firing rules. An enabled timer with interval 0 stays silent until a
 * positive interval is set. A tick that spins the event loop is never entered again from inside
 * itself. A message raised during a tick reaches the message hook only after that tick has
 * returned, while later ticks keep running.
 */
#include "app/vcl_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

#include "platform/hooks.h"
#include "platform/message_recorder.h"

using app::VclTimer;

namespace {
// Runs the event loop until `done` or a generous bound.
template <class F>
void PumpUntil(F done, int boundMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < boundMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
}  // namespace

TEST(VclTimer, IntervalZeroNeverFires) {
  VclTimer timer(0);
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  timer.SetEnabled(true);
  // Fifty plain event-loop passes stand in for elapsed time, and with interval 0 none of them may
  // tick.
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(ticks, 0);
  timer.SetInterval(1);
  PumpUntil([&] { return ticks > 0; });
  EXPECT_GT(ticks, 0);
}

TEST(VclTimer, NestedEventLoopDoesNotReenterTheTick) {
  VclTimer timer(1);
  int depth = 0, maxDepth = 0, ticks = 0;
  timer.OnTimer = [&] {
    ++ticks;
    maxDepth = std::max(maxDepth, ++depth);
    // A modal box inside a tick spins the event loop.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20) QCoreApplication::processEvents();
    --depth;
  };
  timer.SetEnabled(true);
  PumpUntil([&] { return ticks >= 3; });
  timer.SetEnabled(false);
  EXPECT_GE(ticks, 3);
  // A depth of 1 shows that the processEvents calls inside a tick never started another tick.
  EXPECT_EQ(maxDepth, 1);
}

TEST(VclTimer, AMessageRaisedInATickIsShownAfterItWhileTheTicksGoOn) {
  platform::MessageRecorder rec;
  VclTimer timer(1);
  int ticks = 0, ticksWhileShown = 0;
  bool shownInTick = false;
  timer.OnTimer = [&] {
    if (++ticks == 2) platform::ShowMessage("raised in a tick");
  };
  // The box: spins the event loop until three more ticks have run.
  platform::hooks().message = [&](const std::string&, const std::string&, platform::MsgKind) {
    // InTick() being false here shows the message was held back until the tick that raised it had
    // finished.
    shownInTick = timer.InTick();
    const int at = ticks;
    PumpUntil([&] { return ticks >= at + 3; });
    ticksWhileShown = ticks - at;
  };
  timer.SetEnabled(true);
  PumpUntil([&] { return ticksWhileShown > 0; });
  timer.SetEnabled(false);
  EXPECT_FALSE(shownInTick);
  EXPECT_GE(ticksWhileShown, 3);
}

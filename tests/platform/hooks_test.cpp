/*
 * Tests the message, question and clock hooks. MessageRecorder and FakeClock take over the hooks
 * for their lifetime and give them back afterwards, so the last checks in the fourth and fifth
 * tests sit outside their blocks. Queued messages reach the message hook only when FlushMessages
 * runs; it returns how many it showed and shows nothing inside a DeferMessages scope. A flush
 * called from inside a message box leaves the rest of the queue to the outer flush.
 */
#include "platform/hooks.h"

#include <gtest/gtest.h>

#include "platform/fake_clock.h"
#include "platform/message_recorder.h"

using namespace platform;

TEST(Hooks, QueuedMessagesWaitForTheFlush) {
  MessageRecorder rec;
  QueueMessage("New ID succeed!");
  QueueMessage("second", "t", MsgKind::Warning);
  EXPECT_TRUE(rec.entries().empty());
  // Two messages are pending and none is shown yet, since nothing reaches the recorder until the
  // flush.
  EXPECT_EQ(PendingMessages(), 2);
  EXPECT_EQ(FlushMessages(), 2);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"New ID succeed!", "second"}));
  EXPECT_EQ(PendingMessages(), 0);
}

TEST(Hooks, DeferredMessagesWaitAndAFlushInsideABoxLeavesTheRestToTheFirst) {
  MessageRecorder rec;
  {
    DeferMessages deferred;
    ShowMessage("raised while deferred");
    EXPECT_EQ(FlushMessages(), 0);  // not while deferred either
    EXPECT_TRUE(rec.entries().empty());
  }
  // A box that, while open, sees another message queued and a second flush.
  std::vector<int> nested;
  auto record = hooks().message;
  // This wraps the recorder's hook so that showing "first" queues a third message and flushes from
  // inside the box.
  hooks().message = [&](const std::string& text, const std::string& title, MsgKind kind) {
    record(text, title, kind);
    if (text == "first") {
      QueueMessage("queued while the first is open");
      nested.push_back(FlushMessages());
    }
  };
  QueueMessage("first");
  // The outer flush shows all three messages: the deferred one, "first", and the one queued while
  // it was open. The inner flush returns 0.
  EXPECT_EQ(FlushMessages(), 3);
  EXPECT_EQ(nested, std::vector<int>{0});
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"raised while deferred", "first", "queued while the first is open"}));
  // This puts the recorder's own hook back in place of the wrapper.
  hooks().message = record;
}

TEST(Hooks, RecorderAnswersFromItsScript) {
  MessageRecorder rec;
  rec.answer(false);
  rec.answer(true);
  // Once the two scripted answers are used up, defaultAnswer decides, so "c?" gets false.
  rec.defaultAnswer = false;
  EXPECT_FALSE(AskYesNo("a?"));
  EXPECT_TRUE(AskYesNo("b?"));
  EXPECT_FALSE(AskYesNo("c?"));
  EXPECT_EQ(rec.entries().size(), 3u);
  EXPECT_TRUE(rec.entries()[0].question);
}

TEST(Hooks, RecorderAnswersYesNoCancelFromItsScriptAndHandsTheHookBack) {
  {
    MessageRecorder rec;
    rec.answer(Answer::Cancel);
    rec.answer(Answer::No);
    EXPECT_EQ(AskYesNoCancel("a?"), Answer::Cancel);
    EXPECT_EQ(AskYesNoCancel("b?"), Answer::No);
    EXPECT_EQ(AskYesNoCancel("c?"), Answer::Yes);  // the default
    ASSERT_EQ(rec.entries().size(), 3u);
    EXPECT_TRUE(rec.entries()[2].question);
    EXPECT_EQ(rec.entries()[2].text, "c?");
  }
  // Without a window nobody can answer: nothing is decided for the operator.
  EXPECT_EQ(AskYesNoCancel("d?"), Answer::Cancel);
}

TEST(Hooks, FakeClockAdvancesOnSleep) {
  double before;
  {
    FakeClock clock(1000.0);
    before = Now();
    SleepMs(500);
    SleepMs(500);
    EXPECT_EQ(clock.sleptMs(), 1000u);
    EXPECT_EQ(clock.sleepCalls(), 2);
    // Two 500 ms sleeps move the fake clock by one second. Now counts in days, so the difference
    // times 86400 is 1.
    EXPECT_NEAR((Now() - before) * 86400.0, 1.0, 1e-6);
  }
  // Outside the block the clock gives a day count far above the fake clock's start of 1000.
  EXPECT_GT(Now(), 40000.0);  // real clock again
}

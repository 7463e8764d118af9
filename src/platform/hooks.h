// Replaceable hooks for everything that talks to the operator or to the
// clock: modal messages, Yes/No questions, opening a web address, the
// date-time and the pauses. The program installs a Qt implementation; tests
// install a recorder with scripted answers and a fake clock whose sleep
// advances time at once. Without any window the defaults print to stderr.
#pragma once

#include <deque>
#include <functional>
#include <string>

namespace platform {

enum class MsgKind { Info, Warning, Error, Stop };
// The answer to a Yes/No/Cancel question.
enum class Answer { Yes, No, Cancel };

struct Hooks {
  // A modal message box (title may be empty: the application's title).
  std::function<void(const std::string& text, const std::string& title, MsgKind kind)> message;
  // A Yes/No question; true means "Yes".
  std::function<bool(const std::string& text, const std::string& title)> askYesNo;
  // A Yes/No/Cancel question; closing the box is Cancel.
  std::function<Answer(const std::string& text, const std::string& title)> askYesNoCancel;
  // Opens a web address in the browser; true when it was handed over.
  std::function<bool(const std::string& url)> openUrl;
  // Local date and time as a day count since 1899-12-30 (fraction = time of day).
  std::function<double()> now;
  // Blocks for the given milliseconds.
  std::function<void(unsigned ms)> sleepMs;
};

// The hooks in force. Assign members to replace them.
Hooks& hooks();
// Puts every hook back to its default.
void resetHooks();

// Shorthands through the hooks.
void ShowMessage(const std::string& text, const std::string& title = "", MsgKind kind = MsgKind::Info);
bool AskYesNo(const std::string& text, const std::string& title = "");
Answer AskYesNoCancel(const std::string& text, const std::string& title = "");
bool OpenUrl(const std::string& url);
double Now();
void SleepMs(unsigned ms);

// Messages raised where a modal box must not open (inside decoding or an
// acquisition tick) are queued and shown by FlushMessages afterwards.
void QueueMessage(const std::string& text, const std::string& title = "", MsgKind kind = MsgKind::Info);
// While one of these lives, ShowMessage queues its message instead of
// showing it: the code it covers must not wait for the operator (a box
// would hold the acquisition).
class DeferMessages {
 public:
  DeferMessages();
  ~DeferMessages();
  DeferMessages(const DeferMessages&) = delete;
  DeferMessages& operator=(const DeferMessages&) = delete;
};
// Shows every queued message through the message hook, oldest first; returns
// how many were shown. Called again while it shows one (from the box's own
// event loop), it shows nothing: the first call goes on with what was queued
// meanwhile once that box is closed.
int FlushMessages();
// Number of queued messages not yet shown.
int PendingMessages();
// Drops queued messages without showing them.
void ClearMessages();

}  // namespace platform

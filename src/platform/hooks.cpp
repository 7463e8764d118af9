/*
 * Holds the one set of hooks that operator dialogs, the clock and pauses go through, with stderr
 * defaults that answer No or Cancel without waiting. ShowMessage queues instead of showing while a
 * DeferMessages guard lives; FlushMessages later replays the queue through ShowMessage, oldest
 * first. The queue, the defer depth and the flushing flag are globals shared by every caller.
 */
#include "platform/hooks.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/date_time.h"

namespace platform {
namespace {

const char* KindName(MsgKind k) {
  switch (k) {
    case MsgKind::Info: return "info";
    case MsgKind::Warning: return "warning";
    case MsgKind::Error: return "error";
    case MsgKind::Stop: return "stop";
  }
  // Reached only for a value outside the four kinds, e.g. one cast from an integer.
  return "info";
}

Hooks MakeDefaults() {
  Hooks h;
  h.message = [](const std::string& text, const std::string& title, MsgKind kind) {
    // With a title this prints "[warning] Title: text"; with an empty title just "[warning] text".
    std::fprintf(stderr, "[%s] %s%s%s\n", KindName(kind), title.c_str(), title.empty() ? "" : ": ",
                 text.c_str());
  };
  h.askYesNo = [](const std::string& text, const std::string& title) {
    std::fprintf(stderr, "[question] %s%s%s -> No\n", title.c_str(), title.empty() ? "" : ": ",
                 text.c_str());
    return false;
  };
  h.askYesNoCancel = [](const std::string& text, const std::string& title) {
    std::fprintf(stderr, "[question] %s%s%s -> Cancel\n", title.c_str(), title.empty() ? "" : ": ",
                 text.c_str());
    return Answer::Cancel;
  };
  h.openUrl = [](const std::string&) { return false; };
  h.now = [] { return SystemNow(); };
  h.sleepMs = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  return h;
}

struct Queued {
  std::string text, title;
  MsgKind kind;
};

std::deque<Queued>& Queue() {
  static std::deque<Queued> q;
  return q;
}

int g_deferDepth = 0;
bool g_flushing = false;

}  // namespace

Hooks& hooks() {
  // Built on the first call, so a hook can be assigned before anything else has run.
  static Hooks h = MakeDefaults();
  return h;
}

void resetHooks() { hooks() = MakeDefaults(); }

void ShowMessage(const std::string& text, const std::string& title, MsgKind kind) {
  if (g_deferDepth > 0) {
    QueueMessage(text, title, kind);
    return;
  }
  // An emptied message hook drops the message.
  if (hooks().message) hooks().message(text, title, kind);
}

bool AskYesNo(const std::string& text, const std::string& title) {
  return hooks().askYesNo ? hooks().askYesNo(text, title) : false;
}

Answer AskYesNoCancel(const std::string& text, const std::string& title) {
  return hooks().askYesNoCancel ? hooks().askYesNoCancel(text, title) : Answer::Cancel;
}

bool OpenUrl(const std::string& url) { return hooks().openUrl ? hooks().openUrl(url) : false; }

// An emptied clock hook still gives the real time rather than failing.
double Now() { return hooks().now ? hooks().now() : SystemNow(); }

void SleepMs(unsigned ms) {
  // An emptied sleep hook returns at once.
  if (hooks().sleepMs) hooks().sleepMs(ms);
}

void QueueMessage(const std::string& text, const std::string& title, MsgKind kind) {
  // Bounded: a device that repeats a message every frame must not grow it
  // without end while nobody flushes.
  if (Queue().size() >= 1000) Queue().pop_front();
  // With 1000 waiting, the 1001st push drops the oldest first.
  Queue().push_back({text, title, kind});
}

DeferMessages::DeferMessages() { ++g_deferDepth; }
// Guards nest: messages stay queued until the outermost one ends.
DeferMessages::~DeferMessages() { --g_deferDepth; }

int FlushMessages() {
  // Returns 0 under a guard, leaving the queue intact for a later call.
  if (g_flushing || g_deferDepth > 0) return 0;
  struct Flushing {
    Flushing() { g_flushing = true; }
    ~Flushing() { g_flushing = false; }
  } flushing;
  int n = 0;
  // Showing a message may run a nested event loop that queues more.
  while (!Queue().empty()) {
    // Removed before showing, so messages queued during the box land behind it and this same loop
    // shows them next.
    Queued m = std::move(Queue().front());
    Queue().pop_front();
    ShowMessage(m.text, m.title, m.kind);
    ++n;
  }
  return n;
}

int PendingMessages() { return static_cast<int>(Queue().size()); }

void ClearMessages() { Queue().clear(); }

}  // namespace platform

/*
 * Swaps the message, question and URL hooks returned by hooks() for lambdas that record each call,
 * then puts the saved hooks back on destruction. Both question kinds are recorded as Info entries
 * marked as questions. Each answer is popped from the front of answers_ or choices_, falling back
 * to defaultAnswer or defaultChoice once the queue is empty.
 */
#include "platform/message_recorder.h"

namespace platform {

struct MessageRecorder::Saved {
  Hooks hooks;
};

// The current hooks are copied into saved_ before being overwritten. The lambdas capture this, so
// the destructor's restore is what stops later hook calls from reaching a destroyed recorder.
MessageRecorder::MessageRecorder() : saved_(new Saved{hooks()}) {
  hooks().message = [this](const std::string& text, const std::string& title, MsgKind kind) {
    entries_.push_back({text, title, kind, false});
  };
  hooks().askYesNo = [this](const std::string& text, const std::string& title) {
    entries_.push_back({text, title, MsgKind::Info, true});
    if (answers_.empty()) return defaultAnswer;
    bool a = answers_.front();
    answers_.pop_front();
    return a;
  };
  hooks().askYesNoCancel = [this](const std::string& text, const std::string& title) {
    entries_.push_back({text, title, MsgKind::Info, true});
    if (choices_.empty()) return defaultChoice;
    const Answer a = choices_.front();
    choices_.pop_front();
    return a;
  };
  hooks().openUrl = [this](const std::string& url) {
    urls.push_back(url);
    return true;
  };
}

MessageRecorder::~MessageRecorder() {
  hooks().message = saved_->hooks.message;
  hooks().askYesNo = saved_->hooks.askYesNo;
  hooks().askYesNoCancel = saved_->hooks.askYesNoCancel;
  hooks().openUrl = saved_->hooks.openUrl;
  delete saved_;
}

std::vector<std::string> MessageRecorder::texts() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.text);
  return out;
}

bool MessageRecorder::contains(const std::string& part) const {
  for (const auto& e : entries_)
    if (e.text.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace platform

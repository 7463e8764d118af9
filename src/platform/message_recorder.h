// Records what the message hooks were asked to show, and answers Yes/No
// and Yes/No/Cancel questions from a script. For tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/hooks.h"

namespace platform {

class MessageRecorder {
 public:
  struct Entry {
    std::string text;
    std::string title;
    MsgKind kind;
    bool question;
  };

  // Installs itself into the message, question and URL hooks; the
  // destructor restores the previous ones.
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  // Answers for the next questions, in order; when none is left the answer
  // is defaultAnswer.
  void answer(bool yes) { answers_.push_back(yes); }
  bool defaultAnswer = true;
  // The same for Yes/No/Cancel questions.
  void answer(Answer a) { choices_.push_back(a); }
  Answer defaultChoice = Answer::Yes;

  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<std::string> texts() const;
  bool contains(const std::string& part) const;
  void clear() { entries_.clear(); }
  std::vector<std::string> urls;

 private:
  std::vector<Entry> entries_;
  std::deque<bool> answers_;
  std::deque<Answer> choices_;
  struct Saved;
  Saved* saved_;
};

}  // namespace platform

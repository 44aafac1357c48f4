// Scripted answers for the entry tests: answers are looked up by the exact
// question or label and used in order; a question without an answer takes
// its default (Confirm), its pre-filled text (InputField) or the first item
// (Select). Select answers name the item. "^C" answers with an interrupt;
// at a yes/no question "^D" is a failed read.
// Every question is recorded.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cli/interactive/errors/errors.h"
#include "cli/interactive/fieldentry/prompts.h"
#include "cli/interactive/fieldentry/values.h"

namespace tarvix::interactive {

class ScriptedPrompts : public EntryPrompts {
 public:
  explicit ScriptedPrompts(std::map<std::string, std::deque<std::string>> answers) : answers_(std::move(answers)) {}

  Result<int> Select(std::string_view label, const std::vector<std::string>& items) override {
    std::string joined;
    for (const auto& i : items) joined += (joined.empty() ? "" : "|") + i;
    asked.push_back("select " + std::string(label) + " [" + joined + "]");
    auto a = next(label);
    if (!a) return 0;
    if (*a == "^C") return ErrInterrupt();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == *a) return static_cast<int>(i);
    ADD_FAILURE() << "no item " << *a << " in " << label;
    return ErrEOF();
  }
  Result<bool> Confirm(std::string_view question, bool defaultYes) override {
    asked.push_back("confirm " + std::string(question));
    auto a = next(question);
    if (!a) return defaultYes;
    if (*a == "^D") return ErrEOF();
    return *a == "y";
  }
  Result<std::string> InputField(std::string_view label, std::string_view defaultText,
                                 const google::protobuf::FieldDescriptor* field) override {
    asked.push_back("input " + std::string(label) + " [" + std::string(defaultText) + "]");
    auto a = next(label);
    std::string answer = a ? *a : std::string(defaultText);
    if (answer == "^C") return ErrInterrupt();
    if (Error err = validateFunc(field, !isEffectivelyRequired(field))(answer)) return err;
    return answer;
  }
  void Print(std::string_view text) override { printed += text; }
  void Warn(std::string_view text) override { warned += text; }

  std::vector<std::string> asked;
  std::string printed;
  std::string warned;

 private:
  std::optional<std::string> next(std::string_view key) {
    auto it = answers_.find(std::string(key));
    if (it == answers_.end() || it->second.empty()) return std::nullopt;
    std::string a = it->second.front();
    it->second.pop_front();
    return a;
  }
  std::map<std::string, std::deque<std::string>> answers_;
};

}  // namespace tarvix::interactive

/*
 * Puts the field-entry questions to the user through the prompt package, over one shared set of
 * streams. A field's answer is checked by the validator built for that field, turned into its
 * value by inputValue, and, if it was masked, may be registered as a held secret. Warnings go to a
 * separate error writer.
 */
#include "cli/interactive/fieldentry/prompts.h"

#include <google/protobuf/descriptor.h>

#include "cli/interactive/fieldentry/values.h"
#include "cli/interactive/prompt/confirm.h"
#include "cli/interactive/prompt/line_prompt.h"
#include "cli/interactive/prompt/select.h"
#include "cli/output/print/print.h"
#include "sdk/proto/redact/hold.h"
#include "sdk/proto/redact/sanitize.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::interactive {

namespace {

class terminalPrompts : public EntryPrompts {
 public:
  terminalPrompts(Streams s, std::shared_ptr<io::Writer> err) : s_(std::move(s)), err_(std::move(err)) {}

  Result<int> Select(std::string_view label, const std::vector<std::string>& items) override {
    return SelectItem(s_, label, items);
  }
  Result<bool> Confirm(std::string_view question, bool defaultYes) override {
    // The qualifier is needed: inside the class a bare Confirm names this method, not the prompt
    // package's function.
    return interactive::Confirm(s_, question, defaultYes);
  }
  Result<std::string> InputField(std::string_view label, std::string_view defaultText,
                                 const google::protobuf::FieldDescriptor* field) override {
    LinePrompt p;
    p.label = std::string(label);
    // The prompt edits a single line, so line breaks in the default are escaped first.
    p.initial = escapeNewlines(defaultText);
    p.validate = validateFunc(field, !isEffectivelyRequired(field));
    p.fileAnswers = true;
    // A secret is typed unseen and its line cleared afterwards.
    p.mask = field != nullptr && redact::IsSecretField(*field);
    auto answer = RunLinePrompt(s_, p);
    if (!answer) return answer.error();
    auto value = inputValue(*answer);
    // A masked answer may name a file that holds the secret.
    if (value.ok() && p.mask && redact::IsHeldField(*field)) secrets::HeldSecrets().AddSent(*value);
    return value;
  }
  void Print(std::string_view text) override { (void)s_.out->Write(text); }
  void Warn(std::string_view text) override { output::PrintWarn(*err_, s_.color, text); }

 private:
  Streams s_;
  std::shared_ptr<io::Writer> err_;
};

}  // namespace

std::unique_ptr<EntryPrompts> NewTerminalPrompts(Streams streams, std::shared_ptr<io::Writer> errStream) {
  // Without an error writer, warnings go to standard error, so Warn has a writer to dereference.
  if (!errStream) errStream = io::Stderr();
  return std::make_unique<terminalPrompts>(std::move(streams), std::move(errStream));
}

}  // namespace tarvix::interactive

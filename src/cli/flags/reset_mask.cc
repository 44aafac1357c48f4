/*
 * Builds one reset mask by parsing field paths and merging them, either from the annotations of
 * given flags or from path texts. The flag route records each error and goes on, while the path
 * route returns at the first. An error replaces the whole mask, and no input yields an empty one.
 */
#include "cli/flags/reset_mask.h"

#include <fmt/format.h>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "sdk/proto/fieldmask/mask/parse.h"

namespace tarvix::flags {
namespace {

bool annotatedTrue(const command::Flag& flag, const char* key) {
  auto it = flag.annotations.find(key);
  return it != flag.annotations.end() && it->second.size() == 1 && it->second[0] == "true";
}

}  // namespace

Result<mask::MaskPtr> ResetMaskByFlags(const command::FlagSet& flags) {
  mask::MaskPtr result = mask::New();
  std::vector<Error> errs;
  flags.VisitAll([&](const command::FlagPtr& flag) {
    if (!flag->changed) return;
    const std::string value = flag->value->String();
    // Compares printed text, so typing the default by hand counts as emptied too. A JSON-list flag
    // whose default prints as "" needs the second test to match "[]".
    const bool emptied = value == flag->defValue || (annotatedTrue(*flag, kAnnotationJSONList) && value == "[]");
    if (!emptied && !annotatedTrue(*flag, kAnnotationForceReset)) return;
    auto it = flag->annotations.find(kAnnotationFieldMask);
    if (it == flag->annotations.end()) return;
    // Must come before front(), which is undefined on an empty vector.
    if (it->second.empty()) {
      errs.push_back(errors::New("field mask is empty"));
      return;
    }
    auto m = mask::Parse(it->second.front());
    if (!m.ok()) {
      errs.push_back(m.error());
      return;
    }
    if (Error err = result->Merge(m->get())) errs.push_back(err);
  });
  if (Error err = errors::Join(std::move(errs))) return err;
  return result;
}

Result<mask::MaskPtr> ResetMaskByPaths(const std::vector<std::string>& paths) {
  mask::MaskPtr result = mask::New();
  for (size_t i = 0; i < paths.size(); ++i) {
    // Counted from 1 for the user: a blank at index 1 is reported as #2.
    const size_t number = i + 1;
    const std::string path(text::TrimSpace(paths[i]));
    if (path.empty()) return errors::New(fmt::format("mask path #{} is empty", number));
    auto m = mask::Parse(path);
    if (!m.ok()) {
      return errors::Wrap(m.error(), fmt::format("parse mask path #{} ({})", number, text::Quote(path)));
    }
    if (Error err = result->Merge(m->get())) {
      return errors::Wrap(err, fmt::format("merge mask path #{} ({})", number, text::Quote(path)));
    }
  }
  return result;
}

}  // namespace tarvix::flags

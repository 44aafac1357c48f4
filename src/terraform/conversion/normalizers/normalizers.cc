#include "terraform/conversion/normalizers/normalizers.h"

#include <locale.h>
#include <wctype.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "base/text/utf8.h"
#include "terraform/conversion/normalizers/pem.h"

namespace tarvix::normalizers {
namespace {

class normalizerFromFunc : public Normalizer {
 public:
  normalizerFromFunc(std::string name, std::string documentation,
                     std::function<std::pair<std::string, Diagnostics>(std::string_view)> fn)
      : normalizeFunc(std::move(fn)), documentationStr(std::move(documentation)), nameStr(std::move(name)) {}

  std::string Documentation() const override { return documentationStr; }
  std::string Name() const override { return nameStr; }
  std::pair<std::string, Diagnostics> Normalize(std::string_view value) const override { return normalizeFunc(value); }

 private:
  std::function<std::pair<std::string, Diagnostics>(std::string_view)> normalizeFunc;
  std::string documentationStr;
  std::string nameStr;
};

class compositionNormalizer : public Normalizer {
 public:
  compositionNormalizer(std::string name, std::vector<NormalizerPtr> members)
      : name_(std::move(name)), normalizers_(std::move(members)) {}

  std::string Documentation() const override {
    std::string out = "Applies the following normalization rules in order:\n";
    for (const auto& n : normalizers_) out += "- " + n->Name() + ": " + n->Documentation() + "\n";
    return out;
  }
  std::string Name() const override { return name_; }
  std::pair<std::string, Diagnostics> Normalize(std::string_view value) const override {
    std::string current(value);
    Diagnostics diags;
    for (const auto& n : normalizers_) {
      auto [text, d] = n->Normalize(current);
      diags.Append(d);
      if (diags.HasError()) return {"", diags};
      current = std::move(text);
    }
    return {current, diags};
  }

 private:
  std::string name_;
  std::vector<NormalizerPtr> normalizers_;
};

// Every character in its lower case, by the Unicode data of the C library;
// an invalid byte becomes U+FFFD.
std::string toLower(std::string_view s) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const text::DecodedRune r = text::DecodeRune(s.substr(i));
    char32_t lower = r.rune;
    if (r.rune < 0x80) {
      if (r.rune >= 'A' && r.rune <= 'Z') lower = r.rune + ('a' - 'A');
    } else if (utf8 != static_cast<locale_t>(0)) {
      lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(r.rune), utf8));
    }
    text::AppendRune(out, lower);
    i += r.size;
  }
  return out;
}

constexpr std::string_view kBlanks = " \t\n\r";

std::string trimLeft(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string trimRight(std::string_view s) {
  const size_t last = s.find_last_not_of(kBlanks);
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

// White space as the PEM reading trims it around and between blocks.
std::string_view trimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  const size_t first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

class Registry {
 public:
  static Registry& get() {
    static Registry* r = [] {
      auto* made = new Registry;
      made->registerBuiltIns();
      return made;
    }();
    return *r;
  }

  void add(const std::vector<NormalizerPtr>& rules) {
    std::unique_lock lock(mu_);
    for (const auto& rule : rules) {
      const std::string name = rule->Name();
      if (rules_.count(name)) {
        lock.unlock();
        std::fprintf(stderr, "duplicate normalizer name in registry: %s\n", name.c_str());
        std::abort();
      }
      rules_[name] = rule;
    }
  }

  NormalizerPtr find(std::string_view name) const {
    std::shared_lock lock(mu_);
    auto it = rules_.find(name);
    return it == rules_.end() ? nullptr : it->second;
  }

 private:
  void registerBuiltIns() {
    add({NewNormalizerError("pem_blocks",
                            "Parses one or more PEM-encoded blocks and returns their canonical PEM representation.",
                            pemBlocksNormalize)});
    add({NewNormalizerSimple("lowercase", "Converts all characters in the string to lowercase.", toLower),
         NewNormalizerSimple(
             "trim_left", "Removes all leading whitespace characters (spaces, tabs, newlines, etc.) from the string.",
             trimLeft),
         NewNormalizerSimple(
             "trim_right", "Removes all trailing whitespace characters (spaces, tabs, newlines, etc.) from the string.",
             trimRight)});
    // As NewCompositionNormalizer makes it, from this registry (which is
    // not reachable through Get before it is complete).
    add({std::make_shared<compositionNormalizer>("trim",
                                                 std::vector<NormalizerPtr>{find("trim_left"), find("trim_right")})});
  }

  mutable std::shared_mutex mu_;
  std::map<std::string, NormalizerPtr, std::less<>> rules_;
};

}  // namespace

// The built-in rules are registered when the registry is first used, which
// is before any lookup can see it; nothing is done at program start.
void Register(std::vector<NormalizerPtr> rules) { Registry::get().add(rules); }

NormalizerPtr Get(std::string_view name) { return Registry::get().find(name); }

NormalizerPtr NewNormalizerSimple(std::string name, std::string documentation,
                                  std::function<std::string(std::string_view)> fn) {
  return std::make_shared<normalizerFromFunc>(
      std::move(name), std::move(documentation),
      [fn = std::move(fn)](std::string_view v) { return std::make_pair(fn(v), Diagnostics()); });
}

NormalizerPtr NewNormalizerError(std::string name, std::string documentation,
                                 std::function<std::pair<std::string, Error>(std::string_view)> fn) {
  std::string ruleName = name;
  return std::make_shared<normalizerFromFunc>(
      std::move(name), std::move(documentation), [fn = std::move(fn), ruleName](std::string_view v) {
        auto [text, err] = fn(v);
        Diagnostics diags;
        if (err) {
          diags.Add({Severity::kError, "Normalization Error: " + ruleName,
                     "An error occurred during normalization: " + err.Message()});
        }
        return std::make_pair(std::move(text), std::move(diags));
      });
}

Result<NormalizerPtr> NewCompositionNormalizer(std::string name, const std::vector<std::string>& names) {
  std::vector<NormalizerPtr> members;
  for (const std::string& n : names) {
    NormalizerPtr rule = Get(n);
    if (!rule) return errors::New("unknown normalizer name in composition: " + n);
    members.push_back(std::move(rule));
  }
  return NormalizerPtr(std::make_shared<compositionNormalizer>(std::move(name), std::move(members)));
}

std::pair<std::string, Error> pemBlocksNormalize(std::string_view value) {
  std::string_view rest = trimSpace(value);
  std::string out;
  while (!rest.empty()) {
    std::string_view after;
    auto block = pem::Decode(rest, after);
    if (!block) return {"", errors::New("failed to decode PEM block")};
    out += pem::Encode(*block);
    rest = trimSpace(after);
  }
  return {out, Error()};
}

}  // namespace tarvix::normalizers

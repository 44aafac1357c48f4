/*
 * Turns version text into a Version, writes it back and ranks two of them. A Parser cuts the text
 * from the right, build part first and then pre-release, and reads what is left as three numbers;
 * the first rule broken ends the reading with an error that quotes the whole text. Text that
 * parses comes back from String unchanged. Compare leans on what parsing has checked, above all
 * that numeric pre-release identifiers have no leading zeros.
 */
#include "base/semver/semver.h"

#include "base/text/quote.h"
#include "base/text/strings.h"

namespace tarvix::semver {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// False for an empty string, which is how "1..3" is refused without a check of its own in
// number().
bool allDigits(std::string_view s) {
  for (char c : s) {
    if (!isDigit(c)) return false;
  }
  return !s.empty();
}

bool identifierChars(std::string_view s) {
  for (char c : s) {
    if (!(isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
  }
  return true;
}

// Compares two digit strings without leading zeros by value.
int compareNumeric(std::string_view a, std::string_view b) {
  // Without leading zeros the longer string is the larger number, so "99" ranks below "100" by
  // length alone, and numbers too big for uint64_t need no conversion.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

template <class T>
int compareValues(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Version> Run() {
    Version v;
    std::string_view rest = text_;
    std::string_view build, pre;
    // The build part goes first because it may hold dashes: in "1.0.0+b-2" the dash must not start
    // a pre-release.
    if (size_t plus = rest.find('+'); plus != std::string_view::npos) {
      build = rest.substr(plus + 1);
      rest = rest.substr(0, plus);
      TARVIX_RETURN_IF_ERROR(identifiers(build, "build", false, v.build));
    }
    // Only the first dash separates; "rc-1" keeps its own.
    if (size_t dash = rest.find('-'); dash != std::string_view::npos) {
      pre = rest.substr(dash + 1);
      rest = rest.substr(0, dash);
      TARVIX_RETURN_IF_ERROR(identifiers(pre, "pre-release", true, v.prerelease));
    }
    const std::vector<std::string> core = text::Split(rest, ".");
    if (core.size() != 3) return fail("want major.minor.patch");
    TARVIX_RETURN_IF_ERROR(number(core[0], "major", v.major));
    TARVIX_RETURN_IF_ERROR(number(core[1], "minor", v.minor));
    TARVIX_RETURN_IF_ERROR(number(core[2], "patch", v.patch));
    return v;
  }

 private:
  Error fail(std::string_view reason) const {
    return errors::New("invalid semantic version " + text::Quote(text_) + ": " + std::string(reason));
  }

  Error number(std::string_view s, std::string_view name, uint64_t& out) const {
    if (!allDigits(s)) return fail(std::string(name) + " version is not a number");
    if (s.size() > 1 && s[0] == '0') return fail(std::string(name) + " version has a leading zero");
    uint64_t v = 0;
    for (char c : s) {
      const auto digit = static_cast<uint64_t>(c - '0');
      // Tested before multiplying, since unsigned overflow would wrap silently. With v at
      // 1844674407370955161 a next digit of 5 still fits and gives UINT64_MAX, while 6 lowers the
      // limit to 1844674407370955160 and is refused.
      if (v > (UINT64_MAX - digit) / 10) return fail(std::string(name) + " version is too large");
      v = v * 10 + digit;
    }
    out = v;
    return Error();
  }

  Error identifiers(std::string_view s, std::string_view part, bool numericRule,
                    std::vector<std::string>& out) const {
    for (std::string& id : text::Split(s, ".")) {
      if (id.empty()) return fail("empty " + std::string(part) + " identifier");
      if (!identifierChars(id)) return fail("invalid character in " + std::string(part) + " identifier");
      // "0" and "01a" pass, "01" does not. Compare needs this, as it takes length for size.
      if (numericRule && id.size() > 1 && id[0] == '0' && allDigits(id)) {
        return fail("numeric " + std::string(part) + " identifier has a leading zero");
      }
      out.push_back(std::move(id));
    }
    return Error();
  }

  std::string_view text_;
};

}  // namespace

std::string Version::String() const {
  std::string out = std::to_string(major);
  out.push_back('.');
  out.append(std::to_string(minor));
  out.push_back('.');
  out.append(std::to_string(patch));
  if (!prerelease.empty()) {
    out.push_back('-');
    out.append(text::Join(prerelease, "."));
  }
  if (!build.empty()) {
    out.push_back('+');
    out.append(text::Join(build, "."));
  }
  return out;
}

Result<Version> Parse(std::string_view text) { return Parser(text).Run(); }

int Compare(const Version& a, const Version& b) {
  if (int c = compareValues(a.major, b.major)) return c;
  if (int c = compareValues(a.minor, b.minor)) return c;
  if (int c = compareValues(a.patch, b.patch)) return c;
  // A release outranks any of its pre-releases.
  if (a.prerelease.empty() != b.prerelease.empty()) return a.prerelease.empty() ? 1 : -1;
  const size_t n = std::min(a.prerelease.size(), b.prerelease.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& x = a.prerelease[i];
    const std::string& y = b.prerelease[i];
    const bool xNum = allDigits(x), yNum = allDigits(y);
    int c;
    if (xNum && yNum) {
      c = compareNumeric(x, y);
    } else if (xNum != yNum) {
      c = xNum ? -1 : 1;
    } else {
      c = compareValues(x, y);
    }
    if (c != 0) return c;
  }
  // Reached when the shared identifiers are equal: "alpha" ranks below "alpha.1", and two
  // releases, with no identifiers, tie at 0.
  return compareValues(a.prerelease.size(), b.prerelease.size());
}

}  // namespace tarvix::semver

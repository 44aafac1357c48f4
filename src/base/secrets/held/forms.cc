// What is held for a value: the patterns of its forms (forms.h), as the
// stream reads them, made in a few steps (FormsOf): the value's stream and
// what escapes of the text beside it leave of it (beside.h), the rows of
// the table an echo writes it in (encoders.cc), the value wrapped where its
// blanks make an escape with the next line's, and the patterns of the loose
// reading.
#include "base/secrets/held/forms.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/secrets/held/beside.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/readings/loose_channel.h"
#include "base/text/normal_forms.h"

namespace tarvix::secrets::internal {

namespace {

// The edges of a form that are a cut of the value, where an escape of the
// text took in its first bytes (or its last ones): the white space it has
// there is not the value's edge, and stands.
inline constexpr uint8_t kCutFront = 1;
inline constexpr uint8_t kCutBack = 2;

// Whether an escape of text holds a line break, as it stands or escaped
// itself (escapedBreakAt). A backslash escaped and broken over lines by
// YAML's fold (which ends a line with a backslash, and PyYAML begins the
// next with one) reads the backslash it reads whole; and where the echo
// folds as YAML does (yamlFolds), the search reads every fold so, and an
// escape its backslash makes with the next line's letters breaks none.
bool breaksAnEscape(std::string_view text, bool yamlFolds) {
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    const bool folded = yamlFoldAt(text, i) != 0 && (yamlFolds || (d.count == 1 && d.bytes[0] == '\\'));
    if (d.escaped && d.end > i + 2 && !folded) {
      for (size_t j = i + 1; j < d.end; ++j) {
        if (isLineBreak(byteAt(text, j)) || escapedBreakAt(text, j) != 0) return true;
      }
    }
    i = std::max(d.end, i + 1);
  }
  return false;
}

// The white space that form[i] on begins where marks (the value's own line
// breaks) stand between its bytes, the marks taken in ("\\" before a line
// break and "n" after it): the loose reading waits across a line break for
// the rest of white space. 0 for none.
size_t spaceAcrossMarks(std::string_view form, size_t i, int mark, size_t backslashes) {
  if (kLooseBegun[byteAt(form, i)] != kLooseLonger) return 0;
  std::string joined;
  std::array<size_t, kLongestLooseSpace> ends{};  // where each byte of joined ends in form
  bool marked = false;
  for (size_t j = i; j < form.size() && joined.size() < kLongestLooseSpace; ++j) {
    if (byteAt(form, j) == mark) {
      marked = marked || !joined.empty();
      continue;
    }
    joined += form[j];
    ends[joined.size() - 1] = j + 1;
  }
  if (!marked) return 0;
  const size_t n = looseSpaceAt(joined, 0, nullptr, backslashes);
  return n == 0 ? 0 : ends[n - 1] - i;
}

// form as the loose reading holds it (loose_channel.h): its bytes but its
// white space (looseSpaceAt, and the byte mark, -1 for none) into bytes,
// and into gaps what stands before each of those and after the last, a
// byte each (kNoSpace, kSpace); at an edge, white space that may be absent
// (kEdgeSpace), but where the edge is a cut (kCutFront, kCutBack) or the
// form too short without it; without escapes, its backslash's escapes of
// white space as bytes. Whether white space stands between two bytes; into
// symbols, how many the bytes and the white space that must stand are.
bool looseOf(std::string_view form, uint8_t cut, int mark, bool escapes, std::string& bytes, std::string& gaps,
             size_t& symbols) {
  bool spaced = false;
  char gap = 0;
  size_t backslashes = 0;  // in a row before form[i]
  for (size_t i = 0; i < form.size();) {
    size_t space = byteAt(form, i) == mark ? 1 : looseSpaceAt(form, i, nullptr, backslashes);
    if (space == 0 && escapes && mark >= 0) space = spaceAcrossMarks(form, i, mark, backslashes);
    if (!escapes && form[i] == '\\') space = 0;
    if (space != 0) {
      gap = 1;
      i += space;
      backslashes = 0;
      continue;
    }
    backslashes = form[i] == '\\' ? backslashes + 1 : 0;
    if (bytes.empty()) {
      if (gap != 0 && (cut & kCutFront) == 0) gap = kEdgeSpace;
    } else {
      spaced = spaced || gap != 0;
    }
    gaps += gap;
    bytes += form[i++];
    gap = 0;
  }
  if (gap != 0 && (cut & kCutBack) == 0) gap = kEdgeSpace;
  gaps += gap;
  symbols = bytes.size() + static_cast<size_t>(std::count(gaps.begin(), gaps.end(), kSpace));
  // Too short without it, the white space at its edges stands.
  if (symbols < kMinForm) {
    for (char* edge : {&gaps.front(), &gaps.back()}) {
      if (*edge == kEdgeSpace) {
        *edge = kSpace;
        ++symbols;
      }
    }
  }
  return spaced;
}

// Whether value holds white space: as the loose reading reads it, and its
// own line breaks, which its stream leaves out.
bool hasWhiteSpace(std::string_view value) {
  size_t backslashes = 0;  // in a row before value[i]
  for (size_t i = 0; i < value.size(); ++i) {
    if (isLineBreak(byteAt(value, i)) || looseSpaceAt(value, i, nullptr, backslashes) != 0) return true;
    backslashes = value[i] == '\\' ? backslashes + 1 : 0;
  }
  return false;
}

// Whether an escape of value, as the stream reads it, holds layout (a
// percent escape over an escaped line break and the blanks after it): an
// echo that writes its white space otherwise may read otherwise.
bool escapeHoldsLayout(std::string_view value) {
  for (size_t i = 0; i < value.size();) {
    const Decoded d = decodeAt(value, i);
    if (d.escaped && std::any_of(value.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                 value.begin() + static_cast<std::ptrdiff_t>(d.end),
                                 [](char c) { return isLayout(static_cast<unsigned char>(c)); })) {
      return true;
    }
    i = d.end;
  }
  return false;
}

// value with each of its line breaks as a mark: a byte it does not hold
// that every echo writes as it stands and that begins or ends no escape,
// which its forms then hold where the break stood, and which the loose
// reading holds as white space; a blank where the value holds every such
// byte. Where an echo wrote the value on one line, the break stands as
// white space.
std::pair<std::string, char> breaksMarked(std::string_view value) {
  const auto endsAnEscape = [](char c) {
    return std::any_of(std::begin(kEscapeRules), std::end(kEscapeRules), [&](const EscapeRule& rule) {
      return fitsShape(rule.shape.back(), static_cast<unsigned char>(c));
    });
  };
  char mark = ' ';
  for (const char c : std::string_view("~_.-")) {
    if (!endsAnEscape(c) && value.find(c) == std::string_view::npos) {
      mark = c;
      break;
    }
  }
  std::string out(value);
  std::replace_if(out.begin(), out.end(), [](char c) { return isLineBreak(static_cast<unsigned char>(c)); }, mark);
  return {out, mark};
}

// Whether part may begin with blanks, escaped or not.
bool beginsIndent(std::string_view part) {
  return !part.empty() && (isBlank(byteAt(part, 0)) || beginsEscape(byteAt(part, 0)));
}

// The patterns held for one value, added step by step to forms.
class FormsOf {
 public:
  FormsOf(std::string_view value, PatternMatcher::Patterns& forms)
      : value_(value), forms_(forms), first_(forms.size()), edges_(value), whole_(streamOf(value)) {}

  // The value as the stream reads it, and what is left of it where escapes
  // of the text beside it take in its first or last bytes.
  void AddCuts();
  // The rows of the table of forms an echo writes the value in.
  void AddEncoded();
  // The value wrapped at its blanks where an escape its bytes make with
  // the next line's stands for no line break; the texts to find as they
  // stand go into standing.
  void AddWrappedEscapes(std::vector<std::string>* standing);
  // The rows the loose reading finds (Found::kFolded) that the search reads
  // otherwise than every form held, but for their white space.
  void AddFoldedStreams();
  // The forms above as the loose reading holds them.
  void AddLoose();
  // The forms held since first_ as the loose reading holds them, into
  // into; spaced where the value has white space, a byte mark white space
  // too (-1 for none). alone, where not empty, is a form of the value's
  // that the loose reading alone reads, loosened beside them.
  void loosenInto(PatternMatcher::Patterns& into, bool spaced, int mark, std::string_view alone = {}) const;

  // Whether the value must be found as it stands too (see addForms).
  bool AsItStands() const { return asItStands_ && whole_.size() >= kMinForm; }

 private:
  // form, of kind 0, whose edges cut are cuts of the value.
  void addForm(std::string_view form, uint8_t cut = 0);
  void addApart(std::string_view form, uint8_t kind, std::string_view extra, uint8_t cut = 0);
  // What is left of the value from start on, cut by trim of its last bytes.
  void addCut(size_t start, size_t trim);
  // After a line break of the text that is escaped ("\n" of a JSON text),
  // the stream leaves out the blanks, escaped or not ("\t", "%09"), that
  // part of the value (whose stream is variant) begins with: they indent.
  // Where the escape takes in the value's first bytes (after), the form is
  // the value's only after such an escape (kAfterEscape).
  void addIndented(std::string_view part, std::string_view variant, std::string_view after = {});
  // form, where no form held for the value since first_ is the same; where
  // one is, its edges are cuts only where both are.
  void held(std::string_view form, uint8_t cut = 0);
  // The same for a form held apart beside or after an escape of the text
  // (see kBesideFirst), which holds the escape's bytes as the form at of
  // does: the escape takes in the same bytes of the value.
  void heldApart(size_t of, std::string_view form, uint8_t kind, std::string_view extra);
  // Python's code points in the form at (a row of Found::kEachHeld).
  void addEachHeld(const Form& form, size_t at);

  std::string_view value_;
  PatternMatcher::Patterns& forms_;
  const size_t first_;  // the first of the value's forms in forms_
  std::vector<uint8_t> cuts_;  // of each form since first_ (kCutFront, kCutBack)
  Edges edges_;
  const std::string whole_;
  // Whether what the stream reads of the value beside an escape of the text
  // is too short for a form.
  bool asItStands_ = false;
};

void FormsOf::addForm(std::string_view form, uint8_t cut) {
  if (form.size() < kMinForm) return;
  forms_.Add(form);
  cuts_.push_back(cut);
}

void FormsOf::addApart(std::string_view form, uint8_t kind, std::string_view extra, uint8_t cut) {
  forms_.AddApart(form, kind, extra);
  cuts_.push_back(cut);
}

void FormsOf::AddCuts() {
  addForm(whole_);
  for (const size_t start : edges_.Starts()) {
    for (const size_t trim : edges_.Trims()) addCut(start, trim);
  }
}

void FormsOf::addCut(size_t start, size_t trim) {
  if (start + trim == 0) {
    if (beginsEscape(byteAt(value_, 0))) addIndented(value_, whole_);
    return;
  }
  // Escapes of the text that take in the whole value ("\\" before
  // "U0001F600") leave the stream none of it, while the text shows every
  // byte of it.
  if (start + trim >= value_.size()) {
    asItStands_ = true;
    return;
  }
  const std::string_view part = value_.substr(start, value_.size() - start - trim);
  const std::string variant = streamOf(part);
  // What is left too short, repeating or across the value's beginning
  // (overlapsWhole) stands where the escape did: beside the bytes it reads,
  // before the value's first bytes it took in, or else after its last ones;
  // as many as make a form.
  const bool shortOrRepeating = variant.size() < kMinForm || repeats(variant);
  const bool overlaps = start > 0 && variant != whole_ && !shortOrRepeating && overlapsWhole(variant, whole_);
  const bool weak = variant != whole_ && (shortOrRepeating || overlaps);
  const size_t width = variant.empty() || variant.size() + 1 >= kMinForm ? 1 : kMinForm - variant.size();
  const Besides* besides =
      !weak ? nullptr : start > 0 ? &edges_.BesidesOf(start, true, width) : &edges_.BesidesOf(trim, false, width);
  if (besides != nullptr && !besides->none) {
    // Each is the value's only where the text's escape takes in its bytes:
    // held apart, with them.
    for (const std::string& beside : besides->each) {
      if (beside.size() + variant.size() < kMinForm) continue;
      const std::string besideBytes(1, static_cast<char>(beside.size()));
      if (start > 0 && overlaps) {
        addApart(beside + variant, kAfterFirst, besideBytes + std::string(value_.substr(0, start)));
      } else if (start > 0) {
        addApart(beside + variant, kBesideFirst, value_.substr(0, start));
      } else {
        addApart(variant + beside, kBesideLast, besideBytes + std::string(value_.substr(value_.size() - trim)));
      }
    }
    // An escape that reads as fewer bytes than make a form with what is
    // left gives none.
    if (besides->each.empty()) asItStands_ = true;
    return;
  }
  // After the blanks it begins with, the value's own edge is where they end;
  // after an escape of the text that took in its first bytes, what is left
  // is the value's only after such an escape.
  const bool taken = start > 0 && start != edges_.Blanks();
  const uint8_t cut = (taken ? kCutFront : 0) | (trim > 0 ? kCutBack : 0);
  const std::string_view after = taken ? value_.substr(0, start) : std::string_view();
  if (variant != whole_) {
    if (taken) {
      addApart(variant, kAfterEscape, after, cut);
    } else {
      addForm(variant, cut);
    }
  }
  if (variant.size() < kMinForm) asItStands_ = true;
  // The escape the text's backslash makes of the value's first bytes may be
  // a line break ("\" before "n\t..."). Only there: an escape that reads as
  // no layout is the anchor. The blanks a value begins with as they stand
  // are left out at the start past them.
  if (start == 0 ? beginsEscape(byteAt(value_, 0)) : beginsIndent(part) && edges_.BesidesOf(start, true).none) {
    addIndented(part, variant, after);
  }
}

void FormsOf::addIndented(std::string_view part, std::string_view variant, std::string_view after) {
  if (!beginsIndent(part)) return;
  const std::string indented = streamOf(part, kAllEscapes, false, true);
  if (indented == variant) return;
  if (indented != whole_) {
    if (after.empty()) {
      addForm(indented);
    } else if (indented.size() >= kMinForm) {
      addApart(indented, kAfterEscape, after, kCutFront);
    }
  }
  if (indented.size() < kMinForm) asItStands_ = true;
}

void FormsOf::held(std::string_view form, uint8_t cut) {
  for (size_t i = first_; i < forms_.size(); ++i) {
    if (forms_.KindOf(i) == 0 && forms_[i] == form) {
      cuts_[i - first_] &= cut;
      return;
    }
  }
  addForm(form, cut);
}

void FormsOf::heldApart(size_t of, std::string_view form, uint8_t kind, std::string_view extra) {
  if (form.size() < kMinForm) return;
  for (size_t i = first_; i < forms_.size(); ++i) {
    if (forms_.KindOf(i) == kind && forms_[i] == form && forms_.ExtraOf(i) == extra) return;
  }
  if (form != forms_[of] || extra != forms_.ExtraOf(of)) addApart(form, kind, extra);
}

void FormsOf::AddEncoded() {
  // A row that writes every byte of the value as the stream reads it adds
  // none.
  const ByteSet bytes = bytesOf(value_);
  const std::span<const Form> rows = Forms();
  for (size_t row = 0; row < rows.size(); ++row) {
    const Form& form = rows[row];
    if (form.found != Found::kHeld && form.found != Found::kEachHeld) continue;
    if (keepsAll(row, bytes)) continue;
    if (form.found == Found::kHeld) {
      if (form.held != nullptr) {
        held(form.held(value_));
        continue;
      }
      const std::string text = form.encode(value_);
      const std::string stream = streamOf(text);
      held(stream);
      // After a fold the search reads the rest as YAML does (its NUL before
      // digits): the form as YAML reads it is found past a fold wherever
      // what stands before the fold reads alike.
      if (form.foldsAsYaml) {
        if (std::string yaml = yamlStreamOf(text); yaml != stream) held(yaml);
      }
      continue;
    }
    for (size_t i = first_, end = forms_.size(); i < end; ++i) addEachHeld(form, i);
  }
}

void FormsOf::addEachHeld(const Form& form, size_t at) {
  const uint8_t kind = forms_.KindOf(at);
  if (kind == 0) {
    held(form.held(forms_[at]), cuts_[at - first_]);
    return;
  }
  // The escape's bytes and the rest written apart, so that the pattern
  // still says which are the escape's.
  const std::string pattern(forms_[at]);
  const std::string extra(forms_.ExtraOf(at));
  if (kind == kAfterEscape) {
    const std::string read = form.held(pattern);
    if (read.size() < kMinForm) return;
    for (size_t i = first_; i < forms_.size(); ++i) {
      if (forms_.KindOf(i) == kind && forms_[i] == read && forms_.ExtraOf(i) == extra) return;
    }
    addApart(read, kind, extra, cuts_[at - first_]);
  } else if (kind == kBesideFirst) {
    heldApart(at, form.held(pattern), kind, extra);
  } else if (kind == kAfterFirst) {
    const size_t width = static_cast<unsigned char>(extra[0]);
    const std::string beside = form.held(pattern.substr(0, width));
    heldApart(at, beside + form.held(pattern.substr(width)), kind,
              std::string(1, static_cast<char>(beside.size())) + extra.substr(1));
  } else if (kind == kBesideLast) {
    const size_t width = static_cast<unsigned char>(extra[0]);
    const std::string beside = form.held(pattern.substr(pattern.size() - width));
    heldApart(at, form.held(pattern.substr(0, pattern.size() - width)) + beside, kind,
              std::string(1, static_cast<char>(beside.size())) + extra.substr(1));
  }
}

void FormsOf::AddWrappedEscapes(std::vector<std::string>* standing) {
  // An echo that wraps the value at its blanks may break it inside an
  // escape its bytes make with the next line's ("%0" and "0" of "%0 0"):
  // the stream reads that escape, not a line break the search could read as
  // the blank, so the value wrapped so is held as the stream reads it, and
  // as it stands.
  if (value_.find(' ') == std::string_view::npos) return;
  for (const Form& form : Forms()) {
    if (form.found != Found::kFolded) continue;
    const std::string wrapped = form.encode(value_);
    if (!breaksAnEscape(wrapped, form.foldsAsYaml)) continue;
    // Where that escape is the value's last bytes, the stream reads less of
    // them than the text holds: the text is found as it stands too.
    held(streamOf(wrapped));
    if (standing != nullptr && std::find(standing->begin(), standing->end(), wrapped) == standing->end()) {
      standing->push_back(wrapped);
    }
  }
}

void FormsOf::AddFoldedStreams() {
  // A row of the loose reading writes the value's white space otherwise,
  // which may read otherwise with the value's escapes around it: "%4", an
  // escaped line break and the blank of "%4\\r b" read as "K", where
  // "&nbsp;" for the blank ends the percent escape. Where what the search
  // reads of such a form but its white space (as the stream reads it, and
  // YAML where it is folded) is none of what it reads of the forms held,
  // the form is held as each reads it. A value's own line breaks are read
  // by forms of their own, with a mark for each (AddLoose), which are held
  // so in turn.
  if (!escapeHoldsLayout(value_) ||
      std::any_of(value_.begin(), value_.end(), [](char c) { return isLineBreak(static_cast<unsigned char>(c)); })) {
    return;
  }
  const auto looseBytes = [](std::string_view form, bool escapes) {
    std::string bytes;
    std::string gaps;
    size_t symbols = 0;
    looseOf(form, 0, -1, escapes, bytes, gaps, symbols);
    return bytes;
  };
  std::vector<std::string> known;
  for (size_t i = first_; i < forms_.size(); ++i) {
    if (forms_.KindOf(i) != 0) continue;
    for (const bool escapes : {true, false}) known.push_back(looseBytes(forms_[i], escapes));
  }
  const auto isKnown = [&](std::string_view read) {
    return std::find(known.begin(), known.end(), looseBytes(read, true)) != known.end();
  };
  for (const Form& form : Forms()) {
    if (form.found != Found::kFolded) continue;
    const std::string text = form.encode(value_);
    const std::string stream = streamOf(text);
    const std::string yaml = yamlStreamOf(text);
    if (isKnown(stream) || isKnown(yaml)) continue;
    held(stream);
    if (yaml != stream) held(yaml);
  }
}

void FormsOf::AddLoose() {
  // Every form with white space is held for the loose reading too, so that
  // it is found whatever an echo made of it; and every form of a value with
  // white space, where the stream leaves some of it out (at the value's
  // edges, after its own line break) and an echo writes it otherwise. A
  // form has white space only where the value has some, or escapes that
  // may read as some.
  const bool spaced = hasWhiteSpace(value_);
  if (!spaced && std::none_of(value_.begin(), value_.end(), [](char c) { return beginsEscape(static_cast<unsigned char>(c)); })) {
    return;
  }
  // The value's own line breaks are white space too: its forms with those
  // as blanks are the ones read loosely.
  if (std::any_of(value_.begin(), value_.end(), [](char c) { return isLineBreak(static_cast<unsigned char>(c)); })) {
    const auto [marked, mark] = breaksMarked(value_);
    PatternMatcher::Patterns flattened;
    FormsOf of(marked, flattened);
    of.AddCuts();
    of.AddEncoded();
    of.AddWrappedEscapes(nullptr);
    of.AddFoldedStreams();
    of.loosenInto(forms_, spaced, static_cast<unsigned char>(mark));
    // Where an escape of the value holds its line break ("\\", a line
    // break, "\\"), the stream reads the two as one escape and no white
    // space stands there: its forms as the stream reads them are read
    // loosely too.
    if (!escapeHoldsLayout(value_)) return;
  }
  // Where that line break ends a line after the value's backslash, before
  // an escaped blank ("\\", a line break, "\\ "), the loose reading reads
  // it as YAML's fold and passes over the backslash the stream reads: the
  // value, and every echo that keeps its escapes and writes its blanks
  // otherwise, is the value as that reading reads it.
  const std::string loose = looseStreamOf(value_);
  loosenInto(forms_, spaced, -1, loose != whole_ ? std::string_view(loose) : std::string_view());
}

void FormsOf::loosenInto(PatternMatcher::Patterns& into, bool spaced, int mark, std::string_view alone) const {
  std::vector<std::pair<std::string, std::string>> loosened;
  const auto loosen = [&](std::string_view form, uint8_t cut, std::string_view after) {
    // A backslash and a letter of the stream are white space of a text
    // quoted inside another, or a backslash of the value and a letter the
    // stream brought next to it, leaving out layout between them: both.
    const bool escapes = form.find('\\') != std::string_view::npos;
    for (const bool withEscapes : {true, false}) {
      if (!withEscapes && !escapes) break;
      std::pair<std::string, std::string> loose;
      size_t symbols = 0;
      // Without the white space it may lack at its edges, a form must be as
      // long as any (its gaps with white space counted).
      if ((!looseOf(form, cut, mark, withEscapes, loose.first, loose.second, symbols) && !spaced) ||
          symbols < kMinForm) {
        continue;
      }
      // What is left after an escape of the text is found after such an
      // escape alone: the letters it ends with follow the gaps.
      loose.second += after;
      if (std::find(loosened.begin(), loosened.end(), loose) == loosened.end()) loosened.push_back(std::move(loose));
    }
  };
  for (size_t i = first_, end = forms_.size(); i < end; ++i) {
    const uint8_t kind = forms_.KindOf(i);
    if (kind != 0 && kind != kAfterEscape) continue;
    loosen(forms_[i], cuts_[i - first_], kind == kAfterEscape ? forms_.ExtraOf(i) : std::string_view());
  }
  if (!alone.empty()) loosen(alone, 0, {});
  for (const auto& [bytes, gaps] : loosened) into.AddApart(bytes, kLoosePattern, gaps);
}

}  // namespace

bool escapeEndsBefore(std::string_view text, size_t at, std::string_view letters) {
  // An escape's letters, and the line breaks an echo wrapped inside it, are
  // this many bytes at most.
  constexpr size_t kMostBack = 64;
  const std::string want = withoutLayout(letters);
  for (size_t from = at; from-- > 0 && at - from <= kMostBack;) {
    if (!beginsEscape(byteAt(text, from))) continue;
    const Decoded d = decodeAt(text, from);
    // After an escaped line break, the escaped blanks that indent the next
    // line are left out too.
    if (!d.escaped || d.end > at ||
        (d.end != at && pastBreaks(text, d.end, true) != at && pastBreaks(text, from, true) != at)) {
      continue;
    }
    if (std::string_view(withoutLayout(text.substr(from, d.end - from))).ends_with(want)) return true;
  }
  return false;
}

namespace {

bool addFormsOfOne(std::string_view value, PatternMatcher::Patterns& forms, std::vector<std::string>* standing) {
  FormsOf of(value, forms);
  of.AddCuts();
  of.AddEncoded();
  of.AddWrappedEscapes(standing);
  of.AddFoldedStreams();
  of.AddLoose();
  // A value that reads as too few bytes itself is not held in any form.
  return of.AsItStands();
}

}  // namespace

bool addForms(std::string_view value, PatternMatcher::Patterns& forms, std::vector<std::string>* standing) {
  const bool stands = addFormsOfOne(value, forms, standing);
  // A writer that normalizes text echoes the value composed (NFC: one sent
  // decomposed) or folded (NFKC: "ﬁ" as "fi", full-width letters as ASCII
  // ones): where those differ from it, they are held in every form too.
  // NFKC's blank for a no-break space is a form the loose reading finds
  // already (loose_channel.h): a value of ASCII and those has no other.
  std::string blanked;
  blanked.reserve(value.size());
  for (size_t at = 0; at < value.size(); ++at) {
    const bool nbsp = value[at] == '\xc2' && at + 1 < value.size() && value[at + 1] == '\xa0';
    blanked += nbsp ? ' ' : value[at];
    at += nbsp ? 1 : 0;
  }
  if (std::all_of(blanked.begin(), blanked.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return stands;
  const std::string nfc = text::Normalized(value, false);
  const std::string nfkc = text::Normalized(value, true);
  for (const std::string* normal : {&nfc, &nfkc}) {
    if (*normal == value || *normal == blanked || (normal == &nfkc && nfkc == nfc)) continue;
    if (addFormsOfOne(*normal, forms, standing) && standing != nullptr) standing->push_back(*normal);
  }
  return stands;
}

}  // namespace tarvix::secrets::internal

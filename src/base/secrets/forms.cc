// What is held for a value: the patterns of its forms (forms.h), as the
// stream reads them, made in a few steps (FormsOf): the value's stream and
// what escapes of the text beside it leave of it (beside.h), the rows of
// the table an echo writes it in (encoders.cc), the value wrapped where its
// blanks make an escape with the next line's, and the patterns of the loose
// reading.
#include "base/secrets/forms.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/secrets/beside.h"
#include "base/secrets/escapes.h"

namespace tarvix::secrets::internal {

namespace {

void addForm(PatternMatcher::Patterns& forms, std::string_view form) {
  if (form.size() >= kMinForm) forms.Add(form);
}

// Whether an escape of text holds a line break, as it stands or escaped
// itself (escapedBreakAt). A backslash escaped and broken over lines
// (YAML's fold ends a line with a backslash and begins the next with one)
// reads the backslash it reads whole.
bool breaksAnEscape(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    const bool foldedBackslash =
        d.count == 1 && d.bytes[0] == '\\' && withoutLayout(text.substr(i, d.end - i)) == "\\\\";
    if (d.escaped && d.end > i + 2 && !foldedBackslash) {
      for (size_t j = i + 1; j < d.end; ++j) {
        if (isLineBreak(byteAt(text, j)) || escapedBreakAt(text, j) != 0) return true;
      }
    }
    i = std::max(d.end, i + 1);
  }
  return false;
}

// form as the loose reading holds it (search_text.h): its bytes but its
// blanks (looseBlankAt) into bytes, and into gaps the blanks before each of
// those and after the last, up to two each. False where it has no blank
// after a byte: the exact reading holds the value from after the blanks it
// begins with too.
bool looseOf(std::string_view form, std::string& bytes, std::string& gaps) {
  bool blanks = false;
  char gap = 0;
  for (size_t i = 0; i < form.size();) {
    if (const size_t blank = looseBlankAt(form, i)) {
      blanks = blanks || !bytes.empty();
      gap = static_cast<char>(std::min(gap + 1, 2));
      i += blank;
      continue;
    }
    gaps += gap;
    bytes += form[i++];
    gap = 0;
  }
  gaps += gap;
  return blanks;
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
  // The forms above as the loose reading holds them.
  void AddLoose();

  // Whether the value must be found as it stands too (see addForms).
  bool AsItStands() const { return asItStands_ && whole_.size() >= kMinForm; }

 private:
  // What is left of the value from start on, cut by trim of its last bytes.
  void addCut(size_t start, size_t trim);
  // After a line break of the text that is escaped ("\n" of a JSON text),
  // the stream leaves out the blanks, escaped or not ("\t", "%09"), that
  // part of the value (whose stream is variant) begins with: they indent.
  void addIndented(std::string_view part, std::string_view variant);
  // form, where no form held for the value since first_ is the same.
  void held(std::string_view form);
  // The same for a form held apart beside or after an escape of the text
  // (see kBesideFirst), which holds the escape's bytes as the form at of
  // does: the escape takes in the same bytes of the value.
  void heldApart(size_t of, std::string_view form, uint8_t kind, std::string_view extra);
  // Python's code points in the form at (a row of Found::kEachHeld).
  void addEachHeld(const Form& form, size_t at);

  std::string_view value_;
  PatternMatcher::Patterns& forms_;
  const size_t first_;  // the first of the value's forms in forms_
  Edges edges_;
  const std::string whole_;
  // Whether what the stream reads of the value beside an escape of the text
  // is too short for a form.
  bool asItStands_ = false;
};

void FormsOf::AddCuts() {
  addForm(forms_, whole_);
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
        forms_.AddApart(beside + variant, kAfterFirst, besideBytes + std::string(value_.substr(0, start)));
      } else if (start > 0) {
        forms_.AddApart(beside + variant, kBesideFirst, value_.substr(0, start));
      } else {
        forms_.AddApart(variant + beside, kBesideLast, besideBytes + std::string(value_.substr(value_.size() - trim)));
      }
    }
    // An escape that reads as fewer bytes than make a form with what is
    // left gives none.
    if (besides->each.empty()) asItStands_ = true;
    return;
  }
  if (variant != whole_) addForm(forms_, variant);
  if (variant.size() < kMinForm) asItStands_ = true;
  // The escape the text's backslash makes of the value's first bytes may be
  // a line break ("\" before "n\t..."). Only there: an escape that reads as
  // no layout is the anchor. The blanks a value begins with as they stand
  // are left out at the start past them.
  if (start == 0 ? beginsEscape(byteAt(value_, 0)) : beginsIndent(part) && edges_.BesidesOf(start, true).none) {
    addIndented(part, variant);
  }
}

void FormsOf::addIndented(std::string_view part, std::string_view variant) {
  if (!beginsIndent(part)) return;
  const std::string indented = streamOf(part, kAllEscapes, false, true);
  if (indented == variant) return;
  if (indented != whole_) addForm(forms_, indented);
  if (indented.size() < kMinForm) asItStands_ = true;
}

void FormsOf::held(std::string_view form) {
  for (size_t i = first_; i < forms_.size(); ++i) {
    if (forms_.KindOf(i) == 0 && forms_[i] == form) return;
  }
  addForm(forms_, form);
}

void FormsOf::heldApart(size_t of, std::string_view form, uint8_t kind, std::string_view extra) {
  if (form.size() < kMinForm) return;
  for (size_t i = first_; i < forms_.size(); ++i) {
    if (forms_.KindOf(i) == kind && forms_[i] == form && forms_.ExtraOf(i) == extra) return;
  }
  if (form != forms_[of] || extra != forms_.ExtraOf(of)) forms_.AddApart(form, kind, extra);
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
      held(form.held != nullptr ? form.held(value_) : streamOf(form.encode(value_)));
      continue;
    }
    for (size_t i = first_, end = forms_.size(); i < end; ++i) addEachHeld(form, i);
  }
}

void FormsOf::addEachHeld(const Form& form, size_t at) {
  const uint8_t kind = forms_.KindOf(at);
  if (kind == 0) {
    held(form.held(forms_[at]));
    return;
  }
  // The escape's bytes and the rest written apart, so that the pattern
  // still says which are the escape's.
  const std::string pattern(forms_[at]);
  const std::string extra(forms_.ExtraOf(at));
  if (kind == kBesideFirst) {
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
    if (!breaksAnEscape(wrapped)) continue;
    // Where that escape is the value's last bytes, the stream reads less of
    // them than the text holds: the text is found as it stands too.
    held(streamOf(wrapped));
    if (standing != nullptr && std::find(standing->begin(), standing->end(), wrapped) == standing->end()) {
      standing->push_back(wrapped);
    }
  }
}

void FormsOf::AddLoose() {
  // Every form with blanks is held for the loose reading too, so that it is
  // found whatever an echo made of its blanks; and every form of a value
  // with blanks, where the stream leaves some of them out (after the
  // value's own line break) and an echo writes them as bytes it keeps
  // there (a no-break space).
  std::vector<std::pair<std::string, std::string>> loosened;
  const bool withBlanks = std::any_of(value_.begin(), value_.end(), [&](const char& c) {
    return looseBlankAt(value_, static_cast<size_t>(&c - value_.data())) != 0;
  });
  // A form has blanks only where the value has some, or escapes that may
  // read as some.
  const bool mayHaveBlanks = withBlanks || std::any_of(value_.begin(), value_.end(), [](char c) {
    return beginsEscape(static_cast<unsigned char>(c));
  });
  for (size_t i = first_; mayHaveBlanks && i < forms_.size(); ++i) {
    if (forms_.KindOf(i) != 0) continue;
    std::pair<std::string, std::string> loose;
    // However short without its blanks, it is as long as the form with its
    // gaps; every form has two bytes at least.
    if ((!looseOf(forms_[i], loose.first, loose.second) && !withBlanks) || loose.first.size() < 2) continue;
    if (std::find(loosened.begin(), loosened.end(), loose) == loosened.end()) loosened.push_back(std::move(loose));
  }
  for (const auto& [bytes, gaps] : loosened) forms_.AddApart(bytes, kLoosePattern, gaps);
}

}  // namespace

bool addForms(std::string_view value, PatternMatcher::Patterns& forms, std::vector<std::string>* standing) {
  FormsOf of(value, forms);
  of.AddCuts();
  of.AddEncoded();
  of.AddWrappedEscapes(standing);
  of.AddLoose();
  // A value that reads as too few bytes itself is not held in any form.
  return of.AsItStands();
}

}  // namespace tarvix::secrets::internal

/*
 * Runs a select prompt over a KeySession. SelectItemWithOptions loops: RenderSelect turns the
 * list's state into lines, the frame draws them, NextKey reads one key and SelectList::Handle
 * applies it, until the outcome is something other than Browsing. SelectItem is the ready-made
 * form for plain texts, with a case-folding search. Two kinds of number run through the code:
 * cursor_ and top_ are positions in visible_, while the entries of visible_ are item indexes,
 * which the templates, the searcher and the caller get.
 */
#include "cli/interactive/prompt/select.h"

#include <algorithm>

#include "base/rawterm/chars.h"
#include "base/term/color.h"
#include "base/text/quote.h"
#include "base/text/utf8.h"
#include "cli/interactive/errors/errors.h"
#include "cli/interactive/prompt/session.h"

namespace tarvix::interactive {

using rawterm::Key;
using rawterm::KeyType;

// A page of 0 is raised to 1: with 0, moveTo would put top_ one past the cursor. The empty search
// then fills visible_ with each index.
SelectList::SelectList(size_t count, size_t pageSize, SelectSearcher search)
    : count_(count), pageSize_(std::max<size_t>(pageSize, 1)), searcher_(std::move(search)) {
  setSearch("");
}

std::optional<size_t> SelectList::Current() const {
  if (cursor_ >= visible_.size()) return std::nullopt;
  return visible_[cursor_];
}

void SelectList::setSearch(std::string s) {
  search_ = std::move(s);
  visible_.clear();
  for (size_t i = 0; i < count_; ++i) {
    // The searcher is not called for an empty search, and without a searcher everything matches
    // whatever is typed.
    if (search_.empty() || !searcher_ || searcher_(search_, i)) visible_.push_back(i);
  }
  // Old positions mean nothing in the new visible_ and may lie past its end, so the cursor returns
  // to the first match.
  cursor_ = 0;
  top_ = 0;
}

void SelectList::moveTo(long pos) {
  // With nothing visible, last would be -1, and std::clamp is undefined when its lower bound
  // exceeds the upper.
  if (visible_.empty()) return;
  long last = static_cast<long>(visible_.size()) - 1;
  // Positions are signed so that a step above the start, such as 0 - 1, clamps to 0 instead of
  // wrapping round.
  cursor_ = static_cast<size_t>(std::clamp(pos, 0L, last));
  if (cursor_ < top_) top_ = cursor_;
  // The window scrolls just far enough to hold the cursor. With a page of 10, moving from 0 to 10
  // gives top_ = 10 - 10 + 1 = 1, so positions 1 to 10 show.
  if (cursor_ >= top_ + pageSize_) top_ = cursor_ - pageSize_ + 1;
}

SelectList::Outcome SelectList::Handle(const Key& key) {
  long cur = static_cast<long>(cursor_);
  long page = static_cast<long>(pageSize_);
  switch (key.type) {
    case KeyType::Enter:
      // Enter with no match is reported as Browsing; the caller tells that case apart by asking
      // Current() again.
      if (Current()) return Outcome::Chosen;
      break;
    case KeyType::Up: moveTo(cur - 1); break;
    case KeyType::Down: moveTo(cur + 1); break;
    case KeyType::PageUp: moveTo(cur - page); break;
    case KeyType::PageDown: moveTo(cur + page); break;
    case KeyType::Home: moveTo(0); break;
    case KeyType::End: moveTo(static_cast<long>(visible_.size()) - 1); break;
    case KeyType::Escape: setSearch(""); break;
    case KeyType::Backspace:
      if (!search_.empty()) {
        std::string s = search_;
        size_t n = text::RuneCount(s);
        // Cuts where the last code point begins, so a letter of several bytes goes whole. The
        // search is not empty here, so n - 1 does not wrap.
        s.resize(rawterm::RuneOffset(s, n - 1));
        setSearch(std::move(s));
      }
      break;
    case KeyType::Rune:
      // Alt combinations and control codes below 0x20 leave the search alone.
      if (!key.alt && key.rune >= 0x20) {
        std::string s = search_;
        text::AppendRune(s, key.rune);
        setSearch(std::move(s));
      }
      break;
    case KeyType::Ctrl:
      switch (key.rune) {
        case U'c': return Outcome::Interrupt;
        case U'd': return Outcome::EndOfInput;
        case U'p': moveTo(cur - 1); break;
        case U'n': moveTo(cur + 1); break;
        case U'u': setSearch(""); break;
        default: break;
      }
      break;
    default:
      break;
  }
  return Outcome::Browsing;
}

std::vector<std::string> RenderSelect(const SelectList& list, const SelectTemplates& t, bool styled) {
  auto faint = [&](const std::string& s) { return term::Colorize(s, term::Color::kFaint, styled); };
  std::vector<std::string> lines = {t.label};
  const auto& visible = list.Visible();
  // The last page may be short: with top 0, a page of 10 and 3 matches, end is 3.
  size_t end = std::min(visible.size(), list.Top() + list.PageSize());
  for (size_t pos = list.Top(); pos < end; ++pos) {
    lines.push_back(pos == list.Cursor() ? t.active(visible[pos]) : t.inactive(visible[pos]));
  }
  if (visible.empty()) lines.push_back(faint("  no matches"));
  std::string status;
  if (!list.Search().empty()) {
    status = "Search: " + list.Search();
  } else {
    status = faint("\u2191/\u2193 move \u2022 type to search \u2022 Enter choose");
  }
  // The counter appears when the matches overflow the window. It counts from 1 and over the
  // matches, not over all items.
  if (visible.size() > list.PageSize()) {
    status += faint("  (" + std::to_string(list.Cursor() + 1) + "/" + std::to_string(visible.size()) + ")");
  }
  lines.push_back(status);
  return lines;
}

namespace {

// Why a line of redirected input chose nothing: with the items named when
// they can be.
std::string noMatch(const SelectTemplates& t, size_t count) {
  std::string reason = "the answer given matches none of the choices";
  // Returns before the colon is added, so the reason doesn't end in an empty list.
  if (!t.choice || count == 0) return reason;
  reason += ": ";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) reason += ", ";
    reason += t.choice(i);
  }
  return reason;
}

}  // namespace

Result<int> SelectItemWithOptions(const Streams& s, std::string_view label, size_t count, const SelectTemplates& t,
                                  SelectSearcher search) {
  auto opened = KeySession::Open(s, true);
  if (!opened.ok()) return opened.error();
  // The session belongs to `opened`; each return below destroys it, which brings back the cursor
  // and the input mode.
  KeySession& session = **opened;
  Frame& frame = session.frame();
  SelectList list(count, kSelectPageSize, std::move(search));
  // A copy, so that a missing label can be filled in without touching the caller's templates.
  SelectTemplates drawn = t;
  if (drawn.label.empty()) drawn.label = std::string(label);

  for (;;) {
    TARVIX_RETURN_IF_ERROR(frame.Draw(RenderSelect(list, drawn, session.live())));
    auto key = session.NextKey();
    Error stop;
    if (!key.ok()) {
      stop = key.error();
    } else {
      switch (list.Handle(*key)) {
        case SelectList::Outcome::Chosen: {
          // Chosen is returned only when Current() holds an item, so the dereference is valid. The
          // value is an item index, not a cursor position.
          size_t chosen = *list.Current();
          TARVIX_RETURN_IF_ERROR(frame.Finish({t.selected(chosen)}));
          return static_cast<int>(chosen);
        }
        case SelectList::Outcome::Interrupt:
          stop = ErrInterrupt();
          break;
        case SelectList::Outcome::EndOfInput:
          stop = ErrEOF();
          break;
        case SelectList::Outcome::Browsing:
          // A line of redirected input ends in Enter: one whose search
          // matches nothing chose nothing, and the next line answers the
          // next question.
          if (!session.typing() && key->type == rawterm::KeyType::Enter && !list.Current()) {
            // Not quoted: a line meant for an earlier question, a secret
            // among them, may land here when the answers are misaligned.
            // The choices are the program's own texts.
            stop = RefusedAnswer(label, noMatch(t, count));
            break;
          }
          // Goes round the loop to redraw; the `break`s above leave only the switch and reach the
          // closing Finish below.
          continue;
      }
    }
    // Stopped without a choice: only the label stays.
    (void)frame.Finish({drawn.label});
    // The caller gets the reason for stopping even if writing the final line failed.
    return stop;
  }
}

namespace {

// The lower-case form of the letters of the Latin, Greek and Cyrillic
// alphabets; everything else stays.
char32_t toLower(char32_t c) {
  // Capital and small letter lie 0x20 apart here: U+00C9 gives U+00E9. 0xD7 is the multiplication
  // sign and 0x3A2 is unassigned, so both are left out.
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F)) {
    return c + 0x20;
  }
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c == 0x178) return 0xFF;
  // The excluded code points don't pair with a neighbour. Without the exclusion the even rule
  // would turn 0x138 into 0x139, a different letter.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178 && c != 0x17F) {
    // Latin Extended-A pairs capitals and small letters; the odd stretch
    // 0x139..0x148 and 0x179..0x17E has the capital on the odd code point.
    bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // 0x100 becomes 0x101 and 0x139 becomes 0x13A; a small letter fails the parity test and stays.
    if (oddCapitals ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
  }
  return c;
}

std::string lower(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    text::DecodedRune r = text::DecodeRune(s.substr(i));
    if (r.rune == text::kRuneError) {
      out.append(s.substr(i, r.size));  // keep invalid bytes as they are
    } else {
      text::AppendRune(out, toLower(r.rune));
    }
    i += r.size;
  }
  return out;
}

}  // namespace

Result<int> SelectItem(const Streams& s, std::string_view label, const std::vector<std::string>& items) {
  bool styled = Interactive(s);
  SelectTemplates t;
  t.label = std::string(label) + ": ";
  // The lambdas hold references to this function's parameters and locals. That works because the
  // prompt runs to its end before SelectItem returns.
  t.active = [&](size_t i) {
    return term::Colorize("> " + items[i], {term::Color::kBold, term::Color::kCyan}, styled);
  };
  t.inactive = [&](size_t i) { return "  " + items[i]; };
  t.selected = [&](size_t i) {
    std::string head = std::string(label) + ":";
    return term::Colorize(head, term::Color::kFaint, styled) + " " + items[i];
  };
  t.choice = [&](size_t i) { return items[i]; };
  auto search = [&](std::string_view input, size_t i) {
    // Matches anywhere in the text, with both sides lowered: "COR" finds "Correct the values".
    return i < items.size() && lower(items[i]).find(lower(input)) != std::string::npos;
  };
  return SelectItemWithOptions(s, label, items.size(), t, search);
}

}  // namespace tarvix::interactive

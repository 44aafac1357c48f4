// Select lists: a label, a window of items with a cursor, and a search that
// narrows the list as one types. Keys: ↑/↓ (Ctrl+P/Ctrl+N) move, PgUp/PgDn
// move by a page, Home/End go to the ends; typed characters search,
// Backspace takes one back, Esc or Ctrl+U clears the search; Enter chooses;
// Ctrl+C gives ErrInterrupt() and Ctrl+D or the end of input ErrEOF().
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/rawterm/keys.h"
#include "cli/interactive/prompt/streams.h"

namespace tarvix::interactive {

// Items shown at a time.
inline constexpr size_t kSelectPageSize = 10;

// True when item `index` matches the search text.
using SelectSearcher = std::function<bool(std::string_view input, size_t index)>;

// How the list is drawn; each item line comes from its index.
struct SelectTemplates {
  std::string label;                          // the line above the items
  std::function<std::string(size_t)> active;  // the item under the cursor
  std::function<std::string(size_t)> inactive;
  std::function<std::string(size_t)> selected;  // the line left after the choice
  // The item as a refused line of redirected input names it among the
  // choices; unset: the refusal names none.
  std::function<std::string(size_t)> choice;
};

// The list's state: which items the search lets through, the cursor among
// them and the first one in the window.
class SelectList {
 public:
  enum class Outcome { Browsing, Chosen, Interrupt, EndOfInput };

  SelectList(size_t count, size_t pageSize, SelectSearcher search);
  Outcome Handle(const rawterm::Key& key);

  const std::vector<size_t>& Visible() const { return visible_; }
  size_t Cursor() const { return cursor_; }  // position in Visible()
  size_t Top() const { return top_; }        // first position in the window
  size_t PageSize() const { return pageSize_; }
  size_t Count() const { return count_; }
  const std::string& Search() const { return search_; }
  // The item under the cursor; nothing when the search matches none.
  std::optional<size_t> Current() const;

 private:
  void setSearch(std::string s);
  void moveTo(long pos);

  size_t count_;
  size_t pageSize_;
  SelectSearcher searcher_;
  std::string search_;
  std::vector<size_t> visible_;
  size_t cursor_ = 0;
  size_t top_ = 0;
};

// The lines of the list as drawn, below the label.
std::vector<std::string> RenderSelect(const SelectList& list, const SelectTemplates& t, bool styled);

// Asks for one of `count` items drawn by the templates; the cursor starts on
// the first item. Returns the chosen index. A
// line of redirected input that matches none of the items is refused, with
// the items named when the templates can name them.
Result<int> SelectItemWithOptions(const Streams& s, std::string_view label, size_t count, const SelectTemplates& t,
                                  SelectSearcher search);

// Asks for one of the texts. The label line is "<label>: "; the choice is
// left on screen as the label and a colon in faint, a blank and the item. An
// item matches a search when its lower-case text contains the lower-case
// search text.
Result<int> SelectItem(const Streams& s, std::string_view label, const std::vector<std::string>& items);

}  // namespace tarvix::interactive

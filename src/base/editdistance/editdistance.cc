#include "base/editdistance/editdistance.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/text/utf8.h"

namespace tarvix::editdistance {
namespace {

std::u32string runes(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  while (!s.empty()) {
    text::DecodedRune d = text::DecodeRune(s);
    out.push_back(d.rune);
    s.remove_prefix(d.size);
  }
  return out;
}

// The distance from one name to the word read so far, advanced one
// character of the word at a time, so that the word is read once for all
// names and never held as characters. A name of up to 64 characters keeps
// its row of the distance table as bits (one step is a look-up among the
// name's distinct characters and a few word operations, however long the
// word); a longer one keeps the row itself.
class Row {
 public:
  explicit Row(std::u32string name) : name_(std::move(name)) {
    const size_t m = name_.size();
    if (m > 0 && m <= 64) {
      for (size_t j = 0; j < m; ++j) {
        auto at = std::find(chars_.begin(), chars_.end(), name_[j]);
        if (at == chars_.end()) {
          chars_.push_back(name_[j]);
          masks_.push_back(0);
          at = chars_.end() - 1;
        }
        masks_[static_cast<size_t>(at - chars_.begin())] |= uint64_t{1} << j;
      }
      positive_ = ~uint64_t{0};
      last_ = uint64_t{1} << (m - 1);
    } else {
      row_.resize(m + 1);
      for (size_t j = 0; j <= m; ++j) row_[j] = j;
    }
    distance_ = m;
  }

  void Step(char32_t c) {
    const size_t m = name_.size();
    if (m == 0) {
      ++distance_;
    } else if (m <= 64) {
      uint64_t eq = 0;
      for (size_t k = 0; k < chars_.size(); ++k) {
        if (chars_[k] == c) eq = masks_[k];
      }
      // The vertical differences of the row in two bit sets (+1 and -1),
      // updated for one more character of the word.
      const uint64_t xv = eq | negative_;
      const uint64_t xh = (((eq & positive_) + positive_) ^ positive_) | eq;
      uint64_t ph = negative_ | ~(xh | positive_);
      uint64_t mh = positive_ & xh;
      if (ph & last_) {
        ++distance_;
      } else if (mh & last_) {
        --distance_;
      }
      ph = (ph << 1) | 1;  // the first column grows by one each step
      mh <<= 1;
      positive_ = mh | ~(xv | ph);
      negative_ = ph & xv;
    } else {
      size_t diagonal = row_[0]++;
      for (size_t j = 1; j <= m; ++j) {
        const size_t above = row_[j];
        row_[j] = std::min({above + 1, row_[j - 1] + 1, diagonal + (c == name_[j - 1] ? 0 : 1)});
        diagonal = above;
      }
      distance_ = row_[m];
    }
  }

  size_t Distance() const { return distance_; }
  size_t Size() const { return name_.size(); }

 private:
  std::u32string name_;
  std::vector<char32_t> chars_;
  std::vector<uint64_t> masks_;
  uint64_t positive_ = 0, negative_ = 0, last_ = 0;
  std::vector<size_t> row_;
  size_t distance_ = 0;
};

void readWord(std::string_view word, std::vector<Row>& rows) {
  while (!word.empty()) {
    const text::DecodedRune d = text::DecodeRune(word);
    word.remove_prefix(d.size);
    for (Row& row : rows) row.Step(d.rune);
  }
}

}  // namespace

size_t Levenshtein(std::string_view a, std::string_view b) {
  std::vector<Row> rows;
  rows.emplace_back(runes(b));
  readWord(a, rows);
  return rows[0].Distance();
}

std::vector<std::string> Closest(const std::vector<std::string>& candidates, std::string_view word) {
  // A name farther than this is never offered, and never the nearest that
  // decides whether anything is.
  const size_t limit = word.size() / 2;
  const size_t length = text::RuneCount(word);
  std::vector<Row> rows;
  std::vector<const std::string*> names;
  for (const std::string& candidate : candidates) {
    std::u32string name = runes(candidate);
    // The lengths alone put the name at least this far.
    const size_t apart = length > name.size() ? length - name.size() : name.size() - length;
    if (apart > limit) continue;
    rows.emplace_back(std::move(name));
    names.push_back(&candidate);
  }
  readWord(word, rows);
  size_t best = limit + 1;
  for (const Row& row : rows) best = std::min(best, row.Distance());
  std::vector<std::string> out;
  if (best > limit) return out;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Distance() == best) out.push_back(*names[i]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tarvix::editdistance

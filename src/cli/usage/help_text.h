// The small text routines that every help form shares: tidying a usage text,
// laying descriptions out under a heading or a flag, and the placeholder and
// type label of a flag value.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::usage {

// Empty text stays empty; otherwise a final "." is added when missing (at
// the end of the last line, before any line breaks the text ends with) and
// the first letter (a whole multi-byte letter too) is put in upper case.
std::string FormatUsage(std::string_view s);

// s with its first character in upper case.
std::string UpperFirst(std::string_view s);

// Lays text out line by line: the first line after indent blanks, later
// lines after indent + ident blanks, each line keeping its own leading
// blanks, one blank before the text. With a width other than 0, lines
// longer than width bytes are broken between words (a negative width puts
// every word on its own line). The trailing line breaks are removed.
std::string GenUsage(std::string_view text, int ident, int indent, int width);

// The last few lines broken between words, so that a long line that comes
// again (a flag group's list of the flags it excludes, under each of its
// flags) is broken once.
class WrapMemo {
 public:
  // The layout of a line broken before with these blanks and width; null
  // when it is not kept.
  const std::string* Find(std::string_view line, size_t head, size_t continuation, int width) const;
  void Keep(std::string_view line, size_t head, size_t continuation, int width, std::string_view layout);

  // The list of these names as written before with these text functions
  // (the flags of one group list the same names one after another); null
  // when it is not the one kept.
  const std::string* FindList(const std::vector<std::string_view>& names, const void* textFunctions) const {
    return listFunctions_ == textFunctions && std::equal(listNames_.begin(), listNames_.end(), names.begin(), names.end())
               ? &list_
               : nullptr;
  }
  void KeepList(const std::vector<std::string_view>& names, const void* textFunctions, std::string_view list) {
    listNames_.assign(names.begin(), names.end());
    listFunctions_ = textFunctions;
    list_.assign(list);
  }

 private:
  struct Entry {
    std::string line;
    size_t head = 0;
    size_t continuation = 0;
    int width = 0;
    std::string layout;
  };
  std::array<Entry, 8> entries_;
  size_t used_ = 0;
  size_t next_ = 0;  // the entry replaced next when all are used
  std::vector<std::string> listNames_;
  const void* listFunctions_ = nullptr;
  std::string list_;
};

// The same layout appended to out (the line breaks it would remove are not
// written; what out held before is left as it is). Lines broken between
// words are looked up in and kept in memo, when given.
void AppendGenUsage(std::string& out, std::string_view text, int ident, int indent, int width,
                    WrapMemo* memo = nullptr);

struct TypeText {
  std::string placeholder;  // "<value>", "" for booleans
  std::string label;        // "string", "duration: 2h30m10s", "string array"
};
// The value placeholder and the type label for a flag value type name.
TypeText PrintType(std::string_view typeName);

}  // namespace tarvix::usage

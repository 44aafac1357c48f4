// A group of flag lines printed as an aligned block: the classic help's flag
// listings, and the pre-rendered proto-flag help of the generated commands
// (headed groups, one-of groups and their alternatives).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/usage/flag_usage.h"

namespace tarvix::usage {

struct FlagsUsageBlock {
  std::string Name;         // empty for an unnamed block (no header)
  std::string Description;  // may hold several lines
  bool OneOf = false;
  std::vector<Tag> Tags;
  std::vector<FlagsUsageBlock> SubBlocks;
  // Alternative groups: each of a group's sub-blocks is one alternative,
  // printed after an "or:" line from the second on.
  std::vector<FlagsUsageBlock> Alternatives;
  std::vector<FlagUsageLine> Lines;

  // The block indent blanks in; every line ends with a line break. Contents
  // stand two blanks deeper than the header; descriptions and usage texts
  // of one block start in one column.
  std::string PrintWithIdent(size_t indent = 0) const;
  // The same appended to out: a block can hold whole input structures, so
  // it is written into the caller's text in one pass.
  void AppendWithIdent(std::string& out, size_t indent = 0) const;

  // "<name>[ one of][ <tag>...]:".
  std::string HeaderOnly() const;
  // The widest of the header and the flag columns of the lines.
  int FlagsUsageIdent() const;
  // The column, relative to the indent, where the description starts.
  int UsageIdent() const;
};

}  // namespace tarvix::usage

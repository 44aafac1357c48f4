/*
 * Converts between a caller's map and key=value text, using the CSV record helpers for quoting.
 * Set parses into a local map and touches the caller's only when every pair is good.
 */
#include "cli/flags/string_to_string_flag.h"

#include <algorithm>
#include <vector>

#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/flags/csv_record.h"

namespace tarvix::flags {

std::string StringToStringFlag::String() const {
  std::vector<std::string> pairs;
  if (value != nullptr) {
    pairs.reserve(value->size());
    for (const auto& [k, v] : *value) pairs.push_back(k + "=" + v);
  }
  // Orders by pair text, not key: "a-=3" comes before "a=1" because "-" sorts before "=".
  std::sort(pairs.begin(), pairs.end());
  const std::string record = WriteCSVRecord(pairs);
  std::string out = "[";
  out += text::TrimSpace(record);
  out += ']';
  return out;
}

Error StringToStringFlag::Set(std::string_view text) {
  if (text.empty()) {
    // Leaves changed unset, so the next non-empty use still replaces the map.
    if (!changed && value != nullptr) value->clear();
    return nullptr;
  }
  // The pairs fill a map of text fields, which travel as UTF-8.
  if (!text::ValidUTF8(text)) return errors::New("invalid UTF-8");
  std::vector<std::string> items;
  if (std::count(text.begin(), text.end(), '=') == 1 && text.front() != '"') {
    items.emplace_back(text);
  } else {
    auto record = ReadCSVRecord(text);
    if (!record.ok()) return record.error();
    items = std::move(*record);
  }
  std::map<std::string, std::string> parsed;
  for (const std::string& item : items) {
    // Splits at the first "=", so "a=x=y" gives key "a" and value "x=y".
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return command::NewValueError("", item, false, " must be formatted as key=value");
    parsed[item.substr(0, eq)] = item.substr(eq + 1);
  }
  if (value != nullptr) {
    if (!changed) {
      *value = std::move(parsed);
    } else {
      for (auto& [k, v] : parsed) (*value)[k] = std::move(v);
    }
  }
  changed = true;
  return nullptr;
}

}  // namespace tarvix::flags

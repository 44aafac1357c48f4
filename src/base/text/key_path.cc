/*
 * Builds paths to places in a document and the errors that cite them. A path grows in place, one
 * Append call per level from the outside in, and GivenTwice puts the finished path before the two
 * places.
 */
#include "base/text/key_path.h"

#include "base/text/quote.h"

namespace tarvix::text {
namespace {

// Decides between the dotted and the quoted step: "a-b" is plain, "2nd" is not. An empty key is
// refused before key[0] is read and ends up as [""].
bool isPlainName(std::string_view key) {
  if (key.empty()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(key[0])) return false;
  for (char c : key) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

}  // namespace

std::string LineColumn(Place place) {
  return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

Error FaultAt(Place place, std::string_view what) {
  if (place.line == 0) return errors::New(std::string(what));
  return errors::New(LineColumn(place) + ": " + std::string(what));
}

void AppendKeyStep(std::string& path, std::string_view key) {
  if (!isPlainName(key)) {
    path += '[';
    AppendQuote(path, key);
    path += ']';
    return;
  }
  // The dot separates, so the first step has none: key "a", index 0, key "b" give "a[0].b".
  if (!path.empty()) path += '.';
  path += key;
}

void AppendIndexStep(std::string& path, size_t index) {
  path += '[';
  path += std::to_string(index);
  path += ']';
}

Error GivenTwice(std::string_view path, Place first, Place again) {
  std::string message;
  if (!path.empty()) {
    message = "field ";
    message += path;
    message += ": ";
  }
  message += "given twice (first at " + LineColumn(first) + ")";
  if (again.line != 0) message += " at " + LineColumn(again);
  return errors::New(std::move(message));
}

}  // namespace tarvix::text

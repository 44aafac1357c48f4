/*
 * Reads the first comma-separated record of a text and writes fields back as one. ReadCSVRecord
 * walks the text with a single index; line and lineStart follow it only to give error positions,
 * which count from 1 with columns in bytes. Text after the first record is ignored.
 */
#include "cli/flags/csv_record.h"

#include <fmt/format.h>

#include "base/text/unicode.h"
#include "base/text/utf8.h"

namespace tarvix::flags {
namespace {

Error parseError(int line, size_t column, std::string_view what) {
  return errors::New(fmt::format("parse error on line {}, column {}: {}", line, column, what));
}

// The index must be inside the text. A carriage return counts only with a line feed right after
// it; a lone one is ordinary content.
bool isLineEnd(std::string_view s, size_t i) {
  return s[i] == '\n' || (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n');
}

}  // namespace

Result<std::vector<std::string>> ReadCSVRecord(std::string_view s) {
  int line = 1;
  size_t i = 0;
  size_t lineStart = 0;
  // Blank lines before the record are not records.
  while (i < s.size() && isLineEnd(s, i)) {
    i += s[i] == '\r' ? 2 : 1;
    ++line;
    lineStart = i;
  }
  if (i == s.size()) return errors::New("EOF");

  std::vector<std::string> fields;
  while (true) {
    std::string field;
    if (i < s.size() && s[i] == '"') {
      ++i;
      while (true) {
        if (i >= s.size()) return parseError(line, i - lineStart + 1, "extraneous or missing \" in quoted-field");
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // A carriage return and line feed inside quotes become a single line feed in the field.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
          field += '\n';
          i += 2;
        } else {
          field += s[i++];
        }
        // The field cannot be empty here, since both branches above have just added a character.
        if (field.back() == '\n') {
          ++line;
          lineStart = i;
        }
      }
      // After a closing quote only a comma, a line end or the end of the text may follow: "a"b
      // fails at column 4.
      if (i < s.size() && s[i] != ',' && !isLineEnd(s, i)) {
        return parseError(line, i - lineStart + 1, "extraneous or missing \" in quoted-field");
      }
    } else {
      while (i < s.size() && s[i] != ',' && !isLineEnd(s, i)) {
        if (s[i] == '"') return parseError(line, i - lineStart + 1, "bare \" in non-quoted-field");
        field += s[i++];
      }
    }
    fields.push_back(std::move(field));
    if (i >= s.size() || s[i] != ',') break;  // end of text or of the record
    // A comma promises another field even at the end of the text: a, gives "a" and an empty field.
    ++i;
  }
  return fields;
}

std::string WriteCSVRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& f = fields[i];
    bool quote = f.find_first_of(",\"\r\n") != std::string::npos;
    if (!quote && !f.empty()) {
      // Decodes a whole character because white space may take several bytes in UTF-8.
      auto [r, size] = text::DecodeRune(f);
      quote = text::IsSpace(r);
    }
    if (!quote) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace tarvix::flags

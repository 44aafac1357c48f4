/*
 * Turns a protobuf message into indented, aligned "Label: value" text, working through descriptors
 * and reflection so that one writer serves messages of different types. MarshalPretty makes a
 * PrettyWriter, whose Render walks the message recursively with writeMessage and writeField into
 * one buffer, with a tab between label and value. Only when the walk is over does the aligner turn
 * these tabs into columns, so text that holds a tab itself has to be escaped on its way in.
 * Timestamps, statuses, resource metadata and event lists get forms of their own, picked by the
 * full name of the message type.
 */
#include "cli/custom/mk8s/pretty.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/table/table.h"
#include "base/tabwriter/tabwriter.h"
#include "base/term/terminal.h"

namespace tarvix::mk8s {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Types are matched by these names as strings, with no compile-time tie to the schema: after a
// rename there the build still passes, but the special layout is no longer chosen.
constexpr const char* kMetadataType = "tarvix.common.v1.ResourceMetadata";
constexpr const char* kEventType = "tarvix.common.v1.RecurrentResourceEvent";
constexpr const char* kTimestampType = "google.protobuf.Timestamp";
constexpr const char* kStatusType = "google.rpc.Status";

constexpr int kLabelColor = 34;
constexpr const char* kReset = "\x1b[0m";
constexpr const char* kTruncatedInfo =
    "Info: event messages were truncated. Use --max-message-size 0 to show full messages.";

const std::map<std::string, std::string, std::less<>>& labelAcronyms() {
  // Keys are in lower case because SmartPrettyLabel looks up lower(word), and the whole word has
  // to match, which is why "https" has an entry beside "http". The map is never deleted, so it
  // stays usable while other static objects are destroyed at exit.
  static const auto* acronyms = new std::map<std::string, std::string, std::less<>>{
      {"api", "API"},   {"cpu", "CPU"},     {"dns", "DNS"},   {"gpu", "GPU"}, {"grpc", "GRPC"}, {"guid", "GUID"},
      {"http", "HTTP"}, {"https", "HTTPS"}, {"id", "ID"},     {"ip", "IP"},   {"ipv4", "IPv4"}, {"ipv6", "IPv6"},
      {"json", "JSON"}, {"ssh", "SSH"},     {"tcp", "TCP"},   {"tls", "TLS"}, {"udp", "UDP"},   {"uid", "UID"},
      {"url", "URL"},   {"uuid", "UUID"},   {"yaml", "YAML"},
  };
  return *acronyms;
}

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Splits where a capital follows a small letter and before the last capital of a run that leads
// into small letters: "nodeGroup" gives "node" and "Group", "HTTPServer" gives "HTTP" and
// "Server".
std::vector<std::string> splitCamelPart(const std::string& part) {
  std::vector<std::string> out;
  std::string current;
  for (size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (i > 0) {
      const char prev = part[i - 1];
      const bool lowerToUpper = isLower(prev) && isUpper(c);
      // Two collected letters are needed before this split, so "IPs" stays one word: at "P"
      // current holds just "I".
      const bool acronymEnd =
          isUpper(prev) && isUpper(c) && i + 1 < part.size() && isLower(part[i + 1]) && current.size() >= 2;
      if ((lowerToUpper || acronymEnd) && !current.empty()) {
        out.push_back(current);
        current.clear();
      }
    }
    current.push_back(c);
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

std::string titleWord(const std::string& word) {
  std::string out = word;
  for (char& c : out) {
    if (isUpper(c)) c = static_cast<char>(c - 'A' + 'a');
  }
  if (!out.empty() && isLower(out[0])) out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (isUpper(c)) c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Moves the start of the count to 0000-03-01. In years that begin in March the leap day comes
  // last, so one formula covers the month lengths, and each 400-year era has 146097 days. Day 0
  // becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, which is day 1 of month 1. January
  // and February belong to the next civil year, so 1969 is raised to 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

struct Timestamp {
  int64_t seconds = 0;
  int32_t nanos = 0;
};

// The seconds of 0001-01-01T00:00:00Z and of 9999-12-31T23:59:59Z.
constexpr int64_t kMinSeconds = -62135596800;
constexpr int64_t kMaxSeconds = 253402300799;

bool isType(const Message& m, const char* fullName) { return m.GetDescriptor()->full_name() == fullName; }

// Gives nothing for another message type or a value outside the limits, which prettyTimestamp then
// prints as "<unknown>". The limits also keep the year within the four digits of its format.
std::optional<Timestamp> timestampFromMessage(const Message& m) {
  if (!isType(m, kTimestampType)) return std::nullopt;
  const Descriptor* d = m.GetDescriptor();
  const Reflection* r = m.GetReflection();
  Timestamp t;
  t.seconds = r->GetInt64(m, d->FindFieldByNumber(1));
  t.nanos = r->GetInt32(m, d->FindFieldByNumber(2));
  if (t.seconds < kMinSeconds || t.seconds > kMaxSeconds || t.nanos < 0 || t.nanos > 999999999) return std::nullopt;
  return t;
}

std::string prettyTimestamp(const std::optional<Timestamp>& t) {
  if (!t) return "<unknown>";
  // Rounds down for times before 1970, where plain division would round toward zero. Second -1
  // gives day -1 and secs 86399, thus 1969-12-31 23:59:59.
  const int64_t days = (t->seconds >= 0 ? t->seconds : t->seconds - 86399) / 86400;
  const int64_t secs = t->seconds - days * 86400;
  int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld UTC", static_cast<long long>(y), m, d,
                static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60));
  return buf;
}

std::chrono::system_clock::time_point timePoint(const Timestamp& t) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(t.seconds) + std::chrono::nanoseconds(t.nanos)));
}

std::string codeName(int32_t code) {
  // The position in this table is the numeric code, so the order must not change, and the bound 16
  // below has to follow its length. A code beyond it, such as 42, prints as "Code(42)".
  static const char* const names[] = {
      "OK",       "Canceled",       "Unknown",          "InvalidArgument",   "DeadlineExceeded",
      "NotFound", "AlreadyExists",  "PermissionDenied", "ResourceExhausted", "FailedPrecondition",
      "Aborted",  "OutOfRange",     "Unimplemented",    "Internal",          "Unavailable",
      "DataLoss", "Unauthenticated"};
  if (code >= 0 && code <= 16) return names[code];
  return "Code(" + std::to_string(code) + ")";
}

// "NotFound: no such cluster"; nothing for a message of another type.
std::optional<std::string> prettyStatus(const Message& m) {
  if (!isType(m, kStatusType)) return std::nullopt;
  const Descriptor* d = m.GetDescriptor();
  const Reflection* r = m.GetReflection();
  std::string text = codeName(r->GetInt32(m, d->FindFieldByNumber(1)));
  const std::string message = r->GetString(m, d->FindFieldByNumber(2));
  if (!message.empty()) text += ": " + term::ShownText(message);
  return text;
}

std::string floatText(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}
// to_chars writes the shortest digits that read back as the same value, so float needs its own
// overload: 0.1f prints "0.1", but widened to double it would print "0.10000000149011612".
std::string floatText(float v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string enumText(const FieldDescriptor* field, int number) {
  // A number that the schema linked in here does not know is printed as digits.
  if (const auto* value = field->enum_type()->FindValueByNumber(number)) return value->name();
  return std::to_string(number);
}

// The text of a scalar field's value; index -1 for a singular field.
std::string prettyScalar(const Message& m, const FieldDescriptor* f, int index) {
  // The accessor has to match both the C++ type of the field and whether it is repeated, since
  // reflection treats a mismatch as a fatal error. So -1 may be passed only for singular fields,
  // which include the key and value of a map entry.
  const Reflection* r = m.GetReflection();
  const bool rep = index >= 0;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
    case FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
    case FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return floatText(rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f));
    case FieldDescriptor::CPPTYPE_FLOAT:
      return floatText(rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
    case FieldDescriptor::CPPTYPE_BOOL:
      return (rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM:
      return enumText(f, rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f));
    case FieldDescriptor::CPPTYPE_STRING:
      // The service's text, shown with its control characters escaped
      // before the view styles and aligns it.
      return term::ShownText(rep ? r->GetRepeatedString(m, f, index) : r->GetString(m, f));
    case FieldDescriptor::CPPTYPE_MESSAGE:
      break;
  }
  return std::string();
}

// Protobuf gives bytes fields the same C++ type as string fields, so both count as text.
bool isText(const FieldDescriptor* f) { return f->cpp_type() == FieldDescriptor::CPPTYPE_STRING; }
bool isBlock(const FieldDescriptor* f, const std::string& text) {
  return isText(f) && text.find('\n') != std::string::npos;
}

// Pieces of text at every line break; the piece after the last one counts.
std::vector<std::string> splitLines(const std::string& text) {
  // The result has at least one piece: "" gives one empty piece, and "a\n" gives "a" and "".
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

bool isEventList(const FieldDescriptor* f) {
  return f->is_repeated() && !f->is_map() && f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE &&
         f->message_type()->full_name() == kEventType;
}

std::vector<const FieldDescriptor*> presentFields(const Message& m, const std::set<std::string>& skip) {
  std::vector<const FieldDescriptor*> fields;
  // ListFields returns only what is set: an empty list or map, or a scalar without presence
  // tracking that holds its default value, does not appear in the output.
  m.GetReflection()->ListFields(m, &fields);
  std::sort(fields.begin(), fields.end(),
            [](const FieldDescriptor* a, const FieldDescriptor* b) { return a->number() < b->number(); });
  std::vector<const FieldDescriptor*> out;
  for (const auto* f : fields) {
    if (!skip.count(f->name())) out.push_back(f);
  }
  return out;
}

const FieldDescriptor* fieldByMessageFullName(const Descriptor* d, const char* fullName) {
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE && !f->is_repeated() &&
        f->message_type()->full_name() == fullName) {
      return f;
    }
  }
  return nullptr;
}

// Text with a tab would end an aligner cell: it goes through escaped, which
// leaves its width as it is.
std::string literal(const std::string& text) {
  // Text that already has an escape character is left alone, since a further pair around it would
  // be closed too early by the one inside.
  if (text.find('\t') == std::string::npos || text.find(tabwriter::kEscape) != std::string::npos) return text;
  return tabwriter::kEscape + text + tabwriter::kEscape;
}

// One writer serves one Render: buf_ and truncated_ are filled during the walk and not reset. The
// methods append lines in output order, each level indenting by two spaces.
class PrettyWriter {
 public:
  explicit PrettyWriter(const PrettyOptions& options) : options_(options) {}

  std::string Render(const Message& message) {
    writeMessage(message, 0, {});
    // Has to follow writeMessage, as truncateMessage sets truncated_ during the walk. The leading
    // newline sets the hint off with a blank line.
    if (truncated_) linef(0, "\n" + textColor(kLabelColor, kTruncatedInfo) + "\n");
    std::string text = tabwriter::Align(buf_, tabwriter::Options{.minWidth = 0, .padding = 2, .padChar = ' '});
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  std::string textColor(int color, const std::string& text) const {
    if (!options_.color || text.empty()) return text;
    return "\x1b[" + std::to_string(color) + "m" + text + kReset;
  }

  // A label for the aligner: its colour sequences stand in escaped text,
  // which the aligner passes through and counts.
  std::string label(const std::string& text) const {
    if (!options_.color || text.empty()) return literal(text);
    const std::string esc(1, tabwriter::kEscape);
    // Each colour code sits in its own pair of escape characters, so the pair that literal may put
    // around the text is not nested in another.
    return esc + "\x1b[" + std::to_string(kLabelColor) + "m" + esc + literal(text) + esc + kReset + esc;
  }

  void linef(int level, const std::string& text) {
    for (int i = 0; i < level; ++i) buf_ += "  ";
    buf_ += text;
  }

  // Trailing breaks go first, as splitLines would turn each into a blank line of its own.
  void writeRaw(int level, std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (const auto& line : splitLines(text)) linef(level, literal(line) + "\n");
  }

  // skip is a copy, so a name added here stays with this level and does not hide a field of the
  // same name in nested messages.
  void writeMessage(const Message& m, int level, std::set<std::string> skip) {
    const Reflection* r = m.GetReflection();
    // The fields of the metadata are lifted to the level of m itself, in front of the rest and
    // without a heading. Adding the field to skip keeps it from being printed a second time.
    if (const FieldDescriptor* meta = fieldByMessageFullName(m.GetDescriptor(), kMetadataType)) {
      if (r->HasField(m, meta)) {
        const Message& metadata = r->GetMessage(m, meta);
        for (const auto* f : presentFields(metadata, {})) writeField(metadata, f, level);
        skip.insert(meta->name());
      }
    }
    const auto fields = presentFields(m, skip);
    // Event lists wait for the second loop, so their tables come after the other fields whatever
    // their field numbers are.
    for (const auto* f : fields) {
      if (!isEventList(f)) writeField(m, f, level);
    }
    for (const auto* f : fields) {
      if (!isEventList(f)) continue;
      const int n = r->FieldSize(m, f);
      if (n == 0) continue;
      std::vector<const Message*> events;
      for (int i = 0; i < n; ++i) events.push_back(&r->GetRepeatedMessage(m, f, i));
      linef(level, label(SmartPrettyLabel(f->name())) + ":\n");
      writeRaw(level + 1, renderEvents(events));
    }
  }

  void writeField(const Message& m, const FieldDescriptor* f, int level) {
    const std::string lbl = label(SmartPrettyLabel(f->name()));
    // The map test has to come first: a map field is repeated too and would otherwise be written
    // as a list of key and value entries.
    if (f->is_map()) return writeMap(m, f, lbl, level);
    if (f->is_repeated()) return writeList(m, f, lbl, level);
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      return writeSingularMessage(m.GetReflection()->GetMessage(m, f), lbl, level, "");
    }
    writeScalar(lbl, f, prettyScalar(m, f, -1), level, "");
  }

  void writeScalar(const std::string& lbl, const FieldDescriptor* f, const std::string& text, int level,
                   const char* prefix) {
    // Text with line breaks is written as a label with "|" and its pieces one level deeper, so
    // "a\nb" takes three lines. Written inline, the second piece would start at the left margin
    // and look like a label.
    if (isBlock(f, text)) {
      linef(level, prefix + lbl + ":\t|\n");
      for (const auto& piece : splitLines(text)) linef(level + 1, literal(piece) + "\n");
      return;
    }
    linef(level, prefix + lbl + ":\t" + literal(text) + "\n");
  }

  void writeMap(const Message& m, const FieldDescriptor* f, const std::string& lbl, int level,
                const char* prefix = "") {
    if (m.GetReflection()->FieldSize(m, f) == 0) return linef(level, prefix + lbl + ":\t<none>\n");
    linef(level, prefix + lbl + ":\n");
    writeMapEntries(m, f, level + 1);
  }

  void writeMapEntries(const Message& m, const FieldDescriptor* f, int level) {
    const Reflection* r = m.GetReflection();
    const FieldDescriptor* keyField = f->message_type()->map_key();
    const FieldDescriptor* valueField = f->message_type()->map_value();
    std::vector<std::pair<std::string, const Message*>> entries;
    for (int i = 0; i < r->FieldSize(m, f); ++i) {
      const Message& entry = r->GetRepeatedMessage(m, f, i);
      entries.emplace_back(prettyScalar(entry, keyField, -1), &entry);
    }
    // Protobuf promises no order for map entries, so sorting keeps the output the same between
    // runs. Keys are compared as rendered text: the number key 10 comes before 2.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, entry] : entries) {
      // Keys are data, not field names, so they bypass SmartPrettyLabel and keep their spelling.
      const std::string lbl = label(key);
      if (valueField->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
        writeScalar(lbl, valueField, prettyScalar(*entry, valueField, -1), level, "");
        continue;
      }
      const Message& value = entry->GetReflection()->GetMessage(*entry, valueField);
      if (isType(value, kTimestampType)) {
        linef(level, lbl + ":\t" + prettyTimestamp(timestampFromMessage(value)) + "\n");
      } else if (!presentFields(value, {}).empty()) {
        linef(level, lbl + ":\n");
        writeMessage(value, level + 1, {});
      } else {
        linef(level, lbl + ":\t{}\n");
      }
    }
  }

  void writeList(const Message& m, const FieldDescriptor* f, const std::string& lbl, int level,
                 const char* prefix = "") {
    if (isEventList(f)) return;
    if (m.GetReflection()->FieldSize(m, f) == 0) return linef(level, prefix + lbl + ":\t<none>\n");
    linef(level, prefix + lbl + ":\n");
    writeListItems(m, f, level + 1);
  }

  void writeListItems(const Message& m, const FieldDescriptor* f, int level) {
    const Reflection* r = m.GetReflection();
    for (int i = 0; i < r->FieldSize(m, f); ++i) {
      if (f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
        const std::string text = prettyScalar(m, f, i);
        if (isBlock(f, text)) {
          linef(level, "-\t|\n");
          for (const auto& piece : splitLines(text)) linef(level + 1, literal(piece) + "\n");
        } else {
          linef(level, "-\t" + literal(text) + "\n");
        }
        continue;
      }
      const Message& item = r->GetRepeatedMessage(m, f, i);
      if (isType(item, kTimestampType)) {
        linef(level, "-\t" + prettyTimestamp(timestampFromMessage(item)) + "\n");
      } else {
        writeListMessage(item, level);
      }
    }
  }

  void writeListMessage(const Message& item, int level) {
    const auto fields = presentFields(item, {});
    if (fields.empty()) return linef(level, "-\t{}\n");
    // The first field shares its line with the dash, and the others go one level deeper. "- " and
    // one indent level are both two characters wide, so the labels of an item start in the same
    // column.
    writeListMessageFirstField(item, fields.front(), level);
    for (size_t i = 1; i < fields.size(); ++i) writeField(item, fields[i], level + 1);
  }

  void writeListMessageFirstField(const Message& m, const FieldDescriptor* f, int level) {
    const std::string lbl = label(SmartPrettyLabel(f->name()));
    const Reflection* r = m.GetReflection();
    // writeField takes no prefix, so its choice by kind of field is made again here with "- " in
    // front; a change to one has to be carried over to the other.
    if (f->is_map() || f->is_repeated()) {
      if (r->FieldSize(m, f) == 0) return linef(level, "- " + lbl + ":\t<none>\n");
      linef(level, "- " + lbl + ":\n");
      if (f->is_map()) return writeMapEntries(m, f, level + 1);
      return writeListItems(m, f, level + 1);
    }
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      return writeSingularMessage(r->GetMessage(m, f), lbl, level, "- ");
    }
    writeScalar(lbl, f, prettyScalar(m, f, -1), level, "- ");
  }

  void writeSingularMessage(const Message& value, const std::string& lbl, int level, const char* prefix) {
    // The order of the tests matters. A Timestamp at the epoch or a Status with code 0 and no
    // message may have no field set, so the test for an empty message comes after both; otherwise
    // they would print "{}" instead of "1970-01-01 00:00:00 UTC" and "OK".
    if (isType(value, kTimestampType)) {
      return linef(level, prefix + lbl + ":\t" + prettyTimestamp(timestampFromMessage(value)) + "\n");
    }
    if (auto status = prettyStatus(value)) return linef(level, prefix + lbl + ":\t" + literal(*status) + "\n");
    if (presentFields(value, {}).empty()) return linef(level, prefix + lbl + ":\t{}\n");
    linef(level, prefix + lbl + ":\n");
    writeMessage(value, level + 1, {});
  }

  std::string eventLevel(const std::string& text) const {
    // These names have to match the ones eventRow assigns; another text, such as "<unknown>",
    // stays uncoloured.
    if (text == "Debug") return textColor(34, text);
    if (text == "Normal") return textColor(32, text);
    if (text == "Warning") return textColor(33, text);
    if (text == "Error") return textColor(31, text);
    return text;
  }

  std::string truncateMessage(const std::string& message) {
    // The limit counts lines, not bytes, and zero or less means no limit. With a limit of 2,
    // "a\nb\nc" has three pieces and becomes "a\nb\n..."; with 3 it is returned whole.
    if (options_.maxMessageSize <= 0 || message.empty()) return message;
    const auto pieces = splitLines(message);
    if (pieces.size() <= static_cast<size_t>(options_.maxMessageSize)) return message;
    std::string out;
    for (int64_t i = 0; i < options_.maxMessageSize; ++i) out += pieces[static_cast<size_t>(i)] + "\n";
    out += textColor(kLabelColor, "...");
    truncated_ = true;
    return out;
  }

  std::vector<std::string> eventRow(const Message& event) {
    // Expects a message of kEventType, which isEventList has made sure of. Fields are looked up by
    // name, so the names used here must follow the schema.
    const Descriptor* d = event.GetDescriptor();
    const Reflection* r = event.GetReflection();
    const FieldDescriptor* firstField = d->FindFieldByName("first_occurred_at");
    const FieldDescriptor* lastField = d->FindFieldByName("last_occurrence");
    const FieldDescriptor* countField = d->FindFieldByName("occurrence_count");
    const bool hasLast = r->HasField(event, lastField);
    // For an unset field reflection returns a default instance, so ld and lr are valid even
    // without a last occurrence. The row then keeps "<unknown>" for type and age, with reason and
    // message empty.
    const Message& last = r->GetMessage(event, lastField);
    const Descriptor* ld = last.GetDescriptor();
    const Reflection* lr = last.GetReflection();

    std::string type = "<unknown>";
    std::string reason, age = "<unknown>", message;
    if (hasLast) {
      switch (lr->GetEnumValue(last, ld->FindFieldByName("level"))) {
        case 1:
          type = "Debug";
          break;
        case 2:
          type = "Normal";
          break;
        case 3:
          type = "Warning";
          break;
        case 4:
          type = "Error";
          break;
        default:
          break;
      }
      reason = term::ShownText(lr->GetString(last, ld->FindFieldByName("code")));
      message = term::ShownText(lr->GetString(last, ld->FindFieldByName("message")));
      const FieldDescriptor* errorField = ld->FindFieldByName("error");
      if (lr->HasField(last, errorField)) {
        if (auto status = prettyStatus(lr->GetMessage(last, errorField))) {
          // Message "pull failed" with a NotFound status saying "no image" gives "pull failed
          // (NotFound: no image)"; without a message the status stands alone.
          message = message.empty() ? *status : message + " (" + *status + ")";
        }
      }
      const FieldDescriptor* atField = ld->FindFieldByName("occurred_at");
      std::optional<Timestamp> lastAt;
      if (lr->HasField(last, atField)) lastAt = timestampFromMessage(lr->GetMessage(last, atField));
      if (lastAt) {
        const auto lastTime = timePoint(*lastAt);
        age = HumanDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(options_.now - lastTime));
        const int64_t count = r->GetInt64(event, countField);
        std::optional<Timestamp> firstAt;
        if (r->HasField(event, firstField)) firstAt = timestampFromMessage(r->GetMessage(event, firstField));
        // The span is added from two occurrences on, and only with a usable first time. Count 3,
        // last seen 300 seconds ago and first seen 7200 seconds before that, gives "5m (x3 over
        // 120m)".
        if (count >= 2 && firstAt) {
          age += " (x" + std::to_string(count) + " over " +
                 HumanDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(lastTime - timePoint(*firstAt))) +
                 ")";
        }
      }
    }
    return {eventLevel(type), reason, age, truncateMessage(message)};
  }

  std::string renderEvents(const std::vector<const Message*>& events) {
    table::Table t;
    t.keepHeaderCase = true;
    t.header = {"Type", "Reason", "Age", "Message"};
    // With drawLines off, this row of dashes stands in for a rule under the header.
    t.rows.push_back({"----", "------", "---", "-------"});
    for (const Message* e : events) t.rows.push_back(eventRow(*e));
    table::Style style = table::LightStyle();
    style.name = "StylePrettyEvents";
    style.drawLines = false;
    style.headerColor.clear();
    style.rowColor.clear();
    style.rowAlternateColor.clear();
    std::string text = table::Render(t, style);
    // The cells' padding leaves blanks at the ends of the lines.
    std::string out;
    // Each piece gets a line end, the last one included; writeRaw strips the surplus.
    for (const auto& line : splitLines(text)) {
      std::string_view l = line;
      while (!l.empty() && l.back() == ' ') l.remove_suffix(1);
      out.append(l);
      out.push_back('\n');
    }
    return out;
  }

  // A reference, not a copy: the options have to outlive the writer.
  const PrettyOptions& options_;
  std::string buf_;
  bool truncated_ = false;
};

}  // namespace

std::string SmartPrettyLabel(std::string_view name) {
  for (char c : name) {
    // A name with another character, such as a dot or a slash, is returned as it is.
    if (!isUpper(c) && !isLower(c) && !isDigit(c) && c != '_' && c != '-') return std::string(name);
  }
  std::vector<std::string> parts;
  std::string current;
  for (char c : name) {
    if (c == '_' || c == '-') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  std::string out;
  for (const auto& part : parts) {
    // "boot_diskId" has the parts "boot" and "diskId"; the second splits into "disk" and "Id", and
    // the result is "Boot Disk ID".
    for (const auto& word : splitCamelPart(part)) {
      if (!out.empty()) out.push_back(' ');
      const auto& acronyms = labelAcronyms();
      auto it = acronyms.find(lower(word));
      out += it != acronyms.end() ? it->second : titleWord(word);
    }
  }
  return out;
}

std::string HumanDuration(std::chrono::nanoseconds d) {
  // The cast truncates toward zero, so a negative duration of less than two seconds counts as -1
  // or 0 and shows "0s", which absorbs small clock differences. Anything further below zero gives
  // "<invalid>".
  const int64_t s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (s < -1) return "<invalid>";
  if (s < 0) return "0s";
  if (s < 120) return std::to_string(s) + "s";
  // Units get coarser as the duration grows, and a second unit appears only in the lower part of a
  // range and when it is not zero: 125 seconds give "2m5s", 300 give "5m" and 630 give "10m".
  const int64_t m = s / 60;
  if (m < 10) {
    const int64_t rest = s - 60 * m;
    return rest == 0 ? std::to_string(m) + "m" : std::to_string(m) + "m" + std::to_string(rest) + "s";
  }
  if (m < 180) return std::to_string(m) + "m";
  const int64_t h = s / 3600;
  // 205 minutes give "3h25m"; from 8 hours on the minutes are dropped.
  if (h < 8) return m % 60 == 0 ? std::to_string(h) + "h" : std::to_string(h) + "h" + std::to_string(m % 60) + "m";
  if (h < 48) return std::to_string(h) + "h";
  const int64_t days = h / 24;
  if (h < 192)
    return h % 24 == 0 ? std::to_string(days) + "d" : std::to_string(days) + "d" + std::to_string(h % 24) + "h";
  if (h < 17520) return std::to_string(days) + "d";
  // A year counts as 365 days, or 8760 hours, with no leap days. 17544 hours are 731 days and give
  // "2y1d"; from 70080 hours, eight such years, the days are dropped.
  const int64_t y = h / 8760;
  if (h < 70080)
    return days % 365 == 0 ? std::to_string(y) + "y" : std::to_string(y) + "y" + std::to_string(days % 365) + "d";
  return std::to_string(y) + "y";
}

std::string MarshalPretty(const Message& message, const PrettyOptions& options) {
  return PrettyWriter(options).Render(message);
}

}  // namespace tarvix::mk8s

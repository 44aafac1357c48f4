#include "cli/custom/registry/docker_config.h"

#include <sys/stat.h>
#include <time.h>

#include <nlohmann/json.hpp>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/jsontext/parse.h"
#include "base/fs/path.h"

namespace tarvix::registry {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kRegistryLabel = "cr";
constexpr const char* kPublicDomain = "tarvix.cloud";

// The process's standard log line: local date and time, then the text.
void logLine(io::Writer& log, const std::string& text) {
  const time_t now = ::time(nullptr);
  struct tm tm {};
  ::localtime_r(&now, &tm);
  char stamp[32];
  ::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &tm);
  (void)log.Write(stamp + text + "\n");
}

// The helpers below walk text that jsontext::CheckSyntax has accepted.

bool isJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view text, size_t i) {
  while (i < text.size() && isJSONSpace(text[i])) ++i;
  return i;
}

// From the opening quote of a string to just past its closing one.
size_t endOfString(std::string_view text, size_t i) {
  for (++i; text[i] != '"'; ++i) {
    if (text[i] == '\\') ++i;
  }
  return i + 1;
}

// From the first byte of a value to just past its last.
size_t endOfValue(std::string_view text, size_t i) {
  if (text[i] == '"') return endOfString(text, i);
  if (text[i] != '{' && text[i] != '[') {
    while (i < text.size() && !isJSONSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
    return i;
  }
  int depth = 0;
  do {
    if (text[i] == '"') {
      i = endOfString(text, i);
      continue;
    }
    if (text[i] == '{' || text[i] == '[') ++depth;
    if (text[i] == '}' || text[i] == ']') --depth;
    ++i;
  } while (depth > 0);
  return i;
}

void newLine(std::string& out, int depth) {
  out.push_back('\n');
  out.append(2 * static_cast<size_t>(depth), ' ');
}

// Appends the value with two spaces of indentation per level below level,
// and its strings, numbers and literals exactly as written; no more once out
// is longer than limit (0: no limit).
void appendIndented(std::string& out, std::string_view value, int level, size_t limit) {
  int depth = level;
  size_t i = skipSpace(value, 0);
  while (i < value.size() && (limit == 0 || out.size() <= limit)) {
    const char c = value[i];
    if (c == '"') {
      const size_t end = endOfString(value, i);
      out.append(value.substr(i, end - i));
      i = end;
    } else if (c == '{' || c == '[') {
      const size_t next = skipSpace(value, i + 1);
      out.push_back(c);
      if (value[next] == (c == '{' ? '}' : ']')) {
        out.push_back(value[next]);
        i = next + 1;
      } else {
        newLine(out, ++depth);
        i = next;
      }
    } else if (c == '}' || c == ']') {
      newLine(out, --depth);
      out.push_back(c);
      ++i;
    } else if (c == ',') {
      out.push_back(',');
      newLine(out, depth);
      ++i;
    } else if (c == ':') {
      out += ": ";
      ++i;
    } else {
      const size_t end = endOfValue(value, i);
      out.append(value.substr(i, end - i));
      i = end;
    }
    i = skipSpace(value, i);
  }
}

}  // namespace

const std::vector<std::string>& RegistryHosts() {
  static const std::vector<std::string> hosts = [] {
    std::vector<std::string> out = {std::string(kRegistryLabel) + "." + kPublicDomain};
    for (const char* region : {"eu-north1", "eu-north2", "eu-north4", "eu-south1", "eu-west1", "eu-west2", "eu-west3",
                               "me-west1", "me-west2", "uk-south1", "uk-south2", "uk-south3", "us-central1",
                               "us-north1"}) {
      out.push_back(std::string(kRegistryLabel) + "." + region + "." + kPublicDomain);
    }
    return out;
  }();
  return hosts;
}

Result<std::string> ConfigPath(const std::string& dir, const env::Env& env) {
  std::string base = dir;
  if (base.empty()) base = env.Get("DOCKER_CONFIG");
  if (base.empty()) {
    auto home = fs::HomeDir(env);
    if (!home.ok()) return home.error();
    base = fs::Join(*home, ".docker");
  }
  return fs::Join(base, "config.json");
}

Result<Config> LoadConfig(const std::string& path) {
  Config config;
  // Read without waiting on a FIFO: only a regular file is edited. Anything
  // else there (a folder, a FIFO) holds nothing to load, and the save
  // refuses to replace it.
  auto text = fs::ReadRegularFile(path, kConfigSizeLimit);
  if (!text.ok()) {
    if (io::IsNotExist(text.error())) return config;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return config;
    return text.error();
  }
  const std::string_view doc = *text;
  // A key given twice as well: the members are kept by their names, so the
  // write would drop one of the two while Docker may read both.
  Error fault = jsontext::CheckSyntax(doc);
  if (!fault) fault = jsontext::CheckUniqueKeys(doc);
  if (fault) return errors::New("config is malformed " + path + " - " + fault.Message());
  // The reader takes a byte order mark at the start as white space.
  const size_t start = skipSpace(doc, doc.starts_with("\xEF\xBB\xBF") ? 3 : 0);
  if (doc.compare(start, 4, "null") == 0) return config;
  if (doc[start] != '{') return errors::New("decode " + path + ": the document is not a JSON object");
  json helpers;
  try {
    // Each member as written: only credHelpers is ours to change.
    size_t i = skipSpace(doc, start + 1);
    while (doc[i] != '}') {
      const size_t keyEnd = endOfString(doc, i);
      auto name = jsontext::Parse(doc.substr(i, keyEnd - i));
      if (!name.ok() || !name->is_string()) return errors::New("config is malformed " + path);
      const std::string key = name->get<std::string>();
      const size_t value = skipSpace(doc, skipSpace(doc, keyEnd) + 1);
      const size_t valueEnd = endOfValue(doc, value);
      config.rawData[key] = std::string(doc.substr(value, valueEnd - value));
      i = skipSpace(doc, valueEnd);
      if (doc[i] == ',') i = skipSpace(doc, i + 1);
    }
  } catch (const json::exception&) {
    // The text passed the check above; the library's message would quote it.
    return errors::New("config is malformed " + path);
  }
  if (auto raw = config.rawData.find("credHelpers"); raw != config.rawData.end()) {
    // Anything but an object is refused by its first byte, before a long
    // list of it is held.
    if (raw->second.front() != '{' && raw->second != "null") {
      return errors::New("decode " + path + ": credHelpers is not an object");
    }
    auto parsed = jsontext::ParseOrdered(raw->second);
    if (!parsed.ok()) return errors::New("config is malformed " + path + " - " + parsed.error().Message());
    helpers = std::move(*parsed);
  }
  if (helpers.is_null()) return config;
  if (!helpers.is_object()) return errors::New("decode " + path + ": credHelpers is not an object");
  for (const auto& [host, name] : helpers.items()) {
    if (!name.is_string()) return errors::New("decode " + path + ": credHelpers." + host + " is not a string");
    config.credHelpers[host] = name.get<std::string>();
  }
  return config;
}

void PopulateConfig(Config& config) {
  for (const auto& host : RegistryHosts()) config.credHelpers[host] = kHelperName;
}

std::string Encode(const Config& config, size_t sizeLimit) {
  std::map<std::string, std::string> raw = config.rawData;
  if (config.credHelpers.empty()) {
    raw.erase("credHelpers");
  } else {
    json helpers = json::object();
    for (const auto& [host, name] : config.credHelpers) helpers[host] = name;
    raw["credHelpers"] = helpers.dump();
  }
  if (raw.empty()) return "{}";
  std::string out = "{";
  for (const auto& [key, value] : raw) {
    if (sizeLimit != 0 && out.size() > sizeLimit) break;
    out += out.size() == 1 ? "\n  " : ",\n  ";
    out += json(key).dump();
    out += ": ";
    appendIndented(out, value, 1, sizeLimit);
  }
  out += "\n}";
  return out;
}

Error SaveConfig(const std::string& path, const Config& config, io::Writer& log) {
  // Written no further than the save takes: a deep nest, indented at every
  // level, grows hundreds of times the size it was read at.
  const std::string data = Encode(config, kConfigSizeLimit);
  if (Error err = fs::MkdirAll(fs::Dir(path), 0755)) return err;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return io::PathError("stat", path, errno);
    logLine(log, "creating new config " + path);
  } else if (!S_ISREG(st.st_mode)) {
    return errors::New(path + " is not file");
  } else {
    logLine(log, "replacing config " + path);
  }
  // Replaced whole by the rename: another hard name of the old file keeps
  // the old text, as the target of a link at path does.
  return fs::WriteFileAtomic(path, data,
                             fs::WriteOptions{.mode = 0600,
                                              .exactMode = true,
                                              .keepMode = true,
                                              .keepHardLinks = false,
                                              .sizeLimit = kConfigSizeLimit});
}

}  // namespace tarvix::registry

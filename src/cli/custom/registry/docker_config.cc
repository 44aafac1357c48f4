#include "cli/custom/registry/docker_config.h"

#include <sys/stat.h>
#include <time.h>

#include <nlohmann/json.hpp>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/io/io.h"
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
  auto text = fs::ReadFile(path, io::kDocumentSizeLimit);
  if (!text.ok()) {
    if (io::IsNotExist(text.error())) return config;
    return text.error();
  }
  json doc;
  try {
    doc = json::parse(*text);
  } catch (const json::parse_error& e) {
    return errors::New("config is malformed " + path + " - " + e.what());
  }
  if (doc.is_null()) return config;
  if (!doc.is_object()) return errors::New("decode " + path + ": the document is not a JSON object");
  for (const auto& [key, value] : doc.items()) config.rawData[key] = value.dump();
  auto helpers = doc.find("credHelpers");
  if (helpers != doc.end() && !helpers->is_null()) {
    if (!helpers->is_object()) return errors::New("decode " + path + ": credHelpers is not an object");
    for (const auto& [host, name] : helpers->items()) {
      if (!name.is_string()) return errors::New("decode " + path + ": credHelpers." + host + " is not a string");
      config.credHelpers[host] = name.get<std::string>();
    }
  }
  return config;
}

void PopulateConfig(Config& config) {
  for (const auto& host : RegistryHosts()) config.credHelpers[host] = kHelperName;
}

std::string Encode(const Config& config) {
  std::map<std::string, std::string> raw = config.rawData;
  if (config.credHelpers.empty()) {
    raw.erase("credHelpers");
  } else {
    json helpers = json::object();
    for (const auto& [host, name] : config.credHelpers) helpers[host] = name;
    raw["credHelpers"] = helpers.dump();
  }
  json doc = json::object();
  for (const auto& [key, value] : raw) doc[key] = json::parse(value);
  return doc.dump(2);
}

Error SaveConfig(const std::string& path, const Config& config, io::Writer& log) {
  const std::string data = Encode(config);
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
  return fs::WriteFileAtomic(
      path, data, fs::WriteOptions{.mode = 0600, .exactMode = true, .keepMode = true, .followSymlinks = true});
}

}  // namespace tarvix::registry

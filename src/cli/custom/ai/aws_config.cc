#include "cli/custom/ai/aws_config.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/jsontext/parse.h"
#include "base/text/strings.h"
#include "cli/custom/ai/helpers.h"

extern char** environ;

namespace tarvix::ai {
namespace {

constexpr size_t kFileLimit = 1 << 20;
constexpr size_t kProcessOutputLimit = 1 << 20;


std::string lower(std::string_view s) { return text::ToLower(s); }

// The file's sections; a missing or unreadable file has none, as has one
// found by itself (discovered, not named) that is no regular file.
std::map<std::string, std::map<std::string, std::string>> readINI(const std::string& path, bool discovered) {
  auto text = discovered ? fs::ReadRegularFile(path, kFileLimit) : fs::ReadFile(path, kFileLimit);
  if (!text.ok()) return {};
  return parseINI(*text);
}

std::string value(const std::map<std::string, std::string>& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

// A command line split into words as a POSIX shell would, without any
// expansion: blanks separate, quotes group, a backslash escapes.
Result<std::vector<std::string>> splitWords(std::string_view s) {
  std::vector<std::string> words;
  std::string cur;
  bool inWord = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(cur));
      cur.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      if (++i == s.size()) return errors::New("no escaped character");
      if (s[i] != '\n') cur += s[i];
    } else if (c == '\'') {
      size_t end = s.find('\'', i + 1);
      if (end == std::string_view::npos) return errors::New("no closing quotation");
      cur += s.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == s.size()) return errors::New("no closing quotation");
        if (s[i] == '"') break;
        if (s[i] == '\\' && i + 1 < s.size() && std::strchr("\\\"$`\n", s[i + 1])) {
          if (s[++i] != '\n') cur += s[i];
        } else {
          cur += s[i];
        }
      }
    } else {
      cur += c;
    }
  }
  if (inWord) words.push_back(std::move(cur));
  return words;
}

// Runs the argument vector (no shell); its standard output, at most
// kProcessOutputLimit bytes. Standard error passes through.
Result<std::string> runProcess(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return errors::New(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return errors::New(fmt::format("start {}: {}", args[0], std::strerror(rc)));
  }
  std::string data;
  char buf[4096];
  bool tooLong = false;
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (data.size() + static_cast<size_t>(n) > kProcessOutputLimit) tooLong = true;
    if (!tooLong) data.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return errors::New(fmt::format("credential_process {} failed with {}", args[0],
                                   WIFEXITED(status) ? fmt::format("exit status {}", WEXITSTATUS(status))
                                                     : std::string("a signal")));
  }
  if (tooLong) return errors::New("credential_process output is too long");
  return data;
}

Result<AWSCredentials> fromProcess(const std::string& commandLine) {
  auto args = splitWords(commandLine);
  if (!args.ok()) return errors::New("credential_process: " + args.error().Message());
  if (args->empty()) return errors::New("credential_process is empty");
  auto output = runProcess(*args);
  if (!output.ok()) return output.error();
  auto parsed = jsontext::Parse(*output);
  if (!parsed.ok()) return errors::Wrap(parsed.error(), "credential_process did not print a JSON object");
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object()) return errors::New("credential_process did not print a JSON object");
  auto text = [&](const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // Read only as a number: value() throws for a Version of another type.
  const auto version = doc.find("Version");
  if (version == doc.end() || !version->is_number_integer() || *version != 1) {
    return errors::New("credential_process output has an unsupported Version");
  }
  AWSCredentials c{text("AccessKeyId"), text("SecretAccessKey"), text("SessionToken")};
  if (c.AccessKeyID.empty() || c.SecretAccessKey.empty()) {
    return errors::New("credential_process output lacks AccessKeyId or SecretAccessKey");
  }
  return c;
}

// Keys of one source: nothing when the key ID is absent, an error when only
// half of the pair is there.
Result<std::optional<AWSCredentials>> keyPair(const std::map<std::string, std::string>& m, const char* id,
                                              const char* secret, std::initializer_list<const char*> tokens,
                                              std::string_view source) {
  const std::string key = value(m, id);
  if (key.empty()) return std::optional<AWSCredentials>();
  const std::string sec = value(m, secret);
  if (sec.empty()) return errors::New(fmt::format("{} has {} without {}", source, id, secret));
  std::string token;
  for (const char* t : tokens) {
    if (token.empty()) token = value(m, t);
  }
  return std::optional<AWSCredentials>(AWSCredentials{key, sec, token});
}

}  // namespace

std::map<std::string, std::map<std::string, std::string>> parseINI(std::string_view text) {
  std::map<std::string, std::map<std::string, std::string>> sections;
  std::map<std::string, std::string>* current = nullptr;
  std::string* lastValue = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if ((line[0] == ' ' || line[0] == '\t') && lastValue != nullptr) {
      *lastValue += "\n" + t;  // a continuation line
      continue;
    }
    if (t.front() == '[' && t.back() == ']') {
      current = &sections[Trim(std::string_view(t).substr(1, t.size() - 2))];
      lastValue = nullptr;
      continue;
    }
    const size_t sep = t.find_first_of("=:");
    if (current == nullptr || sep == std::string::npos) {
      lastValue = nullptr;
      continue;
    }
    lastValue = &(*current)[lower(Trim(std::string_view(t).substr(0, sep)))];
    *lastValue = Trim(std::string_view(t).substr(sep + 1));
  }
  return sections;
}

Result<AWSSettings> LoadAWSSettings(const env::Env& env, std::string_view profile) {
  AWSSettings s;
  s.explicitProfile = !profile.empty();
  s.profileName = std::string(profile);
  if (s.profileName.empty()) s.profileName = env.Get("AWS_PROFILE");
  const bool named = !s.profileName.empty();
  if (!named) s.profileName = "default";

  const std::string home = env.Get("HOME");
  std::string configPath = env.Get("AWS_CONFIG_FILE");
  const bool defaultConfig = configPath.empty();
  if (defaultConfig) configPath = home + "/.aws/config";
  std::string credentialsPath = env.Get("AWS_SHARED_CREDENTIALS_FILE");
  const bool defaultCredentials = credentialsPath.empty();
  if (defaultCredentials) credentialsPath = home + "/.aws/credentials";

  // The config file names profiles "[profile NAME]", except "[default]";
  // the credentials file names them "[NAME]".
  bool found = false;
  for (const auto& [section, values] : readINI(configPath, defaultConfig)) {
    auto split = splitWords(section);
    std::vector<std::string> words = split.ok() ? *split : std::vector<std::string>();
    std::string name;
    if (section == "default") {
      name = "default";
    } else if (words.size() == 2 && words[0] == "profile") {
      name = words[1];
    } else {
      continue;
    }
    if (name != s.profileName) continue;
    found = true;
    for (const auto& [k, v] : values) s.configFileProfile[k] = v;
  }
  auto credentials = readINI(credentialsPath, defaultCredentials);
  if (auto it = credentials.find(s.profileName); it != credentials.end()) {
    found = true;
    s.credentialsFileProfile = it->second;
  }
  if (named && !found) return errors::New(fmt::format("the config profile ({}) could not be found", s.profileName));
  s.profile = s.configFileProfile;
  for (const auto& [k, v] : s.credentialsFileProfile) s.profile[k] = v;

  for (const char* name : {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_SECURITY_TOKEN",
                           "AWS_WEB_IDENTITY_TOKEN_FILE", "AWS_CONTAINER_CREDENTIALS_RELATIVE_URI",
                           "AWS_CONTAINER_CREDENTIALS_FULL_URI"}) {
    if (auto v = env.Lookup(name); v && !v->empty()) s.environment[name] = *v;
  }
  s.Region = env.Get("AWS_REGION");
  if (s.Region.empty()) s.Region = env.Get("AWS_DEFAULT_REGION");
  if (s.Region.empty()) s.Region = value(s.profile, "region");
  s.EndpointURL = env.Get("AWS_ENDPOINT_URL");
  if (s.EndpointURL.empty()) s.EndpointURL = value(s.profile, "endpoint_url");
  return s;
}

Result<AWSCredentials> AWSSettings::Retrieve() const {
  auto take = [](Result<std::optional<AWSCredentials>> r) -> std::optional<Result<AWSCredentials>> {
    if (!r.ok()) return Result<AWSCredentials>(r.error());
    if (!r->has_value()) return std::nullopt;
    return Result<AWSCredentials>(**r);
  };
  if (!explicitProfile) {
    if (auto r = take(keyPair(environment, "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
                              {"AWS_SESSION_TOKEN", "AWS_SECURITY_TOKEN"}, "the environment"))) {
      return *r;
    }
  }
  auto network = [&](std::string_view setting) {
    return errors::New(fmt::format("profile {:?} uses {}, which needs a network call this CLI does not make; "
                                   "configure static keys or credential_process instead",
                                   profileName, setting));
  };
  if (!value(profile, "role_arn").empty()) return network("role_arn");
  if (environment.count("AWS_WEB_IDENTITY_TOKEN_FILE")) {
    return errors::New("AWS_WEB_IDENTITY_TOKEN_FILE needs a network call this CLI does not make");
  }
  if (!value(profile, "web_identity_token_file").empty()) return network("web_identity_token_file");
  if (!value(profile, "sso_start_url").empty()) return network("sso_start_url");
  if (!value(profile, "sso_session").empty()) return network("sso_session");
  if (auto r = take(keyPair(credentialsFileProfile, "aws_access_key_id", "aws_secret_access_key",
                            {"aws_session_token", "aws_security_token"}, "the credentials file"))) {
    return *r;
  }
  if (const std::string process = value(profile, "credential_process"); !process.empty()) return fromProcess(process);
  if (auto r = take(keyPair(configFileProfile, "aws_access_key_id", "aws_secret_access_key",
                            {"aws_session_token", "aws_security_token"}, "the config file"))) {
    return *r;
  }
  if (environment.count("AWS_CONTAINER_CREDENTIALS_RELATIVE_URI") ||
      environment.count("AWS_CONTAINER_CREDENTIALS_FULL_URI")) {
    return errors::New("container credentials (AWS_CONTAINER_CREDENTIALS_*) need a network call this CLI does not make");
  }
  return errors::New(fmt::format(
      "no credentials found for profile {:?} (instance metadata is not queried)", profileName));
}

}  // namespace tarvix::ai

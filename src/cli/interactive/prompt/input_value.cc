#include "cli/interactive/prompt/input_value.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "base/io/io.h"
#include "cli/errors/kinds.h"

namespace tarvix::interactive {

namespace {

Result<std::string> homeDir() {
  if (const char* h = ::getenv("HOME"); h != nullptr && *h != '\0') return std::string(h);
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return std::string(found->pw_dir);
  }
  return errors::New("$HOME is not defined");
}

// The shortest path equal to p by lexical rules alone.
std::string cleanPath(std::string_view p) {
  bool rooted = !p.empty() && p[0] == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view part = p.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out.append(parts[k]);
  }
  if (out.empty()) return ".";
  return out;
}

Result<std::string> readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io::PathError("open", path, errno);
  io::FdReader r(fd);
  auto all = r.ReadAll();
  ::close(fd);
  if (!all.ok()) return errors::Wrap(all.error(), "read " + path);
  return all;
}

}  // namespace

std::string trimSpace(std::string_view s) {
  const char* ws = " \t\n\r\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

Result<std::string> AbsolutePath(std::string_view path) {
  if (!path.empty() && path[0] == '~') {
    auto home = homeDir();
    if (!home.ok()) return clierrors::NewInternalError(home.error());
    return *home + std::string(path.substr(1));
  }
  if (!path.empty() && path[0] == '/') return cleanPath(path);
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return clierrors::NewBadInputError(io::ErrnoError("getwd", errno));
    buf.resize(buf.size() * 2);
  }
  return cleanPath(std::string(buf.data()) + "/" + std::string(path));
}

Result<std::string> inputValue(std::string_view answer, const PathResolver& resolve) {
  constexpr std::string_view kFilePrefix = "file:";
  if (answer.size() >= kFilePrefix.size() && answer.substr(0, kFilePrefix.size()) == kFilePrefix) {
    auto path = resolve(trimSpace(answer.substr(kFilePrefix.size())));
    if (!path.ok()) return path.error();
    return readWholeFile(*path);
  }
  std::string out;
  out.reserve(answer.size());
  for (size_t i = 0; i < answer.size(); ++i) {
    if (answer[i] == '\\' && i + 1 < answer.size() && answer[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += answer[i];
    }
  }
  return out;
}

std::string escapeNewlines(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tarvix::interactive

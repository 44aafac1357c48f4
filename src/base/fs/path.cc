/*
 * Works on slash-separated paths as text, without looking at the file system; Abs alone asks the
 * system, for the working directory. Clean does the central work, and JoinList, Dir and Abs pass
 * their results through it. Because links are not resolved, removing ".." can name a different
 * place than the kernel would.
 */
#include "base/fs/path.h"

#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include "base/io/io.h"

namespace tarvix::fs {

std::string Clean(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  const size_t n = path.size();
  std::string out;
  out.reserve(n);
  size_t r = 0;
  size_t dotdot = 0;  // where out can no longer be backtracked by ".."
  if (rooted) {
    out.push_back('/');
    r = dotdot = 1;
  }
  while (r < n) {
    if (path[r] == '/') {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == '/')) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == '/')) {
      r += 2;
      // With "a/b/../c", out is "a/b" here and is cut back to "a" before "c" is added. In a rooted
      // path dotdot is 1, so the leading slash survives and "/.." becomes "/".
      if (out.size() > dotdot) {
        // Remove the last element.
        size_t w = out.size() - 1;
        while (w > dotdot && out[w] != '/') --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back('/');
        out += "..";
        // A leading ".." has nothing to cancel it, so it is kept and protected: "../../a" stays as
        // it is.
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back('/');
      for (; r < n && path[r] != '/'; ++r) out.push_back(path[r]);
    }
  }
  if (out.empty()) return ".";
  return out;
}

std::string JoinList(std::initializer_list<std::string_view> parts) {
  std::string joined;
  bool any = false;
  for (std::string_view p : parts) {
    // Skipping empty parts keeps {"", "a"} from turning into the rooted "/a".
    if (p.empty()) continue;
    if (any) joined.push_back('/');
    joined.append(p);
    any = true;
  }
  if (!any) return "";
  return Clean(joined);
}

std::string Dir(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && path[i - 1] != '/') --i;
  // A trailing slash counts as an empty last element: "a/b/" gives "a/b", "a/b" gives "a", and a
  // bare "a" gives ".".
  return Clean(path.substr(0, i));
}

std::string Base(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return "/";
  const size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

Result<std::string> Abs(std::string_view path) {
  if (IsAbs(path)) return Clean(path);
  std::string cwd(PATH_MAX, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return io::ErrnoError("getwd", errno);
    cwd.resize(cwd.size() * 2);
  }
  // getcwd ends its text with a NUL; the rest of the buffer has to go before the path is joined
  // on.
  cwd.resize(cwd.find('\0'));
  return Join(cwd, path);
}

}  // namespace tarvix::fs

#include "cli/invoked/invoked.h"

#include <limits.h>
#include <unistd.h>

#include "base/fs/file.h"
#include "base/fs/lookpath.h"
#include "base/fs/path.h"

namespace tarvix::cli {

namespace {
std::string& storage() {
  static std::string path;
  return path;
}

std::string& arg0() {
  static std::string arg;
  return arg;
}

std::string executablePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "";
  return std::string(buf, static_cast<size_t>(n));
}
}  // namespace

std::string ComputeInvokedBinPath(const std::string& exe, const std::string& firstArg) {
  if (exe.empty()) return firstArg.empty() ? "tarvix" : firstArg;
  auto looked = fs::LookPath(firstArg);
  if (!looked.ok()) return exe;
  auto abs = fs::Abs(*looked);
  if (!abs.ok()) return exe;
  if (!fs::SameFile(*abs, exe)) return exe;
  return *abs;
}

void InitInvokedBinPath(const char* argv0) {
  std::string exe = executablePath();
  if (!exe.empty()) {
    auto abs = fs::Abs(exe);
    exe = abs.ok() ? *abs : std::string();
  }
  storage() = ComputeInvokedBinPath(exe, argv0 ? argv0 : "");
  arg0() = argv0 ? argv0 : "";
}

const std::string& InvokedArg0() { return arg0(); }

const std::string& InvokedBinPath() { return storage(); }

}  // namespace tarvix::cli

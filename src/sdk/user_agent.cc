#include "sdk/user_agent.h"

#include "base/text/strings.h"

namespace tarvix::sdk {
namespace {

constexpr std::string_view osWord() {
#if defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#elif defined(_WIN32)
  return "windows";
#else
  return "unknown";
#endif
}

constexpr std::string_view archWord() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__)
  return "386";
#else
  return "unknown";
#endif
}

// The name and version text of the compiler that built this file.
std::pair<std::string_view, std::string_view> toolchain() {
#if defined(__clang__)
  return {"clang", "clang " __clang_version__};
#elif defined(__GNUC__)
  return {"gcc", "gcc " __VERSION__};
#else
  return {"c++", "c++ unknown"};
#endif
}

}  // namespace

std::string toolchainRelease(std::string_view version) {
  std::string_view v = text::TrimSpace(version);
  const size_t blank = v.find(' ');
  v = blank == std::string_view::npos ? std::string_view() : v.substr(blank + 1);
  if (const size_t x = v.find(" X:"); x != std::string_view::npos) v = v.substr(0, x);
  // Compilers add build notes after the release number ("12.2.0 (Debian …)").
  if (const size_t more = v.find(' '); more != std::string_view::npos) v = v.substr(0, more);
  return std::string(v);
}

std::string sdkUserAgent() {
  const auto [name, version] = toolchain();
  return "tarvix-corekit (" + std::string(osWord()) + " " + std::string(archWord()) + "; " + std::string(name) + "/" +
         toolchainRelease(version) + ")";
}

std::string userAgent(std::string_view prefix) {
  if (prefix.empty()) return sdkUserAgent();
  return std::string(prefix) + " " + sdkUserAgent();
}

}  // namespace tarvix::sdk

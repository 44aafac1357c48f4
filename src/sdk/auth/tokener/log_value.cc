/*
 * Flattens nested log groups into dotted keys and turns RTTI type names into readable ones.
 */
#include "sdk/auth/tokener/log_value.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tarvix::auth {

void AppendGroup(LogGroup& out, const std::string& key, const LogGroup& group) {
  if (group.empty()) {
    out.push_back({key, ""});
    return;
  }
  for (const auto& attr : group) out.push_back({key + "." + attr.key, attr.value});
}

sdklog::Attr TextAttr(std::string key, std::string value) { return {std::move(key), std::move(value)}; }

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so free is the deleter; when it fails, the
  // raw name is returned.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace tarvix::auth

/*
 * Builds each connection option as one alternative of a variant and folds an ordered list of them
 * into a single settings struct. The fold is one pass from front to back, so order alone decides
 * which value wins.
 */
#include "sdk/conn/dial_option.h"

namespace tarvix::conn {

DialOption WithTransportSecurity(TransportSecurity security) { return DialOption(DialOption::Transport{security}); }

DialOption WithKeepalive(KeepaliveParams params) { return DialOption(DialOption::Keepalive{params}); }

DialOption WithUserAgent(std::string userAgent) { return DialOption(DialOption::UserAgent{std::move(userAgent)}); }

DialOption WithChainUnaryInterceptor(std::vector<pipeline::UnaryInterceptor> interceptors) {
  return DialOption(DialOption::UnaryInterceptors{std::move(interceptors)});
}

DialOption WithMaxCallRecvMsgSize(int bytes) { return DialOption(DialOption::MaxRecvMsgSize{bytes}); }

DialOption WithAddressOptions(Address address, std::vector<DialOption> opts) {
  return DialOption(DialOption::ForAddress{std::move(address), std::move(opts)});
}

// A setting that no option names keeps its default: TLS, an empty user agent, no keepalive and no
// receive limit. An address option matches no branch and so changes nothing here.
DialSettings ResolveDialSettings(const std::vector<DialOption>& opts) {
  DialSettings s;
  for (const auto& o : opts) {
    if (const auto* t = std::get_if<DialOption::Transport>(&o.value)) {
      s.security = t->security;
    } else if (const auto* k = std::get_if<DialOption::Keepalive>(&o.value)) {
      s.keepalive = k->params;
    } else if (const auto* ua = std::get_if<DialOption::UserAgent>(&o.value)) {
      s.userAgent = ua->text;
    } else if (const auto* ic = std::get_if<DialOption::UnaryInterceptors>(&o.value)) {
      // Appended, not assigned: lists {A, B} and then {C} give A, B, C.
      s.interceptors.insert(s.interceptors.end(), ic->interceptors.begin(), ic->interceptors.end());
    } else if (const auto* m = std::get_if<DialOption::MaxRecvMsgSize>(&o.value)) {
      s.maxRecvMsgSize = m->bytes;
    }
  }
  return s;
}

}  // namespace tarvix::conn

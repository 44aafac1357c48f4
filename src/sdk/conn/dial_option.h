// Settings of a client connection, given as a list in which later options
// override earlier ones of the same setting and interceptors accumulate in
// order (the first added runs outermost).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sdk/conn/address.h"
#include "sdk/pipeline/call.h"

namespace tarvix::conn {

enum class TransportSecurity {
  TLS,          // verify the server against the trusted roots
  TLSNoVerify,  // encrypt, but accept any server certificate
  Insecure,     // plaintext
};

struct KeepaliveParams {
  std::chrono::milliseconds time{};
  std::chrono::milliseconds timeout{};
  bool permitWithoutStream = true;
};

class DialOption {
 public:
  struct Transport {
    TransportSecurity security;
  };
  struct Keepalive {
    KeepaliveParams params;
  };
  struct UserAgent {
    std::string text;
  };
  struct UnaryInterceptors {
    std::vector<pipeline::UnaryInterceptor> interceptors;
  };
  struct MaxRecvMsgSize {
    int bytes;
  };
  // Options that apply only to connections dialled to exactly address; on
  // any other connection the option does nothing.
  struct ForAddress {
    Address address;
    std::vector<DialOption> opts;
  };
  using Value = std::variant<Transport, Keepalive, UserAgent, UnaryInterceptors, MaxRecvMsgSize, ForAddress>;

  explicit DialOption(Value v) : value(std::move(v)) {}
  Value value;
};

DialOption WithTransportSecurity(TransportSecurity security);
DialOption WithKeepalive(KeepaliveParams params);
DialOption WithUserAgent(std::string userAgent);
DialOption WithChainUnaryInterceptor(std::vector<pipeline::UnaryInterceptor> interceptors);
DialOption WithMaxCallRecvMsgSize(int bytes);
DialOption WithAddressOptions(Address address, std::vector<DialOption> opts);

// The settings a list of options comes to (address options are skipped: the
// dialer splices in those of the address it dials).
struct DialSettings {
  TransportSecurity security = TransportSecurity::TLS;
  std::optional<KeepaliveParams> keepalive;
  std::string userAgent;
  std::vector<pipeline::UnaryInterceptor> interceptors;
  std::optional<int> maxRecvMsgSize;
};

DialSettings ResolveDialSettings(const std::vector<DialOption>& opts);

}  // namespace tarvix::conn

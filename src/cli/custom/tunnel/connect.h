// `tunnel connect`: carries TCP connections to a service behind a tunnel,
// each through its own TLS connection to the public edge, which routes on
// the TLS server name alone. No API call, no profile. Two modes: a local
// port forwarder, and with --stdio a byte pipe for an SSH ProxyCommand.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/command/command.h"

namespace tarvix::tunnel {

struct ConnectOptions {
  // Host and port, dialled as given.
  std::string addr;
  // Sent instead of the host part of addr when not empty.
  std::string sni;
  bool insecure = false;
  // Bounds the TCP dial and the TLS handshake of one connection together.
  std::chrono::nanoseconds connectTimeout = std::chrono::seconds(10);
};

// The TLS server name: --sni, else the host of addr (an IPv6 literal without
// its brackets), else the whole addr when it has no port.
std::string ServerName(const ConnectOptions& opts);

// The bytes one direction of a connection carried, and why it ended (no
// error at a clean end of the source).
struct CopyResult {
  int64_t n = 0;
  Error err;
};

// How the end of a copied connection is reported: nothing for a clean end.
Error ClassifyStreamEnd(int64_t downstreamBytes, const Error& downstreamErr, const Error& upstreamErr);

// Pipe mode: standard input and output (as file descriptors) carried over
// one TLS connection. Diagnostics go to errFd only.
Error RunStdio(const Context& ctx, const ConnectOptions& opts, int inFd, int outFd, int errFd);

// Listener mode: binds listenAddr, writes the bound address and a line break
// to outFd, and forwards every accepted connection until ctx ends.
Error RunListener(const Context& ctx, const ConnectOptions& opts, const std::string& listenAddr, int outFd,
                  int errFd);

command::CommandPtr ConnectCmd();

}  // namespace tarvix::tunnel

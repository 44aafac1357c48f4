/*
 * Asks a key agent over its Unix socket which keys it holds. Dial opens the stream, Identities
 * writes one request and reads the answer in two parts, a four-byte length and then that many
 * bytes, and parseIdentitiesAnswer takes the message apart without touching the socket. Errors
 * come back as values. After a failed read or write the stream may stand in the middle of a
 * message, and nothing here brings it back in step.
 */
#include "base/ssh/agent.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <fmt/format.h>

#include "base/io/io.h"

namespace tarvix::ssh {
namespace {

constexpr uint8_t kRequestIdentities = 11;
constexpr uint8_t kIdentitiesAnswer = 12;
constexpr uint8_t kFailure = 5;
// Agents refuse longer messages themselves; a longer length field is garbage.
constexpr uint32_t kMaxMessage = 256 * 1024;

// Big-endian: the bytes 0, 0, 1, 2 give 258. Each byte is widened first, since a byte promoted to
// int could overflow when shifted by 24.
uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

Error writeAll(int fd, const unsigned char* data, size_t n) {
  while (n > 0) {
    // With MSG_NOSIGNAL a write to an agent that has gone returns EPIPE instead of raising
    // SIGPIPE, whose default action ends the process.
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return io::ErrnoError("write to ssh-agent", errno);
    data += w;
    n -= static_cast<size_t>(w);
  }
  return Error();
}

Error readAll(int fd, unsigned char* data, size_t n) {
  while (n > 0) {
    const ssize_t r = ::read(fd, data, n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return io::ErrnoError("read from ssh-agent", errno);
    // End of stream before n bytes is an error, so a caller that gets no error has the whole
    // buffer filled.
    if (r == 0) return errors::New("ssh-agent closed the connection");
    data += r;
    n -= static_cast<size_t>(r);
  }
  return Error();
}

// Reads one length-prefixed string at pos.
bool takeString(std::string_view m, size_t& pos, std::string& out) {
  if (m.size() - pos < 4) return false;
  const uint32_t n = be32(reinterpret_cast<const unsigned char*>(m.data() + pos));
  pos += 4;
  // pos never passes m.size(), so the subtraction cannot wrap, and no sum with n is formed that
  // could overflow.
  if (m.size() - pos < n) return false;
  out.assign(m.substr(pos, n));
  pos += n;
  return true;
}

}  // namespace

Result<AgentConn> AgentConn::Dial(const std::string& socketPath) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path that fills sun_path is refused too: the copy below adds no terminator and relies on a
  // zero byte left from the initialisation.
  if (socketPath.empty() || socketPath.size() >= sizeof(addr.sun_path)) {
    return errors::New(fmt::format("ssh-agent socket path {:?} is empty or too long", socketPath));
  }
  std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return io::ErrnoError("socket", errno);
  while (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno == EINTR) continue;
    // Kept before close, which may change errno.
    const int e = errno;
    ::close(fd);
    return io::ErrnoError("connect " + socketPath, e);
  }
  return AgentConn(fd);
}

AgentConn::~AgentConn() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::vector<AgentIdentity>> AgentConn::Identities() {
  const unsigned char request[] = {0, 0, 0, 1, kRequestIdentities};
  if (Error err = writeAll(fd_, request, sizeof request)) return err;
  unsigned char header[4];
  if (Error err = readAll(fd_, header, sizeof header)) return err;
  const uint32_t n = be32(header);
  // Checked before the allocation, which a bad length field could otherwise drive to almost 4 GiB.
  if (n == 0 || n > kMaxMessage) return errors::New(fmt::format("ssh-agent answer of {} bytes", n));
  std::string message(n, '\0');
  if (Error err = readAll(fd_, reinterpret_cast<unsigned char*>(message.data()), n)) return err;
  return parseIdentitiesAnswer(message);
}

Result<std::vector<AgentIdentity>> parseIdentitiesAnswer(std::string_view m) {
  if (m.empty()) return errors::New("empty ssh-agent answer");
  const auto type = static_cast<uint8_t>(m[0]);
  if (type == kFailure) return errors::New("ssh-agent refused to list its keys");
  if (type != kIdentitiesAnswer) return errors::New(fmt::format("unexpected ssh-agent answer of type {}", type));
  if (m.size() < 5) return errors::New("truncated ssh-agent answer");
  const uint32_t count = be32(reinterpret_cast<const unsigned char*>(m.data() + 1));
  size_t pos = 5;
  std::vector<AgentIdentity> keys;
  // Nothing is reserved from count: a count too large fails at the first key that is not there.
  for (uint32_t i = 0; i < count; ++i) {
    AgentIdentity id;
    if (!takeString(m, pos, id.blob) || !takeString(m, pos, id.comment)) {
      return errors::New(fmt::format("truncated ssh-agent answer: key {} of {}", i + 1, count));
    }
    keys.push_back(std::move(id));
  }
  return keys;
}

}  // namespace tarvix::ssh

/*
 * Opens an interactive shell inside the container of a job, endpoint or workbay over SSH, using
 * libssh through a table of its functions. A command first runs Init, which collects the keys and
 * then looks up the machine's address; RunShell depends on both results. RunShell dials the socket
 * itself, hands it to a libssh session, checks the host key, authenticates, and confirms with a
 * container listing that the workload runs. The same session then carries a second channel with a
 * terminal, on which docker exec starts the shell. Pump moves the data for both channels, and the
 * remote exit status ends up in the returned error.
 */
#include "cli/custom/ai/ssh.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "base/env/env.h"
#include "base/fs/file.h"
#include "base/io/filtered_writer.h"
#include "base/io/io.h"
#include "base/io/line_relay.h"
#include "base/log/logger.h"
#include "base/rawterm/raw_mode.h"
#include "base/rawterm/resize.h"
#include "base/ssh/agent.h"
#include "base/ssh/libssh_api.h"
#include "base/term/terminal.h"
#include "base/text/shell_quote.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "cli/interactive/prompt/confirm.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/ai/v1/endpoint_service.h"
#include "sdk/services/tarvix/ai/v1/job_service.h"
#include "sdk/services/tarvix/ai/v1/services.h"
#include "tarvix/ai/v1/endpoint_service.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"

namespace tarvix::ai {

namespace pb = ::tarvix::ai::v1;
using ssh::LibsshApi;

namespace {

constexpr int kSSHPort = 22;
constexpr const char* kSSHUser = "tarvix";
// Applies twice: as the deadline of the TCP connect in dialTCP and as libssh's own timeout on the
// session.
constexpr int kConnectTimeoutSeconds = 5;
constexpr const char* kContainerList = "sudo docker container ls --format json";
constexpr const char* kTerminalType = "xterm-256color";
// The container listing is searched as text; more than this is not a listing.
constexpr size_t kListingLimit = size_t{16} << 20;

Error internalError(std::string message) { return clierrors::NewInternalError(errors::New(std::move(message))); }

// Where the machines listen and whom they let in. Tests of the CLI
// (TARVIX_CLI_TEST=1) point them at an SSH server of their own.
struct Peer {
  int port = kSSHPort;
  std::string user = kSSHUser;
};

// Without TARVIX_CLI_TEST=1 the defaults stand whatever the other variables hold. A port counts
// only if the whole text is a number from 1 to 65535: "2222" is taken, while "22x", "0" and
// "65536" leave port 22.
Peer peerSettings(const env::Env& env) {
  Peer p;
  if (env.Get("TARVIX_CLI_TEST") != "1") return p;
  const std::string port = env.Get("TARVIX_TEST_AI_SSH_PORT");
  int value = 0;
  if (auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
      ec == std::errc() && end == port.data() + port.size() && value > 0 && value < 65536) {
    p.port = value;
  }
  if (auto user = env.Lookup("TARVIX_TEST_AI_SSH_USER"); user && !user->empty()) p.user = *user;
  return p;
}

std::string hostPort(const std::string& host, int port) {
  if (host.find(':') != std::string::npos) return fmt::format("[{}]:{}", host, port);
  return fmt::format("{}:{}", host, port);
}

// Logging must not make the command fail, so a context without dependencies or without a logger
// yields one that discards its messages.
log::Logger loggerOf(const Context& ctx) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (deps.ok() && (*deps)->Logger) return *(*deps)->Logger;
  return log::Logger::Discard();
}

// Libssh objects, released in reverse order of creation.
struct SessionDeleter {
  // The function table must outlive the session, since the deleter calls through it.
  const LibsshApi* api;
  void operator()(ssh_session s) const {
    api->ssh_disconnect(s);
    api->ssh_free(s);
  }
};
using SessionPtr = std::unique_ptr<ssh_session_struct, SessionDeleter>;

// A channel belongs to its session and has to be released while that session still exists. Holders
// therefore declare the SessionPtr first, so that it is destroyed last.
struct ChannelDeleter {
  const LibsshApi* api;
  void operator()(ssh_channel c) const {
    api->ssh_channel_close(c);
    api->ssh_channel_free(c);
  }
};
using ChannelPtr = std::unique_ptr<ssh_channel_struct, ChannelDeleter>;

}  // namespace

// Not file-local: sshAuth, which the header names, holds keys.
struct KeyDeleter {
  const LibsshApi* api;
  void operator()(ssh_key k) const { api->ssh_key_free(k); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyDeleter>;

namespace {

// Keys are read without ever asking for a passphrase: a protected key
// fails to parse instead of prompting (or hanging without a terminal).
int refusePassphrase(const char*, char*, size_t, int, int, void* userdata) {
  *static_cast<bool*>(userdata) = true;
  // A negative result makes libssh give up the import; the flag set before it lets parsePrivateKey
  // tell a protected key from an unreadable one.
  return -1;
}

// Takes the text of a key file, not its path. On success the caller owns the key through KeyPtr.
Result<KeyPtr> parsePrivateKey(const LibsshApi* api, const std::string& text) {
  bool askedForPassphrase = false;
  ssh_key key = nullptr;
  // No passphrase is passed, so libssh turns to the callback once it meets an encrypted key. The
  // null check covers a success code that came without a key.
  if (api->ssh_pki_import_privkey_base64(text.c_str(), nullptr, refusePassphrase, &askedForPassphrase, &key) !=
          SSH_OK ||
      key == nullptr) {
    // The flag is looked at first because a refused passphrase also arrives here as a failed
    // import, and the general message would mislead the user.
    if (askedForPassphrase) return errors::New("the key is protected by a passphrase");
    return errors::New("not a private key in a supported format");
  }
  return KeyPtr(key, KeyDeleter{api});
}

}  // namespace

// The keys to authenticate with: the agent's first, then the key files.
struct sshAuth {
  const LibsshApi* api = nullptr;
  // Stays empty when the agent cannot be reached or holds no keys, and RunShell then leaves
  // libssh's agent setting alone.
  std::string agentSocket;  // set when the agent holds keys
  // Just the count is kept: the agent signs by itself and never hands out private keys. RunShell
  // asks the agent only when this is above zero.
  size_t agentKeys = 0;
  std::vector<KeyPtr> fileKeys;
  bool empty() const { return agentKeys == 0 && fileKeys.empty(); }
};

namespace {

// With an identity file, that key is the sole candidate and any failure to read or parse it is an
// error. Without one, the agent and the default files are tried, each failure is passed over, and
// the result may be empty; Init turns an empty result into an error.
Result<std::shared_ptr<sshAuth>> getSSHAuth(const log::Logger& logger, const env::Env& env,
                                            const std::string& identityFile) {
  auto api = ssh::Libssh();
  if (!api.ok()) return clierrors::NewInternalError(api.error());
  auto auth = std::make_shared<sshAuth>();
  auth->api = *api;
  if (!identityFile.empty()) {
    logger.Debug("Reading identity file", log::String("identity_file", identityFile));
    auto text = fs::ReadFile(identityFile, io::kSmallFileSizeLimit);
    if (!text.ok()) {
      return clierrors::InvalidArgument(fmt::format("read identity file {:?}: {}", identityFile, text.error().Message()));
    }
    auto key = parsePrivateKey(*api, *text);
    if (!key.ok()) {
      return clierrors::InvalidArgument(fmt::format("parse identity file {:?}: {}", identityFile, key.error().Message()));
    }
    auth->fileKeys.push_back(std::move(*key));
    logger.Debug("Successfully read identity file", log::String("identity_file", identityFile));
    // Returning here keeps the agent and the default keys out of the attempt when the user has
    // named a key.
    return auth;
  }

  const std::string sock = env.Get("SSH_AUTH_SOCK");
  if (sock.empty()) {
    logger.Debug("No SSH_AUTH_SOCK environment variable set, skipping ssh-agent key retrieval");
  } else if (auto conn = ssh::AgentConn::Dial(sock); conn.ok()) {
    logger.Debug("Fetching keys from ssh-agent", log::String("ssh_auth_sock", sock));
    // Asking for the list now shows whether the agent has anything to offer; an agent without keys
    // must not make the result count as non-empty.
    auto keys = conn->Identities();
    if (!keys.ok()) {
      logger.Debug("Failed to fetch keys from ssh-agent", log::String("ssh_auth_sock", sock), log::Err(keys.error()));
    } else {
      logger.Debug("Successfully fetched keys from ssh-agent", log::String("ssh_auth_sock", sock),
                   log::Int("key_count", static_cast<int64_t>(keys->size())));
      if (!keys->empty()) {
        auth->agentSocket = sock;
        auth->agentKeys = keys->size();
      }
    }
  }

  const std::string home = env.Get("HOME");
  // The order is also the order of the attempts: RunShell goes through fileKeys from the front, so
  // the ed25519 key is offered before the RSA one.
  for (const char* name : {"id_ed25519", "id_rsa"}) {
    const std::string path = home + "/.ssh/" + name;
    logger.Debug("Reading default key", log::String("path", path));
    auto text = fs::ReadRegularFile(path, io::kSmallFileSizeLimit);
    if (!text.ok()) {
      logger.Debug("Failed to read default key, skipping...", log::String("path", path), log::Err(text.error()));
      continue;
    }
    auto key = parsePrivateKey(*api, *text);
    if (!key.ok()) {
      logger.Debug("Failed to parse default key, skipping...", log::String("path", path), log::Err(key.error()));
      continue;
    }
    auth->fileKeys.push_back(std::move(*key));
    logger.Debug("Successfully read default key", log::String("path", path));
  }
  return auth;
}

// A TCP connection to host:port within the connect timeout. connectionFailure
// tells a refused or timed-out connection from other failures.
struct DialResult {
  // Valid only when err is unset, and then the caller owns the descriptor. On failure it is -1 and
  // nothing is left open.
  int fd = -1;
  Error err;
  // RunShell answers true with a hint that the workload may not be running, and false with an
  // internal error.
  bool connectionFailure = false;
};

std::string connectError(int e) {
  if (e == ECONNREFUSED) return "connection refused";
  if (e == ETIMEDOUT) return "connection timed out";
  return std::strerror(e);
}

// The socket is non-blocking during the connect so that poll can enforce the deadline; it is
// switched back to blocking before it is returned.
DialResult dialTCP(const std::string& host, int port) {
  const std::string where = hostPort(host, port);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // Numeric only: the host must be an IP address, and no name lookup takes place that could block
  // beyond the timeout.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* res = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res); rc != 0) {
    return {-1, errors::New(fmt::format("dial tcp {}: {}", where, ::gai_strerror(rc)))};
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(res, ::freeaddrinfo);
  const int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {-1, io::ErrnoError("socket", errno)};
  // Every failure after the socket exists goes through here, so the descriptor is closed on each
  // of them.
  auto fail = [&](std::string message, bool connection) {
    ::close(fd);
    return DialResult{-1, errors::New(std::move(message)), connection};
  };
  if (::connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      // Saved because both the message and the flag need it, and later calls may overwrite errno.
      const int e = errno;
      return fail(fmt::format("dial tcp {}: connect: {}", where, connectError(e)), e == ECONNREFUSED);
    }
    // The deadline is fixed once, so interrupted waits do not lengthen it: after a signal at 2
    // seconds the next poll waits at most 3000 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectTimeoutSeconds);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return fail(fmt::format("dial tcp {}: i/o timeout", where), true);
      pollfd p{fd, POLLOUT, 0};
      const int n = ::poll(&p, 1, static_cast<int>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(fmt::format("dial tcp {}: poll: {}", where, std::strerror(errno)), false);
      // The time ran out in poll; the check at the top of the loop turns that into the timeout
      // error.
      if (n == 0) continue;
      // Writable means that the connect has finished, not that it succeeded. SO_ERROR holds the
      // outcome, with 0 for a connection.
      int soErr = 0;
      socklen_t len = sizeof soErr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
      if (soErr != 0) {
        return fail(fmt::format("dial tcp {}: connect: {}", where, connectError(soErr)),
                    soErr == ECONNREFUSED || soErr == ETIMEDOUT);
      }
      break;
    }
  }
  // Libssh works on a blocking socket with its own timeouts.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {fd, Error(), false};
}

}  // namespace

// Creates the directory and the file when they are missing, with access for the owner alone, and
// leaves the modes of existing ones as they are. The entry may come with or without a final line
// break.
Error appendKnownHost(const std::string& path, std::string entry) {
  namespace sfs = std::filesystem;
  const std::string dir = sfs::path(path).parent_path().string();
  std::error_code ec;
  const bool dirExisted = sfs::exists(dir, ec);
  if (Error err = fs::MkdirAll(dir, 0700)) return err;
  // The mode given to mkdir is reduced by the umask, so a directory made here gets its exact mode
  // afterwards. An existing one is the user's to set.
  if (!dirExisted && ::chmod(dir.c_str(), 0700) != 0) return io::ErrnoError("chmod " + dir, errno);
  bool created = true;
  // O_EXCL tells reliably whether this call made the file, which decides about the fchmod below; a
  // separate existence check could be overtaken by another process.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    // Reading is needed too, because the last byte of an existing file is examined below.
    fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  }
  if (fd < 0) return io::ErrnoError("open " + path, errno);
  // The pointer holds the address of the local fd, not heap memory; its deleter just closes
  // whatever number fd has when the function returns.
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  if (created && ::fchmod(fd, 0600) != 0) return io::ErrnoError("chmod " + path, errno);
  // An entry must start on a line of its own.
  struct stat st{};
  if (::fstat(fd, &st) != 0) return io::ErrnoError("stat " + path, errno);
  if (st.st_size > 0) {
    char last = '\n';
    // If the file ends in "key1" without a line break, the entry "key2" is written as a line
    // break, "key2" and another line break. Otherwise both would share one line and neither would
    // be readable as an entry.
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') entry.insert(entry.begin(), '\n');
  }
  if (entry.empty() || entry.back() != '\n') entry += '\n';
  const char* p = entry.data();
  size_t left = entry.size();
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      // A full disk must not leave the start of an entry behind: the file
      // goes back to its old end, unless another writer has appended since.
      const int err = errno;
      struct stat now{};
      // Say the file had 1000 bytes and 40 of a 100-byte entry went out before the error. Only a
      // size of exactly 1040 shows that nobody else has appended, and then the file is cut back to
      // 1000.
      const off_t written = static_cast<off_t>(entry.size() - left);
      if (written > 0 && ::fstat(fd, &now) == 0 && now.st_size == st.st_size + written) {
        (void)::ftruncate(fd, st.st_size);
      }
      return io::ErrnoError("write " + path, err);
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  // Closed by hand because some file systems report a failed write only at close.
  if (::close(fd) != 0) {
    // The number may be reused by now, so the deleter must not close it a second time; closing -1
    // does nothing.
    fd = -1;
    return io::ErrnoError("close " + path, errno);
  }
  // The descriptor is closed already, so the deleter must not run.
  closer.release();
  return Error();
}

namespace {

struct HostKey {
  std::string type;
  std::string fingerprint;  // SHA256:...
};

// Needs a session whose handshake is done, since the server's key is known only from then on. The
// raw key, the hash and the fingerprint text come from libssh, and each is released with its own
// function.
Result<HostKey> serverHostKey(const LibsshApi* api, ssh_session session) {
  ssh_key raw = nullptr;
  if (api->ssh_get_server_publickey(session, &raw) != SSH_OK || raw == nullptr) {
    return errors::New(fmt::format("read the server's host key: {}", api->ssh_get_error(session)));
  }
  KeyPtr key(raw, KeyDeleter{api});
  unsigned char* hash = nullptr;
  size_t len = 0;
  if (api->ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != 0) {
    return errors::New("hash the server's host key");
  }
  char* fp = api->ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
  api->ssh_clean_pubkey_hash(&hash);
  if (fp == nullptr) return errors::New("format the server's host key fingerprint");
  // The fingerprint is copied into a string here, before libssh's buffer is freed on the next
  // line.
  HostKey out{api->ssh_key_type_to_char(api->ssh_key_type(key.get())), fp};
  api->ssh_string_free_char(fp);
  return out;
}

// Accepts a host whose recorded key matches; asks about an unknown host on a
// terminal and records its key after a yes; refuses a changed key (also one
// recorded only under another key type) without asking.
Error verifyHostKey(const LibsshApi* api, ssh_session session, command::Command& cmd, const std::string& where,
                    const std::string& knownHosts) {
  // libssh compares the server's key with the file set as SSH_OPTIONS_KNOWNHOSTS, so that option
  // has to be in place before this call.
  const ssh_known_hosts_e state = api->ssh_session_is_known_server(session);
  if (state == SSH_KNOWN_HOSTS_OK) return Error();
  if (state == SSH_KNOWN_HOSTS_ERROR) {
    return internalError(fmt::format("check {} against {}: {}", where, knownHosts, api->ssh_get_error(session)));
  }
  // Read before the branches below because the refusal, the message without a terminal and the
  // question all name the key's type and fingerprint.
  auto key = serverHostKey(api, session);
  if (!key.ok()) return clierrors::NewInternalError(key.error());
  if (state == SSH_KNOWN_HOSTS_CHANGED || state == SSH_KNOWN_HOSTS_OTHER) {
    return clierrors::InvalidArgument(fmt::format(
        "host key verification failed: the host key of {} has changed (it now offers {} {}); if the change is "
        "expected, remove the old entry from {}",
        where, key->type, key->fingerprint, knownHosts));
  }
  // Unknown host (or no known-hosts file yet).
  if (!term::IsTerminal(STDIN_FILENO)) {
    return clierrors::NewCancelledByUserError(errors::New(fmt::format(
        "host key verification failed: {} is not a known host and there is no terminal to confirm its {} key {}",
        where, key->type, key->fingerprint)));
  }
  auto errOut = cmd.ErrOrStderr();
  (void)errOut->Write(fmt::format("The host {} is not in {}.\nIts {} key fingerprint is {}.\n", where, knownHosts,
                                  key->type, key->fingerprint));
  auto yes = interactive::Confirm(interactive::Streams{cmd.InOrStdin(), errOut, cli::ColorEnabled()},
                                  "Connect and remember this host key?", false);
  // A prompt that fails counts as a no, as does the default answer, so the host is recorded only
  // after an explicit yes.
  if (!yes.ok() || !*yes) {
    return clierrors::NewCancelledByUserError(
        errors::New(fmt::format("host key verification failed: the host key of {} was not accepted", where)));
  }
  char* entry = nullptr;
  if (api->ssh_session_export_known_hosts_entry(session, &entry) != SSH_OK || entry == nullptr) {
    return internalError(fmt::format("format the known-hosts entry of {}: {}", where, api->ssh_get_error(session)));
  }
  // Copied so that libssh's text can be freed at once, whatever appendKnownHost returns.
  std::string line = entry;
  api->ssh_string_free_char(entry);
  // A key that cannot be recorded ends the command even though the user said yes, before any
  // authentication.
  if (Error err = appendKnownHost(knownHosts, line)) {
    return clierrors::NewInternalError(errors::Wrap(err, "record the host key"));
  }
  return Error();
}

// Writes all of data to fd.
Error writeFd(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    if (w < 0) return io::ErrnoError("write", errno);
    data += w;
    n -= static_cast<size_t>(w);
  }
  return Error();
}

// writeFd as a writer.
class DescriptorWriter : public io::Writer {
 public:
  // Borrows the descriptor: the destructor does not close it.
  explicit DescriptorWriter(int fd) : fd_(fd) {}
  Error Write(std::string_view data) override { return writeFd(fd_, data.data(), data.size()); }
  int Fd() const override { return fd_; }

 private:
  int fd_;
};

// Moves data between a channel and local descriptors until the remote side
// ends its output: the channel's output to the sink functions, input from
// inFd (when >= 0) to the channel, and window-size changes from the resize
// watch (when given) to the session. One poll waits on all of them.
struct Pump {
  // Both users fill the fields by position, so their order matters. The session and channel are
  // borrowed and must outlive run().
  const LibsshApi* api;
  ssh_session session;
  ssh_channel channel;
  int inFd = -1;
  rawterm::ResizeWatch* resize = nullptr;
  // Must both be set before run(): drain calls the one for the stream it has read, and an error
  // from either ends the pump.
  std::function<Error(const char*, size_t)> out;
  std::function<Error(const char*, size_t)> err;
  // Where the remote side's error output waits for what may go on with its
  // lines: a pause of the session passes them on.
  io::LineRelay* errRelay = nullptr;

  // Returns success once the remote output has ended, which says nothing about the command's
  // result; callers read the exit status from the channel afterwards.
  Error run() {
    char buf[16384];
    bool inOpen = inFd >= 0;
    // Takes everything the library has read already; sets eof when the
    // remote side has ended its output.
    bool eof = false;
    auto drain = [&]() -> Error {
      // Stream 0 is the remote standard output and 1 its error output. Both are emptied on every
      // pass, so the end of one does not hide data waiting in the other.
      for (int stream : {0, 1}) {
        for (;;) {
          const int n = api->ssh_channel_read_nonblocking(channel, buf, sizeof buf, stream);
          // SSH_EOF is itself a negative number, so it has to be tested before the general error
          // check.
          if (n == SSH_EOF) {
            eof = true;
            break;
          }
          if (n < 0) return errors::New(fmt::format("read from the session: {}", api->ssh_get_error(session)));
          if (n == 0) break;
          if (Error e = (stream == 0 ? out : err)(buf, static_cast<size_t>(n))) return e;
        }
      }
      return Error();
    };
    for (;;) {
      // poll sees only what is still in the socket, so the library's
      // buffers are emptied before each wait.
      if (Error e = drain()) return e;
      if (eof || api->ssh_channel_is_eof(channel) || api->ssh_channel_is_closed(channel)) {
        // Output that came with the end, on either stream.
        return drain();
      }

      pollfd fds[3];
      nfds_t count = 0;
      // The session socket's result is not examined: any wakeup leads back to drain, which lets
      // the library read the socket.
      fds[count++] = {api->ssh_get_fd(session), POLLIN, 0};
      // The array has slots 0 to 2, so 3 stands for "not watched". Once the input has closed, the
      // resize watch moves from slot 2 to slot 1, which is why the indices are worked out on each
      // pass.
      const nfds_t inIndex = inOpen ? count : 3;
      if (inOpen) fds[count++] = {inFd, POLLIN, 0};
      const nfds_t resizeIndex = resize != nullptr ? count : 3;
      if (resize != nullptr) fds[count++] = {resize->Fd(), POLLIN, 0};
      const bool holding = errRelay != nullptr && errRelay->HoldsLines();
      // Waits without limit unless the relay holds lines; then poll wakes after its quiet time so
      // that Tick can pass them on while nothing else happens.
      const int ready = ::poll(fds, count, holding ? static_cast<int>(io::LineRelay::kQuiet.count()) : -1);
      // The error output may pause while the session goes on.
      if (errRelay != nullptr) {
        if (Error e = errRelay->Tick()) return e;
      }
      if (ready < 0) {
        if (errno == EINTR) continue;
        return io::ErrnoError("poll", errno);
      }
      // Only the relay's time ran out, and Tick has dealt with that.
      if (ready == 0) continue;
      // POLLHUP counts as well: when the writer of a pipe closes it, poll may report just that,
      // and the read is needed to find the end.
      if (inIndex < 3 && (fds[inIndex].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t n = ::read(inFd, buf, sizeof buf);
        if (n > 0) {
          if (api->ssh_channel_write(channel, buf, static_cast<uint32_t>(n)) == SSH_ERROR) {
            return errors::New(fmt::format("write to the session: {}", api->ssh_get_error(session)));
          }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          // The input ended: the remote side sees the end too.
          inOpen = false;
          // Ends only our direction; the remote output keeps coming until drain sees its end. With
          // inOpen false the descriptor also leaves the poll set, where an ended input would wake
          // the loop without pause.
          api->ssh_channel_send_eof(channel);
        }
      }
      if (resizeIndex < 3 && (fds[resizeIndex].revents & POLLIN) != 0) {
        // Emptied before the size is read: a change that comes in between signals again and is
        // picked up by the next pass.
        resize->Drain();
        // A size that cannot be read is skipped, and the remote terminal keeps its last one.
        if (auto size = term::GetSize(STDIN_FILENO); size.ok()) {
          api->ssh_channel_change_pty_size(channel, size->cols, size->rows);
        }
      }
    }
  }
};

Result<ChannelPtr> openChannel(const LibsshApi* api, ssh_session session) {
  ssh_channel raw = api->ssh_channel_new(session);
  if (raw == nullptr) return errors::New(fmt::format("create SSH session: {}", api->ssh_get_error(session)));
  if (api->ssh_channel_open_session(raw) != SSH_OK) {
    Error err = errors::New(fmt::format("create SSH session: {}", api->ssh_get_error(session)));
    // The channel never opened, so it is freed without the close that ChannelDeleter would do
    // first.
    api->ssh_channel_free(raw);
    return err;
  }
  return ChannelPtr(raw, ChannelDeleter{api});
}

// Runs the container listing on a session of its own and looks for the
// workload's container in it: an InvalidArgumentError when it is absent, an
// InternalError when the listing cannot be run.
Error ensureContainerIsRunning(const LibsshApi* api, ssh_session s, const log::Logger& logger,
                               const std::string& where, const sshImpl& impl) {
  const std::string container = impl.containerName();
  logger.Debug("Ensuring that workload container is running", log::String("host", where));
  logger.Debug("Creating SSH session");
  auto listing = openChannel(api, s);
  if (!listing.ok()) {
    logger.Debug("Failed to create SSH session", log::Err(listing.error()));
    return clierrors::NewInternalError(listing.error());
  }
  logger.Debug("Successfully created SSH session");
  logger.Debug("Running command", log::String("command", kContainerList));
  // Collects a failure of either the request, the transfer or the remote exit status, so that all
  // three are logged and returned in one place.
  Error ran;
  std::string out;
  if (api->ssh_channel_request_exec(listing->get(), kContainerList) != SSH_OK) {
    ran = errors::New(fmt::format("run {:?}: {}", kContainerList, api->ssh_get_error(s)));
  } else {
    // Input -1 and no resize watch: the listing takes nothing from the user and needs no terminal.
    Pump pump{api, s, listing->get(), -1, nullptr, {}, {}};
    pump.out = [&out](const char* p, size_t n) -> Error {
      // Tested before appending, so the text never exceeds the limit of 16777216 bytes; a listing
      // of exactly that size still passes.
      if (out.size() + n > kListingLimit) return errors::New("the container listing is too large");
      out.append(p, n);
      return Error();
    };
    // The error output is thrown away but still has to be read: unread data uses up the channel's
    // window and could stall the remote command.
    pump.err = [](const char*, size_t) { return Error(); };
    if (Error err = pump.run()) {
      ran = errors::Wrap(err, fmt::format("run {:?}", kContainerList));
    } else if (const int status = api->ssh_channel_get_exit_status(listing->get()); status != 0) {
      // A negative status means that the server sent none, as happens when a signal ends the
      // command.
      ran = errors::New(fmt::format("run {:?}: {}", kContainerList,
                                    status < 0 ? "the command ended without an exit status"
                                               : fmt::format("exit status {}", status)));
    }
  }
  if (ran) {
    logger.Debug("Failed to run command and get output", log::Err(ran), log::String("command", kContainerList));
    return clierrors::NewInternalError(ran);
  }
  logger.Debug("Successfully ran command", log::String("command", kContainerList));
  // Reached only after the command ended with status 0, so a missing name means an absent
  // container and not a failed listing.
  if (out.find(container) == std::string::npos) {
    logger.Debug("Container list does not contain workload container name", log::String("container_name", container),
                 log::String("out", out));
    return clierrors::InvalidArgument(fmt::format("{} {} is not running", impl.ResourceKind, impl.ID));
  }
  logger.Debug("Container name found in running container list", log::String("container_name", container),
               log::String("out", out));
  return Error();
}

}  // namespace

// The ID "abc" of a job gives "abc-job-1". The listing check and the docker exec line both use
// this name, so they always speak of the same container.
std::string sshImpl::containerName() const { return fmt::format("{}-{}-1", ID, ResourceKind); }

// The name is quoted for the remote shell, while ShellCommand is added as typed, so it may bring
// arguments: "bash -l" gives "sudo docker container exec -it abc-job-1 bash -l". The -t needs a
// terminal on the remote side, which RunShell requests first.
std::string sshImpl::shellCommandLine() const {
  std::string line = "sudo docker container exec -it ";
  line += text::ShellQuote(containerName());
  line += ' ';
  line += ShellCommand;
  return line;
}

// Sets sshHost, or leaves it untouched and returns an error. The instance count is checked before
// the address, because fetchEndpointOrJob fills the addresses for exactly one instance.
Error sshImpl::resolveSSHHost(const sshTarget& target) {
  if (target.authorizedKeys.empty()) {
    return clierrors::InvalidArgument(fmt::format("no SSH authorized keys set for {} {}", ResourceKind, ID));
  }
  if (target.instances == 0) return clierrors::InvalidArgument(fmt::format("{} is not running", ResourceKind));
  if (target.instances > 1) {
    return internalError(fmt::format("multiple {} instances are not supported yet", ResourceKind));
  }
  // There is no fallback from one address to the other; the error names the kind that was asked
  // for.
  const std::string& ip = Private ? target.privateIP : target.publicIP;
  if (ip.empty()) {
    return clierrors::InvalidArgument(
        fmt::format("{} IP is not available for {} {}", Private ? "private" : "public", ResourceKind, ID));
  }
  sshHost = ip;
  return Error();
}

Result<sshTarget> fetchEndpointOrJob(const Context& ctx, const std::string& kind, const std::string& id) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  services::ai::v1::Services clients((*deps)->SDK);
  sshTarget t;
  // A generic lambda, since jobs and endpoints are separate protobuf types that share these
  // accessors but no common base with them.
  auto fill = [&t](const auto& resource) {
    t.authorizedKeys.assign(resource.spec().ssh_authorized_keys().begin(),
                            resource.spec().ssh_authorized_keys().end());
    t.instances = resource.status().instances_size();
    if (t.instances == 1) {
      t.publicIP = resource.status().instances(0).public_ip();
      t.privateIP = resource.status().instances(0).private_ip();
    }
  };
  if (kind == "job") {
    pb::GetJobRequest request;
    request.set_id(id);
    auto job = clients.Job()->Get(ctx, request);
    if (!job.ok()) return clierrors::NewExtraCallError(job.error());
    fill(*job);
  } else if (kind == "endpoint") {
    pb::GetEndpointRequest request;
    request.set_id(id);
    auto endpoint = clients.Endpoint()->Get(ctx, request);
    if (!endpoint.ok()) return clierrors::NewExtraCallError(endpoint.error());
    fill(*endpoint);
  } else {
    // The kind comes from the code and not from the user, hence an internal error and not an
    // invalid argument.
    return internalError(fmt::format("unsupported ssh resource kind {:?}", kind));
  }
  return t;
}

// Must succeed before RunShell, which dereferences auth and connects to sshHost. Keys come first,
// so a user without any gets an answer before the service is asked.
Error sshImpl::Init(const Context& ctx) {
  const log::Logger logger = loggerOf(ctx);
  auto collected = getSSHAuth(logger, *env::ProcessEnv(), IdentityFile);
  if (!collected.ok()) return collected.error();
  if ((*collected)->empty()) {
    return clierrors::InvalidArgument("no SSH authentication methods available, try specifying private key using -i argument");
  }
  auth = std::move(*collected);
  auto target = fetch(ctx, ID);
  if (!target.ok()) return target.error();
  return resolveSSHHost(*target);
}

// Each step relies on the one before it, and every error before raw mode leaves the local terminal
// as it was. Raw mode comes late because the host-key question needs normal line input.
Error sshImpl::RunShell(command::Command& cmd) {
  const Context& ctx = cmd.GetContext();
  const log::Logger logger = loggerOf(ctx);
  const LibsshApi* api = auth->api;
  const auto env = env::ProcessEnv();
  const Peer peer = peerSettings(*env);
  const std::string where = hostPort(sshHost, peer.port);
  auto home = fs::HomeDir(*env);
  if (!home.ok()) return clierrors::NewInternalError(home.error());
  const std::string knownHosts = *home + "/.ssh/known_hosts";
  // libssh reads the file as it checks the host, and would wait for ever on
  // a FIFO there.
  if (Error err = fs::CheckRegularOrMissing("read", knownHosts)) return clierrors::NewInvalidArgumentError(err);

  logger.Debug("Connecting to SSH host", log::String("host", where));
  // Declared before the channel further down, so it is destroyed after it.
  SessionPtr session(api->ssh_new(), SessionDeleter{api});
  if (!session) return internalError("create SSH client");
  ssh_session s = session.get();
  const int port = peer.port;
  // A variable of its own because libssh reads this option through a pointer to long, while the
  // constant is an int.
  const long timeout = kConnectTimeoutSeconds;
  const int no = 0;
  // The user's own client configuration is not read: the machine, user,
  // keys and known hosts are the command's.
  api->ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
  api->ssh_options_set(s, SSH_OPTIONS_HOST, sshHost.c_str());
  api->ssh_options_set(s, SSH_OPTIONS_PORT, &port);
  api->ssh_options_set(s, SSH_OPTIONS_USER, peer.user.c_str());
  api->ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
  api->ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
  api->ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
  if (!auth->agentSocket.empty()) api->ssh_options_set(s, SSH_OPTIONS_IDENTITY_AGENT, auth->agentSocket.c_str());

  // For failures that most likely mean a stopped machine: prints a hint for the user and returns
  // the cause as an invalid argument.
  auto connectFailed = [&](const Error& err) {
    logger.Debug("Encountered unexpected error when connecting using SSH", log::Err(err), log::String("host", where));
    (void)cmd.ErrOrStderr()->Write(fmt::format("Failed to connect to {} {}\nMake sure that the {} is running\n",
                                               ResourceKind, ID, ResourceKind));
    return clierrors::NewInvalidArgumentError(err);
  };
  // Connecting here instead of inside libssh keeps refusals and timeouts apart from handshake
  // errors, which libssh would report as one kind of failure.
  DialResult tcp = dialTCP(sshHost, peer.port);
  if (tcp.err) return tcp.connectionFailure ? connectFailed(tcp.err) : clierrors::NewInternalError(tcp.err);
  // The session owns the socket from here on and closes it.
  api->ssh_options_set(s, SSH_OPTIONS_FD, &tcp.fd);
  if (api->ssh_connect(s) != SSH_OK) {
    return internalError(fmt::format("ssh handshake with {}: {}", where, api->ssh_get_error(s)));
  }
  // Must come after the handshake, which delivers the key, and before authentication, so that
  // nothing is offered to a host that was not accepted.
  if (Error err = verifyHostKey(api, s, cmd, where, knownHosts)) return err;

  bool authenticated = false;
  auto authError = [&](int rc) {
    return internalError(fmt::format("authenticate as {} at {}: {} (code {})", peer.user, where, api->ssh_get_error(s),
                                     rc));
  };
  if (auth->agentKeys > 0) {
    // One call goes through the agent's keys. A rejection is not an error: authenticated stays
    // false and the key files get their turn.
    const int rc = api->ssh_userauth_agent(s, nullptr);
    if (rc == SSH_AUTH_ERROR) return authError(rc);
    authenticated = rc == SSH_AUTH_SUCCESS;
  }
  for (size_t i = 0; !authenticated && i < auth->fileKeys.size(); ++i) {
    const int rc = api->ssh_userauth_publickey(s, nullptr, auth->fileKeys[i].get());
    // SSH_AUTH_ERROR means that the exchange itself broke, so further keys are pointless; a denied
    // key merely leads to the next one.
    if (rc == SSH_AUTH_ERROR) return authError(rc);
    authenticated = rc == SSH_AUTH_SUCCESS;
  }
  if (!authenticated) {
    Error err = errors::New(fmt::format("unable to authenticate as {} at {}: no offered key was accepted", peer.user,
                                        where));
    logger.Debug("Encountered auth error when connecting using SSH", log::Err(err), log::String("host", where));
    (void)cmd.ErrOrStderr()->Write(fmt::format(
        "Failed to authenticate to {} {}\nMake sure that correct SSH key is specified\n", ResourceKind, ID));
    return clierrors::NewInvalidArgumentError(err);
  }
  logger.Debug("Successfully connected to SSH host", log::String("host", where));

  // Uses a channel of its own, released when the call returns, because an SSH channel runs a
  // single command.
  if (Error err = ensureContainerIsRunning(api, s, logger, where, *this)) {
    logger.Debug("Failed to ensure that container is running", log::String("host", where), log::Err(err));
    return err;
  }
  logger.Debug("Ensured that workload container is running", log::String("host", where));

  logger.Debug("Creating SSH session");
  auto channel = openChannel(api, s);
  if (!channel.ok()) {
    logger.Debug("Failed to create session", log::Err(channel.error()));
    return clierrors::NewInternalError(channel.error());
  }
  logger.Debug("Successfully created SSH session");
  logger.Debug("Getting current terminal size");
  // Used when standard input is not a terminal and so has no size to ask for.
  term::Size size{80, 24};
  if (term::IsTerminal(STDIN_FILENO)) {
    auto got = term::GetSize(STDIN_FILENO);
    if (!got.ok()) {
      logger.Debug("Failed to get current terminal size", log::Err(got.error()));
      return clierrors::NewInternalError(errors::Wrap(got.error(), "get terminal size"));
    }
    size = *got;
  }
  logger.Debug("Got current terminal size", log::Int("rows", size.rows), log::Int("cols", size.cols));
  logger.Debug("Requesting PTY", log::Int("rows", size.rows), log::Int("cols", size.cols));
  // libssh 0.10 sends an empty list of terminal modes with the request and
  // has no call that sends any, so the remote terminal starts with the
  // server's defaults for a new one, not with the settings of ours.
  if (api->ssh_channel_request_pty_size(channel->get(), kTerminalType, size.cols, size.rows) != SSH_OK) {
    Error err = errors::New(fmt::format("request PTY: {}", api->ssh_get_error(s)));
    logger.Debug("Failed to request PTY", log::Err(err));
    return err;
  }
  logger.Debug("Successfully requested PTY");
  logger.Debug("Switching terminal to raw mode", log::Int("stdin_fd", STDIN_FILENO));
  auto raw = rawterm::RawMode::Enter(STDIN_FILENO);
  if (!raw.ok()) {
    logger.Debug("Failed to switch terminal to raw mode", log::Int("stdin_fd", STDIN_FILENO), log::Err(raw.error()));
    return clierrors::NewInternalError(raw.error());
  }
  logger.Debug("Successfully switched terminal to raw mode", log::Int("stdin_fd", STDIN_FILENO));
  auto resize = rawterm::ResizeWatch::Start();
  if (!resize.ok()) return clierrors::NewInternalError(resize.error());
  logger.Debug("Started watching for terminal resizes");

  // Built after the terminal request on purpose: a channel's terminal has to be requested before
  // its command starts, or docker's -t would find none.
  const std::string command = shellCommandLine();
  logger.Debug("Starting shell command in container using docker exec", log::String("container_name", containerName()),
               log::String("command", command));
  if (api->ssh_channel_request_exec(channel->get(), command.c_str()) != SSH_OK) {
    Error err = errors::New(fmt::format("start {:?}: {}", command, api->ssh_get_error(s)));
    logger.Debug("Failed to execute shell command", log::Err(err), log::String("container_name", containerName()),
                 log::String("command", command));
    return err;
  }
  logger.Debug("Successfully started docker exec", log::String("container_name", containerName()),
               log::String("command", command));
  Pump pump{api, s, channel->get(), STDIN_FILENO, resize->get(), {}, {}};
  // Standard output is written byte for byte as it arrives, since escape sequences and prompts do
  // not come in whole lines.
  pump.out = [](const char* p, size_t n) { return writeFd(STDOUT_FILENO, p, n); };
  // The remote side's error output reaches standard error through its
  // gate in whole lines.
  io::FilteredWriter gatedErr(std::make_shared<DescriptorWriter>(STDERR_FILENO), io::StderrGate);
  io::LineRelay remoteErr(gatedErr);
  pump.err = [&remoteErr](const char* p, size_t n) { return remoteErr.Write(std::string_view(p, n)); };
  // Lets the pump wake up and pass on held lines during a quiet spell; without it they would wait
  // for more output or for the flush.
  pump.errRelay = &remoteErr;
  Error pumped = pump.run();
  // A last line without a line break may still be held. A failure here is reported only if the
  // pump had none, so the first cause wins. The terminal is restored right after, before any error
  // can be shown.
  if (Error flushed = remoteErr.Flush(); flushed && !pumped) pumped = flushed;
  (*raw)->Restore();
  if (pumped) {
    logger.Debug("Error when awaiting shell command completion", log::String("command", command), log::Err(pumped));
    return clierrors::NewInternalError(pumped);
  }
  // Asked for only after a clean end of the pump. A shell left with "exit 3" gives 3, which the
  // returned error carries; 0 gives no error.
  const int status = api->ssh_channel_get_exit_status(channel->get());
  if (status < 0) return internalError("the remote shell ended without an exit status");
  if (status == 0) return Error();
  logger.Debug("Remote SSH command exited with expected exit error", log::String("command", command),
               log::Int("status", status));
  // The remote status becomes the CLI's own.
  return clierrors::NewJobExitError(errors::New(fmt::format("the remote shell exited with status {}", status)),
                                    status);
}

// The one impl is shared by the flag setup and the run function. The flags store pointers into it,
// so the captured shared_ptr has to keep it alive as long as the command.
command::CommandPtr sshCommandFor(const std::string& kind, sshTargetFetcher fetch) {
  auto cmd = command::Command::New();
  cmd->use = "ssh <id>";
  cmd->shortDesc = "Run shell in the specified " + kind + ".";
  cmd->args = command::ExactArgs(1);
  auto impl = std::make_shared<sshImpl>();
  impl->ResourceKind = kind;
  impl->fetch = std::move(fetch);
  cmd->SetLazyInit([impl](command::Command& self) {
    self.Flags()
        .StringVar(&impl->IdentityFile, "identity-file", "i", "", "Identity file to use for SSH authentication.")
        ->localPath = true;
    self.Flags().StringVar(&impl->ShellCommand, "shell", "s", "sh",
                           "Shell command to use inside container, default is sh.");
    self.Flags().BoolVar(&impl->Private, "private", "", false, "If set, the private IP will be used to connect.");
  });
  cmd->runE = [impl](command::Command& self, const command::Args& args) -> Error {
    // ExactArgs(1) has made sure that there is an argument. ID is set before Init, which passes it
    // to the fetcher and uses it in messages.
    impl->ID = args[0];
    if (Error err = impl->Init(self.GetContext())) return err;
    return impl->RunShell(self);
  };
  return cmd;
}

command::CommandPtr JobSSHCmd() {
  // The kind appears twice: the first sets the help text and the container name, the second
  // selects the request, so the two must agree.
  return sshCommandFor("job", [](const Context& ctx, const std::string& id) {
    return fetchEndpointOrJob(ctx, "job", id);
  });
}

command::CommandPtr EndpointSSHCmd() {
  return sshCommandFor("endpoint", [](const Context& ctx, const std::string& id) {
    return fetchEndpointOrJob(ctx, "endpoint", id);
  });
}

// Differs from the others only in its fetcher; with the kind "workbay", the container is named
// <id>-workbay-1.
command::CommandPtr WorkbaySSHCmd() { return sshCommandFor("workbay", workbaySSHTargetFetcher); }

}  // namespace tarvix::ai

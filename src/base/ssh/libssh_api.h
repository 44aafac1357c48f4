// libssh, loaded on first use instead of at program start: linking it
// directly would make the dynamic loader map it and its dependencies on
// every run, and only the AI ssh commands speak SSH.
#pragma once

#include <libssh/libssh.h>

#include "base/errors/errors.h"

namespace tarvix::ssh {

#define TARVIX_LIBSSH_FUNCTIONS(X)                                                                           \
  X(ssh_new) X(ssh_free) X(ssh_options_set) X(ssh_connect) X(ssh_disconnect) X(ssh_get_error)                \
  X(ssh_session_is_known_server) X(ssh_get_server_publickey) X(ssh_get_publickey_hash)                       \
  X(ssh_get_fingerprint_hash) X(ssh_clean_pubkey_hash) X(ssh_string_free_char) X(ssh_key_free)              \
  X(ssh_key_type) X(ssh_key_type_to_char) X(ssh_session_export_known_hosts_entry) X(ssh_userauth_agent)      \
  X(ssh_userauth_publickey) X(ssh_pki_import_privkey_base64) X(ssh_channel_new) X(ssh_channel_free)         \
  X(ssh_channel_open_session) X(ssh_channel_request_exec) X(ssh_channel_request_pty_size)                    \
  X(ssh_channel_change_pty_size) X(ssh_channel_read_timeout) X(ssh_channel_read_nonblocking)                 \
  X(ssh_channel_write) X(ssh_channel_send_eof) X(ssh_channel_is_eof) X(ssh_channel_is_closed)                \
  X(ssh_channel_get_exit_status) X(ssh_channel_close) X(ssh_get_fd)

// The entry points used, with the library's own signatures.
struct LibsshApi {
#define TARVIX_LIBSSH_MEMBER(name) decltype(&::name) name = nullptr;
  TARVIX_LIBSSH_FUNCTIONS(TARVIX_LIBSSH_MEMBER)
#undef TARVIX_LIBSSH_MEMBER
};

// The library, loaded once; an error when it or one of its symbols is
// missing.
Result<const LibsshApi*> Libssh();

}  // namespace tarvix::ssh

#include "sdk/conn/server_trust.h"

#include <arpa/inet.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/tls_certificate_provider.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "sdk/config/errors/errors.h"

namespace tarvix::conn {

namespace {

// ---- reading the roots file as gRPC does

constexpr const char* kRootsFileEnv = "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH";

// The roots file the variable names; null when it is unset or empty, which
// gRPC takes for no name.
const char* namedRootsFile(const EnvLookup& env) {
  const char* named = env(kRootsFileEnv);
  return named != nullptr && *named != '\0' ? named : nullptr;
}

// No roots file comes near this; a larger one is no file of roots.
constexpr size_t kRootsFileLimit = io::kDocumentSizeLimit;

enum class FileRead { Read, Missing, Odd };

// The whole of a bundle, opened without waiting for a FIFO's writer.
// Missing: gRPC's fopen fails on it too and it goes on to its next choice
// (a socket opens for neither). Odd: it is no plain readable file of roots,
// and what gRPC makes of it is left to gRPC.
FileRead readRootsFile(const std::string& path, std::string& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISSOCK(st.st_mode)) return FileRead::Missing;
  auto text = fs::ReadRegularFile(path, kRootsFileLimit);
  if (!text.ok()) {
    return io::IsNotExist(text.error()) || io::IsPermission(text.error()) ? FileRead::Missing : FileRead::Odd;
  }
  out = std::move(*text);
  return FileRead::Read;
}

// The whole of the file the variable names. What does not read as a file
// of roots is refused, naming the variable and why, rather than turning to
// other roots than those the user chose: a name that opens nothing, a file
// that fails to read or exceeds the limit, a directory (which crashes
// gRPC's reader), a FIFO (which holds it for ever) or a socket. A device
// gives no text, as gRPC finds none in it.
Result<std::string> readNamedRoots(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) return std::string();
  auto text = fs::ReadRegularFile(path, kRootsFileLimit);
  if (!text.ok()) return errors::Wrap(text.error(), kRootsFileEnv);
  return text;
}

// A named file of no certificate would fail every handshake (or, empty,
// turn gRPC to other roots than those the user chose).
Error noCertificate(const char* named) {
  return errors::New(std::string(kRootsFileEnv) + ": the roots file " + named + " holds no certificate");
}

// ---- the plain PEM form and the certificate's outline in DER

// One DER element of definite, minimally encoded length and low tag number.
struct DerElement {
  unsigned char tag = 0;
  std::string_view contents;
  std::string_view whole;
};

bool nextElement(std::string_view& in, DerElement& out) {
  if (in.size() < 2) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  if ((p[0] & 0x1f) == 0x1f) return false;
  size_t header = 2;
  size_t length = p[1];
  if (length >= 0x80) {
    const size_t n = length & 0x7f;
    if (n == 0 || n > 4 || in.size() < 2 + n || p[2] == 0) return false;
    length = 0;
    for (size_t i = 0; i < n; ++i) length = (length << 8) | p[2 + i];
    if (length < 0x80) return false;
    header += n;
  }
  if (in.size() - header < length) return false;
  out.tag = p[0];
  out.whole = in.substr(0, header + length);
  out.contents = in.substr(header, length);
  in.remove_prefix(header + length);
  return true;
}

constexpr unsigned char kSequence = 0x30;

// The subject name of a DER certificate (the whole element), when der is
// exactly one certificate of X.509's outline; empty otherwise.
std::string_view certificateSubject(std::string_view der) {
  DerElement cert, tbs, algorithm, signature, e;
  if (!nextElement(der, cert) || !der.empty() || cert.tag != kSequence) return {};
  std::string_view body = cert.contents;
  if (!nextElement(body, tbs) || !nextElement(body, algorithm) || !nextElement(body, signature) || !body.empty() ||
      tbs.tag != kSequence || algorithm.tag != kSequence || signature.tag != 0x03) {
    return {};
  }
  std::string_view fields = tbs.contents;
  if (!nextElement(fields, e)) return {};
  if (e.tag == 0xa0 && !nextElement(fields, e)) return {};  // the version
  if (e.tag != 0x02) return {};                             // the serial number
  std::string_view subject;
  // Signature algorithm, issuer, validity, subject, public key.
  for (int i = 0; i < 5; ++i) {
    if (!nextElement(fields, e) || e.tag != kSequence) return {};
    if (i == 3) subject = e.whole;
  }
  while (!fields.empty()) {
    if (!nextElement(fields, e)) return {};
  }
  return subject;
}

// Base64 digit values; -1 for anything else.
constexpr std::array<signed char, 256> kBase64Values = [] {
  std::array<signed char, 256> t{};
  t.fill(-1);
  const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(digits[i])] = static_cast<signed char>(i);
  return t;
}();

// Canonical base64 ("=" only to fill the last group), fed line by line.
class base64Decoder {
 public:
  explicit base64Decoder(std::string& out) : out_(out) { out_.clear(); }

  bool Line(std::string_view line) {
    for (char c : line) {
      const int v = kBase64Values[static_cast<unsigned char>(c)];
      if (v >= 0 && padding_ == 0) {
        acc_ = (acc_ << 6) | static_cast<uint32_t>(v);
      } else if (c == '=' && count_ >= 2) {
        ++padding_;
        acc_ <<= 6;
      } else {
        return false;
      }
      if (++count_ == 4) {
        if (done_) return false;
        const char bytes[3] = {static_cast<char>(acc_ >> 16), static_cast<char>(acc_ >> 8), static_cast<char>(acc_)};
        out_.append(bytes, 3 - padding_);
        done_ = padding_ > 0;
        acc_ = 0;
        count_ = 0;
      }
    }
    return true;
  }
  bool Finish() const { return count_ == 0 && !out_.empty(); }

 private:
  std::string& out_;
  uint32_t acc_ = 0;
  int count_ = 0;
  int padding_ = 0;
  bool done_ = false;
};

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

}  // namespace

// Owners of OpenSSL objects (outside the anonymous namespace: the index's
// entries hold them).
template <class T, void (*F)(T*)>
struct OpenSSLFree {
  void operator()(T* p) const { F(p); }
};
using NamePtr = std::unique_ptr<X509_NAME, OpenSSLFree<X509_NAME, X509_NAME_free>>;
using CertPtr = std::unique_ptr<X509, OpenSSLFree<X509, X509_free>>;

struct RootIndex::Entry {
  std::string der;
  size_t subjectOffset = 0;
  size_t subjectSize = 0;
  NamePtr subject;
  CertPtr cert;
  bool undecodable = false;
};

struct RootIndex::State {
  std::mutex mu;
  std::vector<Entry> entries;
};

RootIndex::RootIndex(std::unique_ptr<State> state) : state_(std::move(state)) {}
RootIndex::RootIndex(RootIndex&&) noexcept = default;
RootIndex& RootIndex::operator=(RootIndex&&) noexcept = default;
RootIndex::~RootIndex() = default;

std::optional<RootIndex> RootIndex::Parse(std::string_view pem) {
  if (pem.find('\0') != std::string_view::npos) return std::nullopt;
  auto state = std::make_unique<State>();
  std::optional<base64Decoder> block;
  Entry entry;
  while (!pem.empty()) {
    size_t eol = pem.find('\n');
    std::string_view line = pem.substr(0, eol);
    pem.remove_prefix(eol == std::string_view::npos ? pem.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!block) {
      // Text between blocks is skipped, as OpenSSL's reader does; any
      // other kind of block, or a marker out of place, is not the plain form.
      if (line.find("-----") == std::string_view::npos) continue;
      if (line != kBegin) return std::nullopt;
      block.emplace(entry.der);
      continue;
    }
    if (line == kEnd) {
      if (!block->Finish()) return std::nullopt;
      block.reset();
      std::string_view subject = certificateSubject(entry.der);
      if (subject.empty()) return std::nullopt;
      entry.subjectOffset = static_cast<size_t>(subject.data() - entry.der.data());
      entry.subjectSize = subject.size();
      state->entries.push_back(std::move(entry));
      entry = Entry();
      continue;
    }
    if (line.empty() || !block->Line(line)) return std::nullopt;
  }
  if (block || state->entries.empty()) return std::nullopt;
  // The names are compared the way OpenSSL compares them, on their
  // canonical form; a name OpenSSL cannot read makes the file not plain.
  for (Entry& e : state->entries) {
    const auto* p = reinterpret_cast<const unsigned char*>(e.der.data() + e.subjectOffset);
    e.subject.reset(d2i_X509_NAME(nullptr, &p, static_cast<long>(e.subjectSize)));
    if (!e.subject) {
      ERR_clear_error();
      return std::nullopt;
    }
  }
  return RootIndex(std::move(state));
}

size_t RootIndex::size() const { return state_->entries.size(); }

std::string RootIndex::FirstPEM() const {
  const std::string& der = state_->entries.front().der;
  std::string pem(kBegin);
  pem += '\n';
  std::string line(4 * ((der.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(line.data()),
                                reinterpret_cast<const unsigned char*>(der.data()), static_cast<int>(der.size()));
  line.resize(static_cast<size_t>(std::max(n, 0)));
  for (size_t i = 0; i < line.size(); i += 64) pem.append(line, i, 64).push_back('\n');
  pem.append(kEnd);
  pem += '\n';
  return pem;
}

std::vector<X509*> RootIndex::Find(const X509_NAME* name) {
  std::vector<X509*> found;
  std::lock_guard lock(state_->mu);
  for (Entry& e : state_->entries) {
    if (e.undecodable || X509_NAME_cmp(name, e.subject.get()) != 0) continue;
    if (!e.cert) {
      const auto* p = reinterpret_cast<const unsigned char*>(e.der.data());
      e.cert.reset(d2i_X509_AUX(nullptr, &p, static_cast<long>(e.der.size())));
      if (!e.cert) {
        ERR_clear_error();
        e.undecodable = true;
        continue;
      }
    }
    found.push_back(e.cert.get());
  }
  return found;
}

namespace {

// ---- the store that asks the index

// Chain building asks the store for certificates by subject; this lookup
// adds every root of that subject to the store, as OpenSSL's hashed-directory
// lookup does, so the store's own cache then serves the name.
int lookupRootsBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret) {
  if (type != X509_LU_X509 || name == nullptr) return 0;
  auto* index = static_cast<RootIndex*>(X509_LOOKUP_get_method_data(lookup));
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  std::vector<X509*> found = index->Find(name);
  if (found.empty()) return 0;
  for (X509* cert : found) {
    if (X509_STORE_add_cert(store, cert) != 1) ERR_clear_error();
  }
  if (X509_OBJECT_set1_X509(ret, found.front()) != 1) return 0;
  // The caller takes its own reference, as with OpenSSL's lookups; the
  // index keeps the certificate alive.
  X509_free(found.front());
  return 1;
}

X509_LOOKUP_METHOD* rootIndexLookupMethod() {
  static X509_LOOKUP_METHOD* method = [] {
    X509_LOOKUP_METHOD* m = X509_LOOKUP_meth_new("tarvix root index");
    if (m != nullptr) X509_LOOKUP_meth_set_get_by_subject(m, lookupRootsBySubject);
    return m;
  }();
  return method;
}

// ---- the server's name

// The host part of a target as gRPC splits it; empty when it cannot.
std::string_view targetHost(std::string_view target) {
  if (!target.empty() && target[0] == '[') {
    const size_t close = target.find(']', 1);
    if (close == std::string_view::npos) return {};
    if (close != target.size() - 1 && target[close + 1] != ':') return {};
    std::string_view host = target.substr(1, close - 1);
    // Brackets hold IPv6 addresses only.
    return host.find(':') == std::string_view::npos ? std::string_view() : host;
  }
  const size_t colon = target.find(':');
  if (colon != std::string_view::npos && target.find(':', colon + 1) == std::string_view::npos) {
    return target.substr(0, colon);
  }
  return target;
}

// What a target's host is to the name check.
struct Reference {
  enum Kind { Invalid, Address, HostName } kind = Invalid;
  // The address's 4 or 16 bytes, or the name without its final dot.
  std::string value;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetterOrDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A dotted name of non-empty labels of letters, digits, '-' and '_'.
bool isHostName(std::string_view name) {
  if (name.empty()) return false;
  size_t label = 0;
  for (char c : name) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (isLetterOrDigit(c) || c == '-' || c == '_') {
      ++label;
    } else {
      return false;
    }
  }
  return label > 0;
}

Reference classify(std::string_view host) {
  Reference ref;
  if (host.find('\0') != std::string_view::npos) return ref;
  if (host.find(':') != std::string_view::npos) {
    // A zone names the local interface, not the server.
    host = host.substr(0, host.find('%'));
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, std::string(host).c_str(), bytes) == 1) {
      ref.kind = Reference::Address;
      ref.value.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    return ref;
  }
  unsigned char bytes[4];
  if (inet_pton(AF_INET, std::string(host).c_str(), bytes) == 1) {
    ref.kind = Reference::Address;
    ref.value.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return ref;
  }
  // A final dot only says the name is absolute.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (!isHostName(host)) return ref;
  // A last label of digits alone makes no host name but an address in
  // another notation ("127.1"), which only an address entry could name.
  const std::string_view last = host.substr(host.rfind('.') + 1);
  if (std::all_of(last.begin(), last.end(), isDigit)) return ref;
  ref.kind = Reference::HostName;
  ref.value = host;
  return ref;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A DNS name of a certificate naming the host name: equal but for case, or
// "*." and a domain of two labels or more, the wildcard standing for the
// host's whole first label. A name with a final dot, or a wildcard anywhere
// else, names no host.
bool presentedNameMatches(std::string_view presented, std::string_view host) {
  if (presented.empty() || presented.back() == '.') return false;
  if (presented.starts_with("*.")) {
    const std::string_view domain = presented.substr(2);
    const size_t firstDot = host.find('.');
    return domain.find('.') != std::string_view::npos && firstDot != std::string_view::npos &&
           equalsIgnoringCase(host.substr(firstDot + 1), domain);
  }
  return presented.find('*') == std::string_view::npos && equalsIgnoringCase(presented, host);
}

std::string_view stringView(const ASN1_STRING* s) {
  return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), static_cast<size_t>(ASN1_STRING_length(s))};
}

// An ASN.1 string as UTF-8; false when OpenSSL cannot convert it.
bool utf8Text(const ASN1_STRING* s, std::string& out) {
  unsigned char* text = nullptr;
  const int n = ASN1_STRING_to_UTF8(&text, s);
  if (n < 0) return false;
  out.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
  OPENSSL_free(text);
  return true;
}

using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, OpenSSLFree<GENERAL_NAMES, GENERAL_NAMES_free>>;

}  // namespace

bool PeerNameMatches(X509* leaf, std::string_view target) {
  const Reference ref = classify(targetHost(target));
  if (ref.kind == Reference::Invalid || leaf == nullptr) return false;

  int found = -1;
  GeneralNamesPtr altNames(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(leaf, NID_subject_alt_name, &found, nullptr)));
  if (!altNames && found != -1) {
    // Names that do not decode, or two lists of them: nothing is known.
    ERR_clear_error();
    return false;
  }
  const int wanted = ref.kind == Reference::Address ? GEN_IPADD : GEN_DNS;
  bool anyOfKind = false;
  const int count = altNames ? sk_GENERAL_NAME_num(altNames.get()) : 0;
  for (int i = 0; i < count; ++i) {
    const GENERAL_NAME* altName = sk_GENERAL_NAME_value(altNames.get(), i);
    if (altName->type != wanted) continue;
    anyOfKind = true;
    const std::string_view entry = stringView(wanted == GEN_IPADD ? altName->d.iPAddress : altName->d.dNSName);
    if (wanted == GEN_IPADD ? entry == ref.value : presentedNameMatches(entry, ref.value)) return true;
  }
  // The common name stands in for DNS names only when there are none, and
  // never names an address.
  if (anyOfKind || ref.kind == Reference::Address) return false;
  X509_NAME* subject = X509_get_subject_name(leaf);
  const int cnIndex = subject != nullptr ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
  if (cnIndex < 0) return false;
  std::string commonName;
  if (!utf8Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, cnIndex)), commonName)) return false;
  return presentedNameMatches(commonName, ref.value);
}

namespace {

// ---- the verifiers gRPC calls after the handshake

grpc::Status failed(std::string message) { return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, std::move(message)); }

// The name's verdict on a verified chain's leaf.
grpc::Status nameVerdict(X509* leaf, std::string_view target) {
  if (!target.empty() && !PeerNameMatches(leaf, target)) {
    return failed("Peer name " + std::string(target) + " is not in peer certificate");
  }
  return grpc::Status::OK;
}

// The server's chain checked against a store of roots, then its name. The
// stores have no flags, as gRPC's own store of default roots.
class chainTrust {
 public:
  // The roots of the index, decoded as chain building asks for them: the
  // chain is checked as the handshake would check it.
  explicit chainTrust(RootIndex index) : index_(std::move(index)), store_(X509_STORE_new()), atHandshakeLevel_(true) {
    X509_LOOKUP_METHOD* method = rootIndexLookupMethod();
    X509_LOOKUP* lookup = store_ && method ? X509_STORE_add_lookup(store_.get(), method) : nullptr;
    if (lookup == nullptr || X509_LOOKUP_set_method_data(lookup, &*index_) != 1) store_.reset();
  }
  // Every root of pem that gRPC's reader takes, for a chain the handshake
  // has verified against the roots gRPC found: the check adds that it ends
  // in one of these too, the security level left to the handshake.
  explicit chainTrust(std::string_view pem) : store_(X509_STORE_new()), atHandshakeLevel_(false) {
    std::unique_ptr<BIO, OpenSSLFree<BIO, BIO_free_all>> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!store_ || !bio) {
      // Without a store every check fails.
      store_.reset();
      return;
    }
    while (X509* root = PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr)) {
      // A root twice is no failure.
      X509_STORE_add_cert(store_.get(), root);
      X509_free(root);
    }
    ERR_clear_error();
  }
  bool ok() const { return store_ != nullptr; }
  std::string FirstPEM() const { return index_->FirstPEM(); }

  // The chain's verdict, then the name's.
  grpc::Status Check(std::string_view chainPEM, std::string_view target) {
    std::unique_ptr<STACK_OF(X509), OpenSSLFree<STACK_OF(X509), freeChain>> chain(sk_X509_new_null());
    std::unique_ptr<BIO, OpenSSLFree<BIO, BIO_free_all>> bio(
        BIO_new_mem_buf(chainPEM.data(), static_cast<int>(chainPEM.size())));
    if (!store_ || !chain || !bio) return failed("out of memory");
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
      if (sk_X509_push(chain.get(), cert) <= 0) {
        X509_free(cert);
        return failed("out of memory");
      }
    }
    ERR_clear_error();
    if (sk_X509_num(chain.get()) == 0) return failed("certificate verify failed: the server sent no certificate");

    std::unique_ptr<X509_STORE_CTX, OpenSSLFree<X509_STORE_CTX, X509_STORE_CTX_free>> ctx(X509_STORE_CTX_new());
    X509* leaf = sk_X509_value(chain.get(), 0);
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store_.get(), leaf, chain.get()) != 1) {
      ERR_clear_error();
      return failed("out of memory");
    }
    // What the TLS library sets before it verifies a server's chain: the
    // security level as the authentication level, the server purpose.
    if (atHandshakeLevel_) X509_VERIFY_PARAM_set_auth_level(X509_STORE_CTX_get0_param(ctx.get()), securityLevel());
    X509_STORE_CTX_set_default(ctx.get(), "ssl_server");
    if (X509_verify_cert(ctx.get()) != 1) {
      const int err = X509_STORE_CTX_get_error(ctx.get());
      ERR_clear_error();
      return failed(std::string("certificate verify failed: ") + X509_verify_cert_error_string(err));
    }
    return nameVerdict(leaf, target);
  }

 private:
  static void freeChain(STACK_OF(X509) * chain) { sk_X509_pop_free(chain, X509_free); }

  // The level gRPC's TLS contexts get: OpenSSL's default with the system
  // configuration applied, which gRPC's cipher list leaves alone.
  int securityLevel() {
    std::call_once(levelOnce_, [this] {
      std::unique_ptr<SSL_CTX, OpenSSLFree<SSL_CTX, SSL_CTX_free>> probe(SSL_CTX_new(TLS_method()));
      // Without a context, the strictest level: fail closed.
      level_ = probe ? SSL_CTX_get_security_level(probe.get()) : 5;
      ERR_clear_error();
    });
    return level_;
  }

  std::optional<RootIndex> index_;
  std::unique_ptr<X509_STORE, OpenSSLFree<X509_STORE, X509_STORE_free>> store_;
  bool atHandshakeLevel_;
  std::once_flag levelOnce_;
  int level_ = 0;
};

class chainVerifier : public grpc::experimental::ExternalCertificateVerifier {
 public:
  explicit chainVerifier(std::shared_ptr<chainTrust> trust) : trust_(std::move(trust)) {}

  bool Verify(grpc::experimental::TlsCustomVerificationCheckRequest* request, std::function<void(grpc::Status)>,
              grpc::Status* sync_status) override {
    const grpc::string_ref chain = request->peer_cert_full_chain();
    const grpc::string_ref target = request->target_name();
    *sync_status = trust_->Check(std::string_view(chain.data(), chain.size()),
                                 std::string_view(target.data(), target.size()));
    return true;
  }
  // Checks finish within Verify: nothing is ever pending.
  void Cancel(grpc::experimental::TlsCustomVerificationCheckRequest*) override {}

 private:
  std::shared_ptr<chainTrust> trust_;
};

// The name half alone, after gRPC has verified the chain against its roots.
class nameVerifier : public grpc::experimental::ExternalCertificateVerifier {
 public:
  bool Verify(grpc::experimental::TlsCustomVerificationCheckRequest* request, std::function<void(grpc::Status)>,
              grpc::Status* sync_status) override {
    const grpc::string_ref pem = request->peer_cert();
    const grpc::string_ref target = request->target_name();
    std::unique_ptr<BIO, OpenSSLFree<BIO, BIO_free_all>> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    CertPtr leaf(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    ERR_clear_error();
    *sync_status = leaf ? nameVerdict(leaf.get(), std::string_view(target.data(), target.size()))
                        : failed("certificate verify failed: the server sent no certificate");
    return true;
  }
  // Checks finish within Verify: nothing is ever pending.
  void Cancel(grpc::experimental::TlsCustomVerificationCheckRequest*) override {}
};

}  // namespace

const std::vector<std::string>& SystemRootBundles() {
  static const std::vector<std::string> bundles = {
      "/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/ca-bundle.pem",
      "/etc/pki/tls/cacert.pem", "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"};
  return bundles;
}

Result<std::optional<std::string>> DefaultRootsText(const EnvLookup& env, const std::vector<std::string>& bundles) {
  // gRPC reads the named file whatever the settings below say.
  if (const char* named = namedRootsFile(env)) {
    auto text = readNamedRoots(named);
    if (!text.ok()) return text.error();
    return std::optional<std::string>(std::move(*text));
  }
  // Settings that turn gRPC to a directory or its own roots.
  for (const char* setting : {"GRPC_NOT_USE_SYSTEM_SSL_ROOTS", "GRPC_SYSTEM_SSL_ROOTS_DIR"}) {
    if (env(setting) != nullptr) return std::optional<std::string>();
  }
  std::string text;
  for (const std::string& bundle : bundles) {
    switch (readRootsFile(bundle, text)) {
      case FileRead::Read:
        return std::optional<std::string>(std::move(text));
      case FileRead::Missing:
        continue;
      case FileRead::Odd:
        return std::optional<std::string>();
    }
  }
  return std::optional<std::string>();
}

bool HoldsCertificate(std::string_view pem) {
  // The memory reader counts in an int: a larger text is left to gRPC.
  if (pem.size() > static_cast<size_t>(INT_MAX)) return true;
  std::unique_ptr<BIO, OpenSSLFree<BIO, BIO_free_all>> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return true;
  X509* first = PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr);
  ERR_clear_error();
  X509_free(first);
  return first != nullptr;
}

std::optional<std::string> FirstCertificatePEM(std::string_view pem) {
  if (pem.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  std::unique_ptr<BIO, OpenSSLFree<BIO, BIO_free_all>> in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  std::unique_ptr<BIO, OpenSSLFree<BIO, BIO_free_all>> out(BIO_new(BIO_s_mem()));
  CertPtr first(in ? PEM_read_bio_X509_AUX(in.get(), nullptr, nullptr, nullptr) : nullptr);
  std::optional<std::string> written;
  if (first && out && PEM_write_bio_X509(out.get(), first.get()) == 1) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    if (size > 0) written.emplace(data, static_cast<size_t>(size));
  }
  ERR_clear_error();
  return written;
}

std::shared_ptr<grpc::ChannelCredentials> RootIndexCredentials(std::string_view roots) {
  std::optional<RootIndex> index = RootIndex::Parse(roots);
  if (!index) return nullptr;
  auto trust = std::make_shared<chainTrust>(std::move(*index));
  if (!trust->ok()) return nullptr;
  grpc::experimental::TlsChannelCredentialsOptions options;
  // The verifier below checks the chain and the name; the handshake itself
  // verifies nothing. It still needs a root certificate, or gRPC decodes its
  // whole default bundle for it: the first of the trusted ones, never used.
  options.set_verify_server_certs(false);
  options.set_certificate_verifier(grpc::experimental::ExternalCertificateVerifier::Create<chainVerifier>(trust));
  options.set_certificate_provider(
      std::make_shared<grpc::experimental::StaticDataCertificateProvider>(trust->FirstPEM()));
  options.watch_root_certs();
  // The verifier has checked the name of the host every call goes to: the
  // connection's target, as calls carry no authority of their own. gRPC's
  // check of each call's host would judge that name again by another rule.
  options.set_check_call_host(false);
  return grpc::experimental::TlsCredentials(options);
}

std::shared_ptr<grpc::ChannelCredentials> GRPCRootsCredentials(const std::optional<std::string>& roots) {
  grpc::experimental::TlsChannelCredentialsOptions options;
  // Without roots of its own, the handshake verifies the chain against
  // gRPC's default roots; the verifier replaces gRPC's check of the name.
  options.set_verify_server_certs(true);
  options.set_certificate_verifier(
      roots ? grpc::experimental::ExternalCertificateVerifier::Create<chainVerifier>(std::make_shared<chainTrust>(*roots))
            : grpc::experimental::ExternalCertificateVerifier::Create<nameVerifier>());
  if (roots) {
    // Given as the handshake's roots, the text read once is all gRPC sees:
    // it never reads the file again by its path, which by then may name a
    // folder (crashing its reader), a FIFO (holding it) or nothing.
    options.set_certificate_provider(std::make_shared<grpc::experimental::StaticDataCertificateProvider>(*roots));
    options.watch_root_certs();
  }
  // As for the root index: the name is the verifier's to decide.
  options.set_check_call_host(false);
  return grpc::experimental::TlsCredentials(options);
}

Result<std::shared_ptr<grpc::ChannelCredentials>> DefaultRootsCredentials(const EnvLookup& env,
                                                                          const std::vector<std::string>& bundles) {
  auto roots = DefaultRootsText(env, bundles);
  if (!roots.ok()) return roots.error();
  // Cipher suites of one's own could change the handshake's security level,
  // which the index's check of the chain would not follow.
  const bool ownCiphers = env("GRPC_SSL_CIPHER_SUITES") != nullptr;
  std::shared_ptr<grpc::ChannelCredentials> indexed = *roots && !ownCiphers ? RootIndexCredentials(**roots) : nullptr;
  if (indexed) return indexed;
  const char* named = namedRootsFile(env);
  if (named == nullptr) return GRPCRootsCredentials();
  if (!HoldsCertificate(**roots)) return noCertificate(named);
  return GRPCRootsCredentials(*roots);
}

Result<std::shared_ptr<grpc::ChannelCredentials>> UnverifiedTLSCredentials(const EnvLookup& env,
                                                                           const std::vector<std::string>& bundles) {
  auto roots = DefaultRootsText(env, bundles);
  if (!roots.ok()) return roots.error();
  std::optional<std::string> first = *roots ? FirstCertificatePEM(**roots) : std::nullopt;
  const char* named = namedRootsFile(env);
  if (named != nullptr && !first) return noCertificate(named);
  grpc::experimental::TlsChannelCredentialsOptions options;
  options.set_verify_server_certs(false);
  options.set_check_call_host(false);
  options.set_certificate_verifier(std::make_shared<grpc::experimental::NoOpCertificateVerifier>());
  if (first) {
    // No root is consulted, but the handshake needs one; without one of
    // ours gRPC reads (and decodes whole) its default roots by their path.
    options.set_certificate_provider(std::make_shared<grpc::experimental::StaticDataCertificateProvider>(*first));
    options.watch_root_certs();
  }
  return grpc::experimental::TlsCredentials(options);
}

namespace {

using CredentialsMaker = Result<std::shared_ptr<grpc::ChannelCredentials>> (*)(const EnvLookup&,
                                                                               const std::vector<std::string>&);

// Credentials made by make for this process's environment and the system's
// bundles; an error is a configuration error.
Result<std::shared_ptr<grpc::ChannelCredentials>> fromEnvironment(CredentialsMaker make) {
  auto made = make([](const char* name) { return std::getenv(name); }, SystemRootBundles());
  if (!made.ok()) return configerror::NewError(made.error());
  return made;
}

}  // namespace

Result<std::shared_ptr<grpc::ChannelCredentials>> VerifiedTLSCredentials() {
  static const Result<std::shared_ptr<grpc::ChannelCredentials>> credentials = fromEnvironment(DefaultRootsCredentials);
  return credentials;
}

Result<std::shared_ptr<grpc::ChannelCredentials>> NoVerifyTLSCredentials() {
  static const Result<std::shared_ptr<grpc::ChannelCredentials>> credentials =
      fromEnvironment(UnverifiedTLSCredentials);
  return credentials;
}

}  // namespace tarvix::conn

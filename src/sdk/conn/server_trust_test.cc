#include "sdk/conn/server_trust.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/fs/testing_tempdir.h"
#include "testing/fakecloud/client.h"
#include "testing/process/process.h"

namespace tarvix::conn {
namespace {

// ---- test certificates

template <class T, void (*F)(T*)>
struct Free {
  void operator()(T* p) const { F(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Free<X509, X509_free>>;
using Name = std::unique_ptr<X509_NAME, Free<X509_NAME, X509_NAME_free>>;

// A name of one common name, in the string type given.
Name CommonName(const std::string& cn, int type = MBSTRING_UTF8) {
  Name name(X509_NAME_new());
  X509_NAME_add_entry_by_txt(name.get(), "CN", type, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  return name;
}

struct Spec {
  std::string cn;
  // subjectAltName ("DNS:localhost,IP:127.0.0.1"); none when empty.
  std::string altNames;
  // A second subjectAltName extension, after the first.
  std::string moreAltNames;
  // The DER of a subjectAltName extension's value, written as it is.
  std::string altNamesDER;
  bool ca = false;
  std::string extKeyUsage = "serverAuth";
  long notBefore = -3600;  // seconds from now
  long notAfter = 24 * 3600;
  // The issuer name written into the certificate; the issuer's subject when
  // null.
  const X509_NAME* issuerName = nullptr;
};

struct Issued {
  Key key;
  Cert cert;
};

// A certificate for spec signed by issuer, or self-signed.
Issued Issue(const Spec& spec, const Issued* issuer = nullptr) {
  Issued out;
  out.key.reset(EVP_EC_gen("P-256"));
  out.cert.reset(X509_new());
  X509* c = out.cert.get();
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  serial[0] &= 0x7f;
  std::unique_ptr<BIGNUM, Free<BIGNUM, BN_free>> bn(BN_bin2bn(serial, sizeof serial, nullptr));
  BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(c));
  X509_set_version(c, 2);
  X509_gmtime_adj(X509_getm_notBefore(c), spec.notBefore);
  X509_gmtime_adj(X509_getm_notAfter(c), spec.notAfter);
  X509_set_pubkey(c, out.key.get());
  X509_set_subject_name(c, CommonName(spec.cn).get());
  X509* signer = issuer != nullptr ? issuer->cert.get() : c;
  X509_set_issuer_name(c, spec.issuerName != nullptr ? spec.issuerName : X509_get_subject_name(signer));
  std::vector<std::pair<int, std::string>> extensions;
  if (spec.ca) {
    extensions = {{NID_basic_constraints, "critical,CA:TRUE"}, {NID_key_usage, "critical,keyCertSign,cRLSign"}};
  } else {
    extensions = {{NID_basic_constraints, "critical,CA:FALSE"}, {NID_key_usage, "critical,digitalSignature"},
                  {NID_ext_key_usage, spec.extKeyUsage}};
    if (!spec.altNames.empty()) extensions.emplace_back(NID_subject_alt_name, spec.altNames);
    if (!spec.moreAltNames.empty()) extensions.emplace_back(NID_subject_alt_name, spec.moreAltNames);
  }
  for (const auto& [nid, value] : extensions) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, signer, c, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    X509_add_ext(c, ext, -1);
    X509_EXTENSION_free(ext);
  }
  if (!spec.altNamesDER.empty()) {
    std::unique_ptr<ASN1_OCTET_STRING, Free<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>> value(ASN1_OCTET_STRING_new());
    ASN1_OCTET_STRING_set(value.get(), reinterpret_cast<const unsigned char*>(spec.altNamesDER.data()),
                          static_cast<int>(spec.altNamesDER.size()));
    X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, NID_subject_alt_name, 0, value.get());
    X509_add_ext(c, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(c, issuer != nullptr ? issuer->key.get() : out.key.get(), EVP_sha256());
  return out;
}

// A "CERTIFICATE" block, or with trusted a "TRUSTED CERTIFICATE" block.
std::string PEM(X509* cert, bool trusted = false) {
  std::unique_ptr<BIO, Free<BIO, BIO_free_all>> bio(BIO_new(BIO_s_mem()));
  if (trusted) {
    PEM_write_bio_X509_AUX(bio.get(), cert);
  } else {
    PEM_write_bio_X509(bio.get(), cert);
  }
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

std::string KeyPEM(EVP_PKEY* key) {
  std::unique_ptr<BIO, Free<BIO, BIO_free_all>> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

const Issued& TestRoot() {
  static const Issued root = Issue({.cn = "tarvix trust test root", .ca = true});
  return root;
}

// ---- the index

TEST(RootIndex, TakesOnlyThePlainForm) {
  const std::string one = PEM(TestRoot().cert.get());
  const std::string two = PEM(Issue({.cn = "second", .ca = true}).cert.get());
  std::string crlf;
  for (char c : one) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto replaced = [&](std::string from, std::string to) {
    std::string text = one;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The body of one as a single base64 line, and its DER with a byte more.
  std::string body = one.substr(one.find('\n') + 1);
  body = body.substr(0, body.find("-----END"));
  std::string flat;
  for (char c : body) {
    if (c != '\n') flat += c;
  }
  std::string der(flat.size(), '\0');
  der.resize(static_cast<size_t>(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                                 reinterpret_cast<const unsigned char*>(flat.data()),
                                                 static_cast<int>(flat.size()))) -
             static_cast<size_t>(std::count(flat.end() - 2, flat.end(), '=')));
  auto pemOf = [](const std::string& bytes) {
    std::string b64(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    b64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                                   reinterpret_cast<const unsigned char*>(bytes.data()),
                                                   static_cast<int>(bytes.size()))));
    return "-----BEGIN CERTIFICATE-----\n" + b64 + "\n-----END CERTIFICATE-----\n";
  };

  struct Case {
    std::string name;
    std::string text;
    size_t certificates;  // 0: not the plain form
  };
  const std::vector<Case> cases = {
      {"one certificate", one, 1},
      {"two, with text around them", "# roots\n" + one + "between\n\n" + two + "the end\n", 2},
      {"the same twice", one + one, 2},
      {"CRLF line ends", crlf, 1},
      {"one long line", "-----BEGIN CERTIFICATE-----\n" + flat + "\n-----END CERTIFICATE-----\n", 1},
      {"no final line end", one.substr(0, one.size() - 1), 1},
      {"empty", "", 0},
      {"text only", "no certificates here\n", 0},
      {"no end line", one.substr(0, one.find("-----END")), 0},
      {"a trusted certificate block",
       replaced("BEGIN CERTIFICATE", "BEGIN TRUSTED CERTIFICATE") + "", 0},
      {"another kind of block first", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n" + one, 0},
      {"a marker inside text", "see -----BEGIN CERTIFICATE----- below\n" + one, 0},
      {"a space after the begin line", replaced("CERTIFICATE-----\n", "CERTIFICATE----- \n"), 0},
      {"a header line", replaced("CERTIFICATE-----\n", "CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n"), 0},
      {"an empty line inside", replaced("CERTIFICATE-----\n", "CERTIFICATE-----\n\n"), 0},
      {"a character outside base64", replaced("CERTIFICATE-----\nM", "CERTIFICATE-----\n*"), 0},
      {"padding before the end", "-----BEGIN CERTIFICATE-----\nAA==\n" + flat + "\n-----END CERTIFICATE-----\n", 0},
      {"a NUL byte", one + std::string(1, '\0') + two, 0},
      {"a byte after the certificate", pemOf(der + std::string(1, '\0')), 0},
      {"a certificate cut short", pemOf(der.substr(0, der.size() - 1)), 0},
      {"not a certificate", pemOf(std::string("\x30\x03\x02\x01\x01", 5)), 0},
  };
  ASSERT_EQ(pemOf(der), "-----BEGIN CERTIFICATE-----\n" + flat + "\n-----END CERTIFICATE-----\n");
  for (const Case& c : cases) {
    std::optional<RootIndex> index = RootIndex::Parse(c.text);
    EXPECT_EQ(index.has_value() ? index->size() : 0, c.certificates) << c.name;
  }
  EXPECT_EQ(RootIndex::Parse(one + two)->FirstPEM(), one);
}

TEST(RootIndex, FindsNamesAsOpenSSLComparesThem) {
  const Issued printable = Issue({.cn = "Trust Test Root"});
  X509_set_subject_name(printable.cert.get(), CommonName("Trust Test Root", V_ASN1_PRINTABLESTRING).get());
  const Issued other = Issue({.cn = "another root"});
  std::optional<RootIndex> index =
      RootIndex::Parse(PEM(printable.cert.get()) + PEM(other.cert.get()) + PEM(printable.cert.get()));
  ASSERT_TRUE(index);

  struct Case {
    std::string name;
    Name lookup;
    size_t found;
  };
  std::vector<Case> cases;
  cases.push_back({"the same encoding", CommonName("Trust Test Root", V_ASN1_PRINTABLESTRING), 2});
  cases.push_back({"case, spaces and string type aside", CommonName("  trust   TEST root ", MBSTRING_UTF8), 2});
  cases.push_back({"another name", CommonName("Trust Test Root 2"), 0});
  for (const Case& c : cases) {
    std::vector<X509*> found = index->Find(c.lookup.get());
    EXPECT_EQ(found.size(), c.found) << c.name;
    for (X509* cert : found) EXPECT_EQ(X509_cmp(cert, printable.cert.get()), 0) << c.name;
  }
}

// ---- where the roots come from

// A socket file at path, bound and left there; false when none was made.
bool MakeSocketFile(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::copy(path.begin(), path.end(), addr.sun_path);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return bound;
}

// The env lookup of a map of settings.
EnvLookup LookupIn(const std::map<std::string, std::string>& env) {
  return [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

TEST(DefaultRootsText, FollowsGRPCsChoiceOrLeavesItToGRPC) {
  fs::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string named = dir / "named.pem", first = dir / "first.pem", second = dir / "second.pem";
  std::ofstream(named) << "named";
  std::ofstream(second) << "second";
  ::mkdir((dir / "a-directory").c_str(), 0755);
  ASSERT_EQ(::mkfifo((dir / "a-fifo").c_str(), 0600), 0);
  ASSERT_TRUE(MakeSocketFile(dir / "a-socket"));
  ASSERT_EQ(::symlink(first.c_str(), (dir / "dangling.pem").c_str()), 0);
  // Sparse: over the limit without a byte written.
  const std::string huge = dir / "huge.pem";
  std::ofstream(huge) << "named";
  ASSERT_EQ(::truncate(huge.c_str(), off_t{3} << 30), 0);
  const std::string unreadable = dir / "unreadable.pem";
  std::ofstream(unreadable) << "named";
  ::chmod(unreadable.c_str(), 0);
  auto refused = [](const std::string& path, const std::string& why = "not a regular file") {
    return "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH: read " + path + ": " + why;
  };
  auto unopened = [](const std::string& path, const std::string& why) {
    return "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH: open " + path + ": " + why;
  };

  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::vector<std::string> bundles;
    std::optional<std::string> text;
    std::string error = "";  // the text is then not looked at
  };
  std::vector<Case> cases = {
      {"the named file", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", named}}, {second}, "named"},
      {"an empty name counts as none", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", ""}}, {second}, "second"},
      {"the first bundle that reads", {}, {first, second}, "second"},
      {"no bundle", {}, {first}, std::nullopt},
      // A named file that does not read turns to no other roots.
      {"a missing named file", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", first}}, {second}, std::nullopt,
       unopened(first, "No such file or directory")},
      {"a dangling link", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", dir / "dangling.pem"}}, {second}, std::nullopt,
       unopened(dir / "dangling.pem", "No such file or directory")},
      {"a missing named file whatever the settings",
       {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", first}, {"GRPC_SSL_CIPHER_SUITES", "HIGH"}},
       {second},
       std::nullopt,
       unopened(first, "No such file or directory")},
      {"a path through a file", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", named + "/roots.pem"}}, {second},
       std::nullopt, unopened(named + "/roots.pem", "Not a directory")},
      {"a named file that fails to read", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", "/proc/self/mem"}}, {second},
       std::nullopt, refused("/proc/self/mem", "Input/output error")},
      {"a huge named file", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", huge}}, {second}, std::nullopt,
       refused(huge, "exceeds the size limit of 32 MiB")},
      {"a named directory", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", dir / "a-directory"}}, {second}, std::nullopt,
       refused(dir / "a-directory")},
      {"a named FIFO", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", dir / "a-fifo"}}, {second}, std::nullopt,
       refused(dir / "a-fifo")},
      {"a named socket", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", dir / "a-socket"}}, {second}, std::nullopt,
       refused(dir / "a-socket")},
      {"a named directory whatever the settings",
       {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", dir / "a-directory"}, {"GRPC_NOT_USE_SYSTEM_SSL_ROOTS", "true"}},
       {second},
       std::nullopt,
       refused(dir / "a-directory")},
      {"a named device reads as nothing", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", "/dev/zero"}}, {second}, ""},
      {"a bundle that is a directory", {}, {dir / "a-directory", second}, std::nullopt},
      {"a bundle that is a FIFO", {}, {dir / "a-fifo", second}, std::nullopt},
      {"a bundle that is a socket", {}, {dir / "a-socket", second}, "second"},
      {"system roots turned off", {{"GRPC_NOT_USE_SYSTEM_SSL_ROOTS", "true"}}, {second}, std::nullopt},
      {"a roots directory", {{"GRPC_SYSTEM_SSL_ROOTS_DIR", dir.path()}}, {second}, std::nullopt},
      // Cipher suites change the handshake, not where its roots come from.
      {"cipher suites of one's own",
       {{"GRPC_SSL_CIPHER_SUITES", "ECDHE-ECDSA-AES128-GCM-SHA256"}, {"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", named}},
       {second},
       "named"},
      {"cipher suites of one's own, no file named",
       {{"GRPC_SSL_CIPHER_SUITES", "ECDHE-ECDSA-AES128-GCM-SHA256"}},
       {second},
       "second"},
      {"a named file whatever the settings",
       {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", named}, {"GRPC_NOT_USE_SYSTEM_SSL_ROOTS", "true"}},
       {second},
       "named"},
  };
  // Permission bits do not stop the superuser.
  if (::geteuid() != 0) {
    cases.push_back({"an unreadable named file", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", unreadable}}, {second},
                     std::nullopt, unopened(unreadable, "Permission denied")});
  }
  for (const Case& c : cases) {
    Result<std::optional<std::string>> got = DefaultRootsText(LookupIn(c.env), c.bundles);
    if (!c.error.empty()) {
      EXPECT_EQ(got.ok() ? "no error" : got.error().Message(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.text) << c.name;
  }
  EXPECT_EQ(SystemRootBundles().front(), "/etc/ssl/certs/ca-certificates.crt");
}

// A roots file the user names must hold a certificate that gRPC can read,
// in the plain form or another.
TEST(DefaultRootsCredentials, RefusesANamedFileOfNoCertificate) {
  fs::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string one = PEM(TestRoot().cert.get());
  std::string trusted = one;
  for (const std::string marker : {"BEGIN ", "END "}) {
    trusted.replace(trusted.find(marker), marker.size(), marker + "TRUSTED ");
  }
  std::string broken = one;
  broken.replace(broken.find("-----\n") + 6, 4, "AAAA");
  ::mkdir((dir / "a-directory").c_str(), 0755);
  ASSERT_EQ(::mkfifo((dir / "a-fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::string file;  // written below the directory, unless it is a path
    std::string text;
    std::map<std::string, std::string> more;  // more settings
    bool refused;
  };
  const std::vector<Case> cases = {
      {"a certificate", "plain.pem", one, {}, false},
      {"a certificate after text", "text.pem", "# roots\n" + one, {}, false},
      {"a trusted certificate, not the plain form", "trusted.pem", trusted, {}, false},
      {"an empty file", "empty.pem", "", {}, true},
      {"garbage", "garbage.pem", "garbage", {}, true},
      {"a broken certificate", "broken.pem", broken, {}, true},
      {"a key only", "key.pem", KeyPEM(TestRoot().key.get()), {}, true},
      {"/dev/null", "/dev/null", "", {}, true},
      {"an empty file whatever the settings", "empty.pem", "", {{"GRPC_SSL_CIPHER_SUITES", "HIGH"}}, true},
      {"a certificate with a setting", "plain.pem", one, {{"GRPC_SSL_CIPHER_SUITES", "HIGH"}}, false},
  };
  for (const Case& c : cases) {
    const std::string path = c.file[0] == '/' ? c.file : dir / c.file;
    if (c.file[0] != '/') std::ofstream(path) << c.text;
    std::map<std::string, std::string> env = c.more;
    env["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = path;
    auto got = DefaultRootsCredentials(LookupIn(env), {});
    if (c.refused) {
      EXPECT_EQ(got.ok() ? "no error" : got.error().Message(),
                "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH: the roots file " + path + " holds no certificate")
          << c.name;
    } else {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_NE(*got, nullptr) << c.name;
    }
  }
  for (const std::string path : {dir / "a-directory", dir / "a-fifo"}) {
    auto got = DefaultRootsCredentials(LookupIn({{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", path}}), {});
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_EQ(got.error().Message(), "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH: read " + path + ": not a regular file");
  }
}

// ---- the server's name

TEST(PeerNameMatches, OneTargetEach) {
  struct Case {
    std::string name;
    Spec cert;
    std::string target;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"name", {.cn = "x", .altNames = "DNS:api.example.com"}, "api.example.com:443", true},
      {"name without a port", {.cn = "x", .altNames = "DNS:api.example.com"}, "api.example.com", true},
      {"name in other case", {.cn = "x", .altNames = "DNS:API.Example.com"}, "api.example.COM:443", true},
      {"final dots", {.cn = "x", .altNames = "DNS:api.example.com."}, "api.example.com.:443", false},
      {"final dot of the target", {.cn = "x", .altNames = "DNS:api.example.com"}, "api.example.com.:443", true},
      {"another name", {.cn = "x", .altNames = "DNS:api.example.com"}, "www.example.com:443", false},
      {"wildcard", {.cn = "x", .altNames = "DNS:*.example.com"}, "api.example.com:443", true},
      {"wildcard, two labels down", {.cn = "x", .altNames = "DNS:*.example.com"}, "a.api.example.com:443", false},
      {"wildcard, the parent itself", {.cn = "x", .altNames = "DNS:*.example.com"}, "example.com:443", false},
      {"wildcard over a top-level domain", {.cn = "x", .altNames = "DNS:*.com"}, "example.com:443", false},
      {"partial wildcard", {.cn = "x", .altNames = "DNS:api*.example.com"}, "api1.example.com:443", false},
      {"address", {.cn = "x", .altNames = "IP:127.0.0.1"}, "127.0.0.1:443", true},
      {"another address", {.cn = "x", .altNames = "IP:127.0.0.1"}, "127.0.0.2:443", false},
      {"IPv6 address", {.cn = "x", .altNames = "IP:::1"}, "[::1]:443", true},
      {"IPv6 address with a zone", {.cn = "x", .altNames = "IP:fe80::1"}, "[fe80::1%eth0]:443", true},
      {"address written as a name", {.cn = "x", .altNames = "DNS:127.0.0.1"}, "127.0.0.1:443", false},
      {"address against a wildcard", {.cn = "x", .altNames = "DNS:*.0.0.1"}, "127.0.0.1:443", false},
      {"common name without altNames", {.cn = "api.example.com"}, "api.example.com:443", true},
      {"common name with altNames",
       {.cn = "api.example.com", .altNames = "DNS:other.example.com"},
       "api.example.com:443",
       false},
      {"common name with only a URI altName",
       {.cn = "api.example.com", .altNames = "URI:spiffe://example.com/x"},
       "api.example.com:443",
       true},
      {"common name of an address", {.cn = "127.0.0.1"}, "127.0.0.1:443", false},
      {"a bracket never closed", {.cn = "x", .altNames = "IP:::1"}, "[::1:443", false},
      {"brackets around a name", {.cn = "x", .altNames = "DNS:localhost"}, "[localhost]:443", false},
      {"no host", {.cn = "x", .altNames = "DNS:localhost"}, ":443", false},
  };
  for (const Case& c : cases) {
    Issued cert = Issue(c.cert, &TestRoot());
    EXPECT_EQ(PeerNameMatches(cert.cert.get(), c.target), c.matches) << c.name;
  }
}

// Each set of names against the targets it must name and those it must not.
TEST(PeerNameMatches, NamesOfEachKindNameOnlyTheirKind) {
  struct Case {
    std::string name;
    Spec cert;
    std::vector<std::string> named;
    std::vector<std::string> notNamed;
  };
  const std::vector<Case> cases = {
      {"only a DNS name that is an address",
       {.cn = "x", .altNames = "DNS:127.0.0.1"},
       {},
       {"127.0.0.1:443", "127.0.0.1", "127.0.0.1.:443"}},
      {"only a URI of the name", {.cn = "x", .altNames = "URI:localhost"}, {}, {"localhost:443", "localhost"}},
      {"only a URI with the name as host", {.cn = "x", .altNames = "URI:https://localhost/"}, {}, {"localhost:443"}},
      {"only an email of the name", {.cn = "x", .altNames = "email:localhost"}, {}, {"localhost:443", "localhost"}},
      {"only the name with a final dot",
       {.cn = "x", .altNames = "DNS:localhost."},
       {},
       {"localhost:443", "localhost.:443", "LOCALHOST."}},
      {"a DNS name",
       {.cn = "x", .altNames = "DNS:localhost"},
       {"localhost:443", "localhost", "localhost.:443", "LocalHost:1"},
       {"localhost..:443", "[localhost", ".localhost:443", "localhostx", "xlocalhost", "127.0.0.1:443", "[::1]:443",
        "[localhost]:443", "localhost%eth0", "local host", std::string("localhost\0.evil", 15), "", ":443"}},
      {"a wildcard",
       {.cn = "x", .altNames = "DNS:*.example.com"},
       {"api.example.com:443", "API.EXAMPLE.COM", "api.example.com.", "x-1.example.com", "a_b.example.com"},
       {"example.com", "a.api.example.com", ".example.com", "*.example.com", "a*.example.com", "api.example.com.evil",
        "api.example.org", "apiexample.com"}},
      {"a wildcard in capitals", {.cn = "x", .altNames = "DNS:*.EXAMPLE.Com"}, {"api.example.com"}, {}},
      {"a wildcard over one label",
       {.cn = "x", .altNames = "DNS:*.com,DNS:*.localhost"},
       {},
       {"example.com", "a.localhost"}},
      {"wildcards not a whole first label",
       {.cn = "x",
        .altNames = "DNS:api*.example.com,DNS:*api.example.com,DNS:api.*.example.com,"
                    "DNS:*.*.example.com,DNS:*,DNS:a*b.example.com"},
       {},
       {"api1.example.com", "xapi.example.com", "api.x.example.com", "a.b.example.com", "localhost", "ab.example.com",
        "axb.example.com"}},
      {"a wildcard never names an address", {.cn = "x", .altNames = "DNS:*.0.0.1"}, {}, {"127.0.0.1", "1.0.0.1"}},
      {"an IPv4 address",
       {.cn = "x", .altNames = "IP:127.0.0.1"},
       {"127.0.0.1:443", "127.0.0.1"},
       {"127.0.0.2:443", "127.1", "127.0.0.1.", "0127.0.0.1", "2130706433", "::ffff:127.0.0.1",
        "[::ffff:127.0.0.1]:443", "localhost", std::string("127.0.0.1\0", 10)}},
      {"an IPv6 address",
       {.cn = "x", .altNames = "IP:::1"},
       {"[::1]:443", "[0:0:0:0:0:0:0:1]:443", "[::0001]", "::1"},
       {"[::2]:443", "127.0.0.1", "localhost", "[::1"}},
      {"an IPv6 address with a zone",
       {.cn = "x", .altNames = "IP:fe80::1"},
       {"[fe80::1%eth0]:443", "[FE80::1]:443"},
       {"[fe80::2%eth0]:443"}},
      {"names of every kind",
       {.cn = "x", .altNames = "DNS:localhost,IP:127.0.0.1,IP:::1,URI:spiffe://example.com/x,email:a@example.com"},
       {"localhost:443", "127.0.0.1:443", "[::1]:443"},
       {"127.0.0.2:443", "example.com", "a@example.com"}},
      {"a common name without other names",
       {.cn = "api.example.com"},
       {"api.example.com:443", "API.example.com."},
       {"www.example.com", "example.com"}},
      {"a wildcard common name", {.cn = "*.example.com"}, {"api.example.com"}, {"example.com", "a.b.example.com"}},
      {"a common name with a final dot", {.cn = "api.example.com."}, {}, {"api.example.com", "api.example.com."}},
      {"a common name beside a DNS name",
       {.cn = "api.example.com", .altNames = "DNS:other.example.com"},
       {"other.example.com"},
       {"api.example.com"}},
      {"a common name beside names of other kinds",
       {.cn = "api.example.com", .altNames = "URI:spiffe://example.com/x,email:a@example.com,IP:10.0.0.1"},
       {"api.example.com:443", "10.0.0.1"},
       {"10.0.0.2", "www.example.com"}},
      {"a common name that is an address", {.cn = "127.0.0.1"}, {}, {"127.0.0.1", "127.0.0.1:443"}},
      {"a list of names that does not decode",
       {.cn = "localhost", .altNamesDER = std::string("\x30\x03\x82\x05x", 5)},
       {},
       {"localhost"}},
      {"two lists of names",
       {.cn = "localhost", .altNames = "DNS:other.example.com", .moreAltNames = "DNS:localhost"},
       {},
       {"localhost", "other.example.com"}},
  };
  for (const Case& c : cases) {
    Issued cert = Issue(c.cert, &TestRoot());
    for (const std::string& target : c.named)
      EXPECT_TRUE(PeerNameMatches(cert.cert.get(), target)) << c.name << ": " << target;
    for (const std::string& target : c.notNamed) {
      EXPECT_FALSE(PeerNameMatches(cert.cert.get(), target)) << c.name << ": " << target;
    }
  }
  EXPECT_FALSE(PeerNameMatches(nullptr, "localhost"));
}

// ---- the verdicts against gRPC's own

// One server per case, each with its certificate chain; a connected call
// ends UNIMPLEMENTED (the server has no services).
struct TrustCase {
  std::string name;
  std::string chain;  // PEM, leaf first
  std::string key;
  bool byName = false;  // dialled as localhost, else as 127.0.0.1
  bool connects = false;
  // gRPC's own credentials decide this name otherwise (taking it where ours
  // refuse it, or the reverse): they are not asked.
  bool grpcDecidesOtherwise = false;
};

std::vector<TrustCase> TrustCases(std::string& roots) {
  const Issued& root = TestRoot();
  const Issued unknownRoot = Issue({.cn = "tarvix trust test unknown root", .ca = true});
  const Issued intermediate = Issue({.cn = "tarvix trust test intermediate", .ca = true}, &root);
  const Issued lonelyIntermediate = Issue({.cn = "tarvix trust test lonely intermediate", .ca = true}, &unknownRoot);
  // A root whose name the server's certificate writes in another case and
  // string type.
  Issued renamedRoot = Issue({.cn = "Tarvix Trust Test Renamed Root", .ca = true});
  X509_set_subject_name(renamedRoot.cert.get(), CommonName("Tarvix Trust Test Renamed Root", V_ASN1_PRINTABLESTRING).get());
  X509_sign(renamedRoot.cert.get(), renamedRoot.key.get(), EVP_sha256());
  const Name renamed = CommonName("tarvix  trust test renamed root");
  const Issued pinned = Issue({.cn = "pinned", .altNames = "IP:127.0.0.1"});

  roots = PEM(root.cert.get()) + PEM(lonelyIntermediate.cert.get()) + PEM(renamedRoot.cert.get()) +
          PEM(pinned.cert.get());
  const std::string names = "DNS:localhost,IP:127.0.0.1";
  std::vector<TrustCase> cases;
  auto add = [&](std::string name, const Issued& leaf, std::string rest, bool byName, bool connects) {
    cases.push_back({std::move(name), PEM(leaf.cert.get()) + rest, KeyPEM(leaf.key.get()), byName, connects});
  };
  add("trusted, by address", Issue({.cn = "a", .altNames = names}, &root), "", false, true);
  add("trusted, by name", Issue({.cn = "a", .altNames = names}, &root), "", true, true);
  add("unknown CA", Issue({.cn = "a", .altNames = names}, &unknownRoot), "", false, false);
  add("another name", Issue({.cn = "a", .altNames = "DNS:elsewhere.invalid"}, &root), "", false, false);
  add("expired", Issue({.cn = "a", .altNames = names, .notBefore = -7200, .notAfter = -3600}, &root), "", false,
      false);
  add("not yet valid", Issue({.cn = "a", .altNames = names, .notBefore = 3600}, &root), "", false, false);
  add("intermediate sent", Issue({.cn = "a", .altNames = names}, &intermediate), PEM(intermediate.cert.get()), false,
      true);
  add("intermediate missing", Issue({.cn = "a", .altNames = names}, &intermediate), "", false, false);
  add("only an intermediate trusted", Issue({.cn = "a", .altNames = names}, &lonelyIntermediate),
      PEM(lonelyIntermediate.cert.get()), false, false);
  add("common name only", Issue({.cn = "localhost"}, &root), "", true, true);
  // The common name stands in for DNS names the certificate lacks; gRPC
  // counts its address among them.
  const Issued besideAddress = Issue({.cn = "localhost", .altNames = "IP:127.0.0.1"}, &root);
  cases.push_back({"common name beside an address, by name", PEM(besideAddress.cert.get()),
                   KeyPEM(besideAddress.key.get()), true, true, true});
  add("common name of the address", Issue({.cn = "127.0.0.1"}, &root), "", false, false);
  add("for clients only", Issue({.cn = "a", .altNames = names, .extKeyUsage = "clientAuth"}, &root), "", false,
      false);
  add("issuer named in another case",
      Issue({.cn = "a", .altNames = names, .issuerName = renamed.get()}, &renamedRoot), "", false, true);
  cases.push_back({"the certificate itself trusted", PEM(pinned.cert.get()), KeyPEM(pinned.key.get()), false, true});
  // Names of another kind, or in another form, than the one dialled.
  for (const auto& [name, altNames, byName] : std::vector<std::tuple<std::string, std::string, bool>>{
           {"only a DNS name that is the address", "DNS:127.0.0.1", false},
           {"only a URI of the name", "URI:localhost", true},
           {"only an email of the name", "email:localhost", true},
           {"only the name with a final dot", "DNS:localhost.", true},
       }) {
    const Issued leaf = Issue({.cn = "a", .altNames = altNames}, &root);
    cases.push_back({name, PEM(leaf.cert.get()), KeyPEM(leaf.key.get()), byName, false, true});
  }
  return cases;
}

struct Servers {
  // Each answers every call UNIMPLEMENTED.
  std::vector<std::unique_ptr<grpc::CallbackGenericService>> unimplemented;
  std::vector<std::unique_ptr<grpc::Server>> servers;
  std::vector<int> ports;
};

void StartServers(const std::vector<TrustCase>& cases, Servers& out) {
  for (const TrustCase& c : cases) {
    grpc::SslServerCredentialsOptions ssl;
    ssl.pem_key_cert_pairs.push_back({c.key, c.chain});
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(ssl), &port);
    out.unimplemented.push_back(std::make_unique<grpc::CallbackGenericService>());
    builder.RegisterCallbackGenericService(out.unimplemented.back().get());
    out.servers.push_back(builder.BuildAndStart());
    out.ports.push_back(port);
  }
}

// The child half of the test below, started with the roots file as gRPC's
// default roots: every case through gRPC's credentials and through ours,
// over the root index, over gRPC's own roots, and over those and the file's
// text.
TEST(ServerTrustChild, VerdictsAsGRPCs) {
  const char* casesFile = std::getenv("TARVIX_TRUST_TEST_CASES");
  if (casesFile == nullptr) GTEST_SKIP() << "runs as a child of ServerTrust.VerdictsAsGRPCs";
  std::ifstream in(casesFile);
  std::string roots;
  std::getline(in, roots);  // the roots file's path
  std::ifstream rootsFile(roots);
  std::stringstream text;
  text << rootsFile.rdbuf();
  auto ours = RootIndexCredentials(text.str());
  ASSERT_NE(ours, nullptr);
  size_t count = 0, read = 0;
  in >> count;
  in.ignore();
  auto oursOverGRPCsRoots = GRPCRootsCredentials();
  auto oursOverGRPCsRootsAndTheText = GRPCRootsCredentials(text.str());
  const std::vector<std::string> oursAll = {"ours", "ours over gRPC's roots", "ours over gRPC's roots and the text"};
  std::string name, target;
  int connects = 0, grpcDecidesOtherwise = 0;
  for (; read < count && std::getline(in, name, '\t') && std::getline(in, target, '\t') && (in >> connects) &&
         in.ignore() && (in >> grpcDecidesOtherwise) && in.ignore();
       ++read) {
    std::map<std::string, grpc::Status> results;
    for (const auto& [which, credentials] :
         {std::pair{"gRPC's", grpc::SslCredentials({})}, std::pair{"ours", ours},
          std::pair{"ours over gRPC's roots", oursOverGRPCsRoots},
          std::pair{"ours over gRPC's roots and the text", oursOverGRPCsRootsAndTheText}}) {
      if (grpcDecidesOtherwise && which == std::string("gRPC's")) continue;
      auto channel = grpc::CreateChannel(target, credentials);
      results[which] = fakecloud::CallUnary(channel, "/tarvix.test.Nothing/Call", std::string(),
                                            {.timeout = std::chrono::milliseconds(10000)})
                           .status;
    }
    for (const auto& [which, status] : results) {
      const auto expected = connects ? grpc::StatusCode::UNIMPLEMENTED : grpc::StatusCode::UNAVAILABLE;
      EXPECT_EQ(status.error_code(), expected) << name << ", " << which << ": " << status.error_message();
    }
    const std::string host = target.substr(0, target.rfind(':'));
    const std::string misnamed = "Peer name " + host + " is not";
    for (const std::string& which : oursAll) {
      const std::string& mine = results[which].error_message();
      if (grpcDecidesOtherwise) {
        if (!connects) EXPECT_NE(mine.find(misnamed), std::string::npos) << name << ", " << which << ": " << mine;
        continue;
      }
      const std::string& theirs = results["gRPC's"].error_message();
      for (const std::string& phrase : {std::string("certificate verify failed"), misnamed}) {
        EXPECT_EQ(theirs.find(phrase) != std::string::npos, mine.find(phrase) != std::string::npos)
            << name << ", " << which << ": " << theirs << " | " << mine;
      }
    }
  }
  EXPECT_EQ(read, count);
}

TEST(ServerTrust, VerdictsAsGRPCs) {
  std::string roots;
  const std::vector<TrustCase> cases = TrustCases(roots);
  Servers servers;
  StartServers(cases, servers);
  fs::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string rootsFile = dir / "roots.pem", casesFile = dir / "cases";
  std::ofstream(rootsFile) << roots;
  {
    std::ofstream out(casesFile);
    out << rootsFile << "\n" << cases.size() << "\n";
    for (size_t i = 0; i < cases.size(); ++i) {
      ASSERT_NE(servers.ports[i], 0) << cases[i].name;
      out << cases[i].name << "\t" << (cases[i].byName ? "localhost:" : "127.0.0.1:") << servers.ports[i] << "\t"
          << (cases[i].connects ? 1 : 0) << "\t" << (cases[i].grpcDecidesOtherwise ? 1 : 0) << "\n";
    }
  }

  std::vector<std::string> env = testing::EnvironmentWithout({"GRPC_", "TARVIX_TRUST_TEST_CASES="});
  env.push_back("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=" + rootsFile);
  env.push_back("TARVIX_TRUST_TEST_CASES=" + casesFile);
  EXPECT_EQ(testing::RunTestsInChild("ServerTrustChild.VerdictsAsGRPCs", env), 0) << "the child's failures are above";
  for (auto& server : servers.servers) server->Shutdown();
}

// The child half of the test below, started with GRPC_DEFAULT_SSL_ROOTS_FILE_PATH
// naming a file of the test root and GRPC_SYSTEM_SSL_ROOTS_DIR a folder of
// the server's CA: credentials made while the file is there trust the
// server no more once it is gone, when gRPC, reading the file for the first
// handshake, turns to that folder.
TEST(ServerTrustChild, NamedRootsWithoutTheirFile) {
  const char* target = std::getenv("TARVIX_TRUST_TEST_TARGET");
  if (target == nullptr) GTEST_SKIP() << "runs as a child of ServerTrust.NamedRootsStayTheOnlyRoots";
  auto credentials = DefaultRootsCredentials([](const char* name) { return std::getenv(name); }, {});
  ASSERT_TRUE(credentials.ok()) << credentials.error().Message();
  ASSERT_EQ(::unlink(std::getenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH")), 0);
  const grpc::Status status = fakecloud::CallUnary(grpc::CreateChannel(target, *credentials),
                                                   "/tarvix.test.Nothing/Call", std::string(),
                                                   {.timeout = std::chrono::milliseconds(10000)})
                                  .status;
  EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE) << status.error_message();
  EXPECT_NE(status.error_message().find("certificate verify failed"), std::string::npos) << status.error_message();
}

// On the paths where gRPC reads the named roots file again, nothing it then
// turns to is trusted.
TEST(ServerTrust, NamedRootsStayTheOnlyRoots) {
  const Issued otherRoot = Issue({.cn = "tarvix trust test other root", .ca = true});
  const Issued leaf = Issue({.cn = "a", .altNames = "IP:127.0.0.1"}, &otherRoot);
  Servers servers;
  StartServers({{"under the other root", PEM(leaf.cert.get()), KeyPEM(leaf.key.get())}}, servers);
  ASSERT_NE(servers.ports[0], 0);
  fs::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_EQ(::mkdir((dir / "system").c_str(), 0755), 0);
  std::ofstream(dir / "system/other.pem") << PEM(otherRoot.cert.get());
  const std::string root = PEM(TestRoot().cert.get());

  struct Case {
    std::string name;
    std::string roots;
    std::vector<std::string> more;  // more settings
  };
  const std::vector<Case> cases = {
      {"not the plain form", "# ----- test roots -----\n" + root, {}},
      {"cipher suites of one's own", root, {"GRPC_SSL_CIPHER_SUITES=HIGH"}},
  };
  for (const Case& c : cases) {
    const std::string rootsFile = dir / "roots.pem";
    std::ofstream(rootsFile) << c.roots;
    std::vector<std::string> env = testing::EnvironmentWithout({"GRPC_", "TARVIX_TRUST_TEST_TARGET="});
    env.push_back("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=" + rootsFile);
    env.push_back("GRPC_SYSTEM_SSL_ROOTS_DIR=" + (dir / "system"));
    env.push_back("TARVIX_TRUST_TEST_TARGET=127.0.0.1:" + std::to_string(servers.ports[0]));
    env.insert(env.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(testing::RunTestsInChild("ServerTrustChild.NamedRootsWithoutTheirFile", env), 0)
        << c.name << ": the child's failures are above";
  }
  for (auto& server : servers.servers) server->Shutdown();
}

// The child half of the test below, started with GRPC_DEFAULT_SSL_ROOTS_FILE_PATH
// naming a file of the test root: credentials made while the file is there
// still trust the server once a folder, or nothing, stands in its place.
// gRPC has the text read then and never reads the file by its path: a
// folder there aborted the process in gRPC's reader, a FIFO held it.
TEST(ServerTrustChild, NamedRootsAreReadOnce) {
  const char* target = std::getenv("TARVIX_TRUST_TEST_TARGET");
  const char* replacement = std::getenv("TARVIX_TRUST_TEST_REPLACEMENT");
  const char* verified = std::getenv("TARVIX_TRUST_TEST_VERIFIED");
  if (target == nullptr || replacement == nullptr || verified == nullptr) {
    GTEST_SKIP() << "runs as a child of ServerTrust.NamedRootsAreReadOnce";
  }
  const EnvLookup env = [](const char* name) { return std::getenv(name); };
  auto credentials = std::string(verified) == "1" ? DefaultRootsCredentials(env, {}) : UnverifiedTLSCredentials(env, {});
  ASSERT_TRUE(credentials.ok()) << credentials.error().Message();
  const std::string path = std::getenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH");
  ASSERT_EQ(::unlink(path.c_str()), 0);
  if (std::string(replacement) == "a folder") ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  const grpc::Status status = fakecloud::CallUnary(grpc::CreateChannel(target, *credentials),
                                                   "/tarvix.test.Nothing/Call", std::string(),
                                                   {.timeout = std::chrono::milliseconds(10000)})
                                  .status;
  EXPECT_EQ(status.error_code(), grpc::StatusCode::UNIMPLEMENTED) << status.error_message();
}

// On every path where gRPC, not the root index, takes the roots: verified
// with roots not in the plain form or with cipher suites of one's own, and
// unverified.
TEST(ServerTrust, NamedRootsAreReadOnce) {
  const Issued leaf = Issue({.cn = "a", .altNames = "IP:127.0.0.1"}, &TestRoot());
  Servers servers;
  StartServers({{"under the test root", PEM(leaf.cert.get()), KeyPEM(leaf.key.get())}}, servers);
  ASSERT_NE(servers.ports[0], 0);
  fs::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string root = PEM(TestRoot().cert.get());

  struct Case {
    std::string name;
    std::string roots;
    bool verified;
    std::vector<std::string> more;  // more settings
  };
  const std::vector<Case> cases = {
      {"a TRUSTED CERTIFICATE block", PEM(TestRoot().cert.get(), true), true, {}},
      {"a line that is not the plain form", "# ----- test roots -----\n" + root, true, {}},
      {"cipher suites of one's own", root, true, {"GRPC_SSL_CIPHER_SUITES=HIGH"}},
      {"no verification", root, false, {}},
  };
  for (const Case& c : cases) {
    for (const std::string replacement : {"a folder", "nothing"}) {
      const std::string rootsFile = dir / "roots.pem";
      testing::RemoveAll(rootsFile);
      std::ofstream(rootsFile) << c.roots;
      std::vector<std::string> env = testing::EnvironmentWithout({"GRPC_", "TARVIX_TRUST_TEST_"});
      env.push_back("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=" + rootsFile);
      env.push_back("TARVIX_TRUST_TEST_TARGET=127.0.0.1:" + std::to_string(servers.ports[0]));
      env.push_back("TARVIX_TRUST_TEST_REPLACEMENT=" + replacement);
      env.push_back(std::string("TARVIX_TRUST_TEST_VERIFIED=") + (c.verified ? "1" : "0"));
      env.insert(env.end(), c.more.begin(), c.more.end());
      EXPECT_EQ(testing::RunTestsInChild("ServerTrustChild.NamedRootsAreReadOnce", env), 0)
          << c.name << ", replaced by " << replacement << ": the child's failures are above";
    }
  }
  for (auto& server : servers.servers) server->Shutdown();
}

}  // namespace
}  // namespace tarvix::conn

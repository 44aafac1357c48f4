/*
 * Turns key text from three kinds of source into a ServiceAccount that can sign. Paths go through
 * sanitizePath before a file is read, and each reader ends in ParsePrivateKey, which accepts RSA
 * keys alone. The credentials file reader also decodes JSON into SubjectCredentials and validates
 * it before it touches the key. CachedServiceAccount wraps any such reader and shares its state
 * between threads under mu_, while the other readers do their work again on each call.
 */
#include "sdk/auth/exchange/service_account.h"

#include <errno.h>
#include <limits.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/jsontext/dump.h"
#include "base/jsontext/parse.h"
#include "base/text/strings.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::auth {
namespace {

// The text of the last OpenSSL error, cleared from its queue.
std::string opensslError(const char* fallback) {
  // ERR_get_error takes the oldest entry of this thread's queue. The clear drops the rest, so that
  // a later failure does not report them.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

Result<std::string> readHostFile(const std::string& path) {
  auto clean = sanitizePath(path);
  if (!clean.ok()) return clean.error();
  return fs::ReadFile(*clean, io::kSmallFileSizeLimit);
}

// The member of an object whose name matches key, exactly if possible, else
// without regard to letter case.
const nlohmann::json* member(const nlohmann::json& object, const std::string& key) {
  // The pointer returned leads into object, which must outlive it. A non-object gives null, the
  // same as an absent key.
  if (!object.is_object()) return nullptr;
  if (auto it = object.find(key); it != object.end()) return &*it;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (text::ToLower(it.key()) == text::ToLower(key)) return &*it;
  }
  return nullptr;
}

// An absent or null member leaves out as it was and is no error, so the field stays empty and
// validate decides. A number or other type fails here.
Error textMember(const nlohmann::json& object, const std::string& key, std::string& out) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr || value->is_null()) return Error();
  if (!value->is_string()) return errors::New("json: cannot unmarshal " + std::string(value->type_name()) +
                                              " into field " + key + " of type string");
  out = value->get<std::string>();
  return Error();
}

}  // namespace

Result<PrivateKeyHandle> ParsePrivateKey(const std::string& pem) {
  // The key never goes out; whatever text gRPC writes is cleared of it all the same.
  secrets::HeldSecrets().Add(pem);
  // The BIO reads straight from pem's memory without a copy, so pem must stay alive and unchanged
  // while bio is in use.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  if (!bio || PEM_read_bio(bio.get(), &name, &header, &data, &len) != 1) {
    ERR_clear_error();
    return errors::New("invalid key: Key must be a PEM encoded PKCS1 or PKCS8 key");
  }
  // PEM_read_bio allocates all three buffers for the caller. Label and header are not consulted,
  // so only the DER bytes are kept.
  OPENSSL_free(name);
  OPENSSL_free(header);
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> der(data, [](unsigned char* p) { OPENSSL_free(p); });

  // The d2i functions may advance the pointer they are given. They therefore get p, while der
  // keeps the start of the buffer for freeing and for the second attempt.
  const unsigned char* p = der.get();
  if (EVP_PKEY* rsa = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, len)) {
    return PrivateKeyHandle(rsa, EVP_PKEY_free);
  }
  // Emptying the queue here makes an error text from the PKCS #8 attempt below speak of that
  // attempt and not of this one.
  ERR_clear_error();
  p = der.get();
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, len), PKCS8_PRIV_KEY_INFO_free);
  if (!info) return errors::New(opensslError("x509: failed to parse private key"));
  EVP_PKEY* key = EVP_PKCS82PKEY(info.get());
  if (key == nullptr) return errors::New(opensslError("x509: failed to parse private key"));
  // The handle takes ownership before the type check, so a key of another type, such as an EC key,
  // is freed on the error return.
  PrivateKeyHandle handle(key, EVP_PKEY_free);
  if (EVP_PKEY_base_id(key) != EVP_PKEY_RSA) return errors::New("key is not a valid RSA private key");
  return handle;
}

// With the home directory /home/u, "~/key.pem" becomes /home/u/key.pem. A form such as
// "~bob/key.pem" is not expanded and is looked up as an ordinary relative path.
Result<std::string> sanitizePath(const std::string& path) {
  if (path == "~") return errors::New("invalid path '~'");
  std::string p = path;
  if (text::HasPrefix(p, "~/")) {
    auto home = fs::HomeDir();
    if (!home.ok()) return home.error();
    p = fs::Join(*home, p.substr(2));
  }
  char resolved[PATH_MAX];
  // The error names the path after expansion, not the text the caller passed.
  if (::realpath(p.c_str(), resolved) == nullptr) return io::PathError("lstat", p, errno);
  return std::string(resolved);
}

Result<ServiceAccount> PrivateKeyParser::ServiceAccount(const Context&) {
  auto key = ParsePrivateKey(privateKey_);
  if (!key.ok()) return key.error();
  // The auth:: prefix is needed because inside this class the plain name ServiceAccount means the
  // method.
  return auth::ServiceAccount{*key, publicKeyID_, serviceAccountID_};
}

Result<ServiceAccount> PrivateKeyFileParser::ServiceAccount(const Context&) {
  auto pem = readHostFile(privateKeyPath_);
  if (!pem.ok()) return pem.error();
  auto key = ParsePrivateKey(*pem);
  if (!key.ok()) return key.error();
  return auth::ServiceAccount{*key, publicKeyID_, serviceAccountID_};
}

// Comparison is exact, so "jwt" is refused. An empty type passes but an empty algorithm does not.
// Two empty IDs count as equal.
Error SubjectCredentials::validate() const {
  if (!Type.empty() && Type != "JWT") {
    return errors::New("invalid service account credentials type: '" + Type +
                       "', the only supported value is 'JWT'");
  }
  if (Alg != "RS256") return errors::New("invalid service account algorithm: " + Alg + ". Only RS256 is supported");
  if (Issuer != Subject) {
    return errors::New("invalid service account subject must be the same as issuer: " + Issuer + " != " + Subject);
  }
  return Error();
}

// Empty fields are left out instead of written as "". If no field is written, subject stays null,
// which SubjectCredentials() reads like a missing member.
Result<std::string> MarshalServiceAccountCredentials(const SubjectCredentials& creds, bool suppressType) {
  nlohmann::ordered_json subject;
  if (!suppressType && !creds.Type.empty()) subject["type"] = creds.Type;
  if (!creds.Alg.empty()) subject["alg"] = creds.Alg;
  if (!creds.PrivateKey.empty()) subject["private-key"] = creds.PrivateKey;
  if (!creds.KeyID.empty()) subject["kid"] = creds.KeyID;
  if (!creds.Issuer.empty()) subject["iss"] = creds.Issuer;
  if (!creds.Subject.empty()) subject["sub"] = creds.Subject;
  nlohmann::ordered_json doc;
  doc["subject-credentials"] = subject;
  return jsontext::Dump(doc);
}

Result<SubjectCredentials> ServiceAccountCredentialsFileParser::SubjectCredentials() const {
  auto clean = sanitizePath(credentialsPath_);
  if (!clean.ok()) return clean.error();
  auto data = fs::ReadFile(*clean, io::kSmallFileSizeLimit);
  if (!data.ok()) return errors::Wrap(data.error(), "can't read service account credentials file");
  auth::SubjectCredentials creds;
  // Gathering the decoding steps in one lambda lets a single Wrap below put the same prefix on
  // each of their errors.
  Error decodeErr = [&]() -> Error {
    auto parsed = jsontext::Parse(*data);
    if (!parsed.ok()) return parsed.error();
    // The reader keeps the last of a key given twice: "alg" given as HS256
    // and then RS256 would pass the check, and another reader of the file
    // take the first.
    TARVIX_RETURN_IF_ERROR(jsontext::CheckUniqueKeys(*data));
    const nlohmann::json& doc = *parsed;
    if (!doc.is_object()) return errors::New("json: cannot unmarshal " + std::string(doc.type_name()) + " into document");
    const nlohmann::json* subject = member(doc, "subject-credentials");
    // No credentials object is not an error yet: creds stays empty, and validate then refuses its
    // empty algorithm.
    if (subject == nullptr || subject->is_null()) return Error();
    if (!subject->is_object()) return errors::New("json: cannot unmarshal " + std::string(subject->type_name()) +
                                                  " into field subject-credentials");
    const std::pair<const char*, std::string*> fields[] = {
        {"type", &creds.Type},   {"alg", &creds.Alg},    {"private-key", &creds.PrivateKey},
        {"kid", &creds.KeyID},   {"iss", &creds.Issuer}, {"sub", &creds.Subject},
    };
    // Fields are read in table order, so when two have the wrong type, the error names the earlier
    // one.
    for (const auto& [key, out] : fields) TARVIX_RETURN_IF_ERROR(textMember(*subject, key, *out));
    return Error();
  }();
  if (decodeErr) return errors::Wrap(decodeErr, "parse service account creds");
  // Validation errors go out without the "parse service account creds" prefix, which marks
  // decoding failures only.
  TARVIX_RETURN_IF_ERROR(creds.validate());
  return creds;
}

Result<ServiceAccount> ServiceAccountCredentialsFileParser::ServiceAccount(const Context&) {
  auto creds = SubjectCredentials();
  if (!creds.ok()) return creds.error();
  auto key = ParsePrivateKey(creds->PrivateKey);
  if (!key.ok()) return errors::Wrap(key.error(), "invalid service account private key field");
  // validate has already made sure that Issuer equals Subject, so either could serve as the
  // account ID.
  return auth::ServiceAccount{*key, creds->KeyID, creds->Subject};
}

// One read in progress. The reading thread and its waiters each hold a shared_ptr, so the result
// outlives the reset of flight_. Both fields are guarded by the cache's mu_.
struct CachedServiceAccount::Flight {
  bool done = false;
  std::optional<Result<auth::ServiceAccount>> result;
};

Result<ServiceAccount> CachedServiceAccount::ServiceAccount(const Context& ctx) {
  std::shared_ptr<Flight> flight;
  {
    std::unique_lock lock(mu_);
    if (cache_) return *cache_;
    if (flight_) {
      flight = flight_;
      // The wait is on the local flight because flight_ may be empty, or belong to a later read,
      // by the time this thread wakes. A waiter receives the outcome of the read it joined, even
      // if that is an error.
      cv_.wait(lock, [&] { return flight->done; });
      return *flight->result;
    }
    flight = std::make_shared<Flight>();
    flight_ = flight;
  }
  // The read runs without mu_, so other callers can take the lock, find the flight and wait on it.
  // Only the thread that created the flight gets here.
  auto result = reader_->ServiceAccount(ctx);
  {
    std::lock_guard lock(mu_);
    // Cache, result and flight_ change under one lock, so a new caller sees either the running
    // flight or its final state. After a failure both cache_ and flight_ are empty, and the next
    // caller starts a new read.
    if (result.ok()) cache_ = *result;
    flight->result = result;
    flight->done = true;
    flight_.reset();
  }
  cv_.notify_all();
  return result;
}

// No lock is needed: reader_ is set in the constructor and not reassigned by any method.
LogGroup CachedServiceAccount::LogValue() const {
  LogGroup group = {{"type", "CachedServiceAccount"}};
  AppendObject(group, "reader", reader_.get());
  return group;
}

}  // namespace tarvix::auth

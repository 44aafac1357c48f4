/*
 * Answers KMS crypto calls inside the test process with OpenSSL. Serve registers one handler per
 * method path on the fake cloud, and the handlers share one Keys object, which checks the key
 * resource in the cloud and then makes or finds its material. Each handler reads the request by
 * reflection, asks Keys for the material, runs the cipher or key operation and fills the response
 * only once that has worked. Symmetric calls go through Seal and Open, asymmetric ones straight to
 * EVP_PKEY. Material lives in memory only, so a ciphertext opens only through the Keys object that
 * sealed it.
 */
#include "cli/api/tarvix/kms_crypto_fake.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "testing/fakecloud/store.h"

namespace tarvix::kmsfake {
namespace {

namespace pb = google::protobuf;

// Does nothing for a null key, so a shared_ptr built from a failed generation can be destroyed
// like any other.
struct PKeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using PKey = std::shared_ptr<EVP_PKEY>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

// Enum numbers as EnumValue reads them. This pair serves both a symmetric key's algorithm and a
// data key spec. The next line reuses the same numbers for asymmetric keys, so 1 is AES-128 or
// P-256 depending on the resource type, which must be checked first.
constexpr int kAES128 = 1, kAES256 = 3;
constexpr int kP256 = 1, kP384 = 2, kRSA4096 = 3;
// Sizes in bytes. A sealed text is 28 bytes longer than its plaintext.
constexpr size_t kIV = 12, kTag = 16;

grpc::Status Fail(grpc::StatusCode code, const std::string& text) { return grpc::Status(code, text); }

// Works for string and bytes fields alike, without the generated KMS classes. The field must exist
// in the message under exactly this name, so a renamed proto field has to be renamed here too.
std::string Bytes(const pb::Message& m, const char* field) {
  return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName(field));
}
void SetBytes(pb::Message& m, const char* field, const std::string& v) {
  m.GetReflection()->SetString(&m, m.GetDescriptor()->FindFieldByName(field), v);
}
// Returns the number and not the name, ready to compare with the constants above.
int EnumValue(const pb::Message& m, const char* field) {
  return m.GetReflection()->GetEnumValue(m, m.GetDescriptor()->FindFieldByName(field));
}

// Source of the IVs, the symmetric keys and the data keys. The result is raw bytes and may hold
// zeros, so it must be handled by size and not as a C string.
std::string Random(size_t n) {
  std::string out(n, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n));
  return out;
}

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// AES-GCM: IV || ciphertext || tag.
bool Seal(const std::string& key, const std::string& aad, const std::string& plain, std::string& out) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  // The key's length alone picks the cipher: 16 bytes means AES-128, any other length is taken as
  // AES-256. Keys::Symmetric makes only 16- and 32-byte keys.
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_gcm() : EVP_aes_256_gcm();
  // Drawn anew for each call, because GCM loses its protection when an IV repeats under one key.
  // It also makes two encryptions of the same text differ.
  const std::string iv = Random(kIV);
  std::string body(plain.size(), '\0');
  std::string tag(kTag, '\0');
  int n = 0;
  if (EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, U(key), U(iv)) != 1) return false;
  // A null output buffer tells OpenSSL that these bytes are additional data, which must go in
  // before the text. An empty context is skipped, so it seals the same way as no context.
  if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &n, U(aad), static_cast<int>(aad.size())) != 1) return false;
  auto* b = reinterpret_cast<unsigned char*>(body.data());
  if (!plain.empty() && EVP_EncryptUpdate(ctx.get(), b, &n, U(plain), static_cast<int>(plain.size())) != 1) return false;
  // GCM adds no padding, so this writes no bytes and n is not used. It completes the tag, which
  // can be read only afterwards.
  if (EVP_EncryptFinal_ex(ctx.get(), b + plain.size(), &n) != 1) return false;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag.data()) != 1) return false;
  // For the 13 bytes of "the plaintext" this gives 12 + 13 + 16 = 41 bytes.
  out = iv + body + tag;
  return true;
}

// Undoes Seal. It returns false for a wrong key, another context or a changed byte without saying
// which, and leaves out untouched.
bool Open(const std::string& key, const std::string& aad, const std::string& sealed, std::string& out) {
  // Exactly 28 bytes is a sealed empty text and passes. With fewer, the unsigned subtractions
  // below would wrap around.
  if (sealed.size() < kIV + kTag) return false;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_gcm() : EVP_aes_256_gcm();
  const std::string iv = sealed.substr(0, kIV);
  const std::string body = sealed.substr(kIV, sealed.size() - kIV - kTag);
  std::string tag = sealed.substr(sealed.size() - kTag);
  std::string plain(body.size(), '\0');
  int n = 0;
  if (EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, U(key), U(iv)) != 1) return false;
  if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &n, U(aad), static_cast<int>(aad.size())) != 1) return false;
  auto* p = reinterpret_cast<unsigned char*>(plain.data());
  if (!body.empty() && EVP_DecryptUpdate(ctx.get(), p, &n, U(body), static_cast<int>(body.size())) != 1) return false;
  // The expected tag has to be set before the final call, which is where it is compared.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1) return false;
  if (EVP_DecryptFinal_ex(ctx.get(), p + body.size(), &n) != 1) return false;
  // The update call has already written unverified bytes to plain, so they are handed out only
  // after the tag has matched.
  out = plain;
  return true;
}

// A curve name selects an EC key and bits is ignored; a null curve selects an RSA key of that many
// bits. A failed generation comes back as an empty PKey, which the caller must test.
PKey Generate(const char* type, const char* curve, unsigned bits) {
  EVP_PKEY* key = nullptr;
  if (curve != nullptr) {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, type, curve);
  } else {
    // The function is variadic and reads a size_t here, so the cast is needed: an unsigned would
    // be passed with the wrong width.
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, type, static_cast<size_t>(bits));
  }
  return PKey(key, PKeyFree());
}

// RSA-4096 takes long to make: one key pair serves every RSA key of the
// test program.
PKey SharedRSA() {
  // call_once lets the first caller generate while others wait. All RSA key IDs therefore return
  // the same public key, and a ciphertext made for one opens under another.
  static std::once_flag once;
  static PKey key;
  std::call_once(once, [] { key = Generate("RSA", nullptr, 4096); });
  return key;
}

// Maps key IDs to their material for all handlers of one Serve call. The cloud decides whether a
// key exists and with which algorithm; the maps only remember what was made for it.
class Keys {
 public:
  explicit Keys(fakecloud::FakeCloud& cloud) : cloud_(cloud) {}

  // The AES key of a symmetric key ID.
  grpc::Status Symmetric(const std::string& id, std::string& key) {
    int algorithm = 0;
    // Asked on each call and before the map, so a key that has left the cloud is NOT_FOUND even if
    // its material is still remembered. It runs before the lock is taken, which keeps the call
    // into the cloud outside it.
    if (grpc::Status st = algorithmOf(id, "tarvix.kms.v1.SymmetricKey", algorithm); !st.ok()) return st;
    // Held from the lookup to the insert, so two first uses of one ID at the same time cannot make
    // two different keys.
    std::lock_guard<std::mutex> lock(mu_);
    auto it = symmetric_.find(id);
    if (it == symmetric_.end()) {
      if (algorithm != kAES128 && algorithm != kAES256) {
        return Fail(grpc::StatusCode::FAILED_PRECONDITION, "key " + id + " has no symmetric algorithm");
      }
      it = symmetric_.emplace(id, Random(algorithm == kAES128 ? 16 : 32)).first;
    }
    // Copied out under the lock, so the caller can encrypt without holding it.
    key = it->second;
    return grpc::Status::OK;
  }

  // The key pair of an asymmetric key ID, and its algorithm.
  grpc::Status Asymmetric(const std::string& id, PKey& key, int& algorithm) {
    if (grpc::Status st = algorithmOf(id, "tarvix.kms.v1.AsymmetricKey", algorithm); !st.ok()) return st;
    std::lock_guard<std::mutex> lock(mu_);
    auto it = asymmetric_.find(id);
    if (it == asymmetric_.end()) {
      PKey made;
      if (algorithm == kP256) made = Generate("EC", "P-256", 0);
      if (algorithm == kP384) made = Generate("EC", "P-384", 0);
      if (algorithm == kRSA4096) made = SharedRSA();
      // made is still empty for an algorithm not listed above or after a failed generation.
      // Nothing is stored then, so a later call tries again.
      if (!made) return Fail(grpc::StatusCode::FAILED_PRECONDITION, "key " + id + " has no asymmetric algorithm");
      it = asymmetric_.emplace(id, made).first;
    }
    key = it->second;
    return grpc::Status::OK;
  }

 private:
  // Takes the full proto name of the wanted type. An ID that belongs to another type counts as
  // unknown, so a symmetric key ID given to SignHash ends in NOT_FOUND.
  grpc::Status algorithmOf(const std::string& id, const std::string& type, int& algorithm) {
    auto resource = cloud_.State().Resource(id);
    if (!resource || resource->GetDescriptor()->full_name() != type) {
      return Fail(grpc::StatusCode::NOT_FOUND, "key " + id + " not found");
    }
    const pb::Reflection& r = *resource->GetReflection();
    const pb::Message& spec = r.GetMessage(*resource, resource->GetDescriptor()->FindFieldByName("spec"));
    algorithm = EnumValue(spec, "algorithm");
    return grpc::Status::OK;
  }

  // Not owned: the cloud must live as long as the handlers can be called.
  fakecloud::FakeCloud& cloud_;
  // Guards both maps below.
  std::mutex mu_;
  std::map<std::string, std::string> symmetric_;
  std::map<std::string, PKey> asymmetric_;
};

grpc::Status Encrypt(Keys& keys, const pb::Message& req, pb::Message& resp) {
  const std::string id = Bytes(req, "key_id");
  std::string key, sealed;
  if (grpc::Status st = keys.Symmetric(id, key); !st.ok()) return st;
  if (!Seal(key, Bytes(req, "aad_context"), Bytes(req, "plaintext"), sealed)) {
    return Fail(grpc::StatusCode::INTERNAL, "encryption failed");
  }
  SetBytes(resp, "key_id", id);
  SetBytes(resp, "ciphertext", sealed);
  return grpc::Status::OK;
}

grpc::Status Decrypt(Keys& keys, const pb::Message& req, pb::Message& resp) {
  const std::string id = Bytes(req, "key_id");
  std::string key, plain;
  if (grpc::Status st = keys.Symmetric(id, key); !st.ok()) return st;
  if (!Open(key, Bytes(req, "aad_context"), Bytes(req, "ciphertext"), plain)) {
    return Fail(grpc::StatusCode::INVALID_ARGUMENT, "the ciphertext does not decrypt under this key and context");
  }
  SetBytes(resp, "key_id", id);
  SetBytes(resp, "plaintext", plain);
  return grpc::Status::OK;
}

// The data key's length comes from data_key_spec and not from the wrapping key, so an AES-256 key
// can wrap a 16-byte data key into 44 bytes. Decrypt with the same context unwraps it.
grpc::Status GenerateDataKey(Keys& keys, const pb::Message& req, pb::Message& resp) {
  const std::string id = Bytes(req, "key_id");
  const int spec = EnumValue(req, "data_key_spec");
  if (spec != kAES128 && spec != kAES256) return Fail(grpc::StatusCode::INVALID_ARGUMENT, "unknown data key spec");
  std::string key, sealed;
  if (grpc::Status st = keys.Symmetric(id, key); !st.ok()) return st;
  const std::string dataKey = Random(spec == kAES128 ? 16 : 32);
  if (!Seal(key, Bytes(req, "aad_context"), dataKey, sealed)) return Fail(grpc::StatusCode::INTERNAL, "wrap failed");
  SetBytes(resp, "key_id", id);
  const auto* skip = req.GetDescriptor()->FindFieldByName("skip_plaintext");
  // When skipped, the field stays unset and the wrapped form is the only way back to the data key.
  if (!req.GetReflection()->GetBool(req, skip)) SetBytes(resp, "data_key_plaintext", dataKey);
  SetBytes(resp, "data_key_ciphertext", sealed);
  return grpc::Status::OK;
}

grpc::Status SignHash(Keys& keys, const pb::Message& req, pb::Message& resp) {
  const std::string id = Bytes(req, "key_id");
  PKey key;
  int algorithm = 0;
  if (grpc::Status st = keys.Asymmetric(id, key, algorithm); !st.ok()) return st;
  // RSA keys serve decryption only, and EC keys signing only; AsymmetricDecrypt makes the opposite
  // check.
  if (algorithm == kRSA4096) return Fail(grpc::StatusCode::FAILED_PRECONDITION, "key " + id + " does not sign");
  const std::string digest = Bytes(req, "hash");
  // The digest is signed as given: no hashing here.
  Ctx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  size_t size = 0;
  // The call with a null buffer signs nothing and only reports the largest possible size.
  if (EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_sign(ctx.get(), nullptr, &size, U(digest), digest.size()) != 1) {
    return Fail(grpc::StatusCode::INTERNAL, "sign failed");
  }
  std::string sig(size, '\0');
  if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &size, U(digest), digest.size()) != 1) {
    return Fail(grpc::StatusCode::INTERNAL, "sign failed");
  }
  // A DER signature varies in length: for P-256 the bound is 72 bytes, while a signature may take
  // 70 or 71. Without the cut, zero bytes would trail it.
  sig.resize(size);
  SetBytes(resp, "key_id", id);
  SetBytes(resp, "signature", sig);
  return grpc::Status::OK;
}

grpc::Status GetPublicKey(Keys& keys, const pb::Message& req, pb::Message& resp) {
  const std::string id = Bytes(req, "key_id");
  PKey key;
  int algorithm = 0;
  if (grpc::Status st = keys.Asymmetric(id, key, algorithm); !st.ok()) return st;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  if (PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1) return Fail(grpc::StatusCode::INTERNAL, "PEM failed");
  char* data = nullptr;
  // data points into the BIO's own buffer, so the text is copied into a string before the BIO is
  // freed.
  const long n = BIO_get_mem_data(bio.get(), &data);
  SetBytes(resp, "key_id", id);
  SetBytes(resp, "public_key", std::string(data, static_cast<size_t>(n)));
  return grpc::Status::OK;
}

grpc::Status AsymmetricDecrypt(Keys& keys, const pb::Message& req, pb::Message& resp) {
  const std::string id = Bytes(req, "key_id");
  PKey key;
  int algorithm = 0;
  if (grpc::Status st = keys.Asymmetric(id, key, algorithm); !st.ok()) return st;
  if (algorithm != kRSA4096) return Fail(grpc::StatusCode::FAILED_PRECONDITION, "key " + id + " does not decrypt");
  const std::string sealed = Bytes(req, "ciphertext");
  Ctx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  size_t size = 0;
  // The padding comes first, because the two digest settings apply to OAEP only. Both digests must
  // match those of the encrypting side. The last call only asks for the buffer size.
  if (EVP_PKEY_decrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_decrypt(ctx.get(), nullptr, &size, U(sealed), sealed.size()) != 1) {
    return Fail(grpc::StatusCode::INTERNAL, "decrypt setup failed");
  }
  std::string plain(size, '\0');
  if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &size, U(sealed), sealed.size()) !=
      1) {
    return Fail(grpc::StatusCode::INVALID_ARGUMENT, "the ciphertext does not decrypt under this key");
  }
  // The buffer was sized for the largest result; size now holds the real length of the plaintext.
  plain.resize(size);
  SetBytes(resp, "key_id", id);
  SetBytes(resp, "plaintext", plain);
  return grpc::Status::OK;
}

}  // namespace

void Serve(fakecloud::FakeCloud& cloud) {
  // Each handler captures this pointer, so the material lasts as long as the handlers do. Another
  // Serve call starts with no keys.
  auto keys = std::make_shared<Keys>(cloud);
  using Fn = grpc::Status (*)(Keys&, const pb::Message&, pb::Message&);
  const std::pair<const char*, Fn> methods[] = {
      {"/tarvix.kms.v1.SymmetricCryptoService/Encrypt", Encrypt},
      {"/tarvix.kms.v1.SymmetricCryptoService/Decrypt", Decrypt},
      {"/tarvix.kms.v1.SymmetricCryptoService/GenerateDataKey", GenerateDataKey},
      {"/tarvix.kms.v1.AsymmetricCryptoService/SignHash", SignHash},
      {"/tarvix.kms.v1.AsymmetricCryptoService/GetPublicKey", GetPublicKey},
      {"/tarvix.kms.v1.AsymmetricCryptoService/Decrypt", AsymmetricDecrypt},
  };
  for (const auto& [path, fn] : methods) {
    // The init-capture fn = fn gives the lambda its own copy of the pointer, as C++17 does not
    // allow capturing a structured binding directly.
    cloud.SetHandler(path, [keys, fn = fn](const pb::Message& req, pb::Message& resp) { return fn(*keys, req, resp); });
  }
}

}  // namespace tarvix::kmsfake

// End-to-end tests of the key management commands: the real binary against
// the fake cloud, whose crypto services do real cryptography, so that what
// the commands send and print must work with OpenSSL as well.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"
#include "cli/api/tarvix/kms_crypto_fake.h"

namespace tarvix::kms_e2e {
namespace {

using nlohmann::json;

// Path prefixes of the services. With a method name appended, as in kSymKey + "Create", they give
// the path under which the fake cloud's journal lists a call.
const std::string kSymKey = "/tarvix.kms.v1.SymmetricKeyService/";
const std::string kAsymKey = "/tarvix.kms.v1.AsymmetricKeyService/";
const std::string kSymCrypto = "/tarvix.kms.v1.SymmetricCryptoService/";
const std::string kAsymCrypto = "/tarvix.kms.v1.AsymmetricCryptoService/";
// Extra environment for run that makes a command check its request without sending it.
const std::map<std::string, std::string> kValidateOnly = {
    {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};

std::string Base64(const std::string& raw) {
  // Four characters for each started group of three bytes: 13 bytes make (13 + 2) / 3 = 5 groups
  // and 20 characters. The encoder also writes a closing zero byte, which falls on the string's
  // own terminator.
  std::string out(4 * ((raw.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Decodes padded base64. "SGVsbG8=" comes out of the decoder as 6 bytes, and its one padding sign
// takes off the last, leaving the 5 of "Hello".
std::string Unbase64(const std::string& text) {
  std::string out(3 * text.size() / 4 + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  EXPECT_GE(n, 0) << "not base64: " << text;
  size_t size = n < 0 ? 0 : static_cast<size_t>(n);
  // The decoder counts the padding as zero bytes.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
  out.resize(size);
  return out;
}

// Returns the 32 raw bytes and not hex, which is the form that both the hash field and openssl
// pkeyutl work on.
std::string SHA256(const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(md), n);
}

// Reads in binary mode, as ciphertexts are not text. A file that cannot be opened reads as an
// empty string, so callers should check the size.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fixture that puts the cryptographic handlers on the fake cloud and adds helpers to store keys
// and to run openssl. Keys are stored as resources without a create command, and their material
// appears only when a crypto command first uses them.
class KMSE2E : public GeneratedE2E {
 protected:
  void SetUp() override {
    GeneratedE2E::SetUp();
    // Has to follow the base SetUp, since the handlers are installed on the cloud_ that it leaves
    // behind.
    if (cloud_) kmsfake::Serve(*cloud_);
  }

  // The result is what the tests pass as the key ID. The algorithm goes into the JSON unescaped,
  // so it must be a plain enum name such as AES_256.
  std::string addSymmetricKey(const std::string& algorithm) {
    return add("tarvix.kms.v1.SymmetricKey", R"({"metadata":{"parent_id":"project-e00test","name":"k"},)"
                                             R"("spec":{"algorithm":")" + algorithm + R"("}})");
  }
  std::string addAsymmetricKey(const std::string& algorithm) {
    return add("tarvix.kms.v1.AsymmetricKey", R"({"metadata":{"parent_id":"project-e00test","name":"k"},)"
                                              R"("spec":{"algorithm":")" + algorithm + R"("}})");
  }

  // Runs openssl in the home directory; its exit code.
  int openssl(const std::vector<std::string>& args, std::string* out = nullptr) {
    testing::ProcessOptions opts;
    opts.args = args;
    // The isolated environment and the working directory both use home_, so the tests can name
    // their key, digest and signature files without a path.
    opts.env = testing::IsolatedEnv(home_);
    opts.workDir = home_;
    auto r = testing::RunProcess("/usr/bin/openssl", opts);
    // Both streams are joined, because the text serves only to explain a failed expectation.
    if (out != nullptr) *out = r.out + r.err;
    return r.exitCode;
  }
};

// Encrypts and decrypts through the binary under several contexts, then does the same with a
// generated data key. The plaintext and contexts are passed and compared in base64, the form in
// which the flags take bytes and the output shows them.
TEST_F(KMSE2E, SymmetricEncryptionRoundTrips) {
  const std::string key = addSymmetricKey("AES_256");
  const std::string plain = Base64("the plaintext");
  const std::string aad = Base64("context one");
  const std::string otherAAD = Base64("context two");
  struct Case {
    std::string name;
    std::vector<std::string> encryptAAD, decryptAAD;
    bool decrypts;
  };
  // Decryption works only when both sides give the same context, as the GCM tag covers it. Leaving
  // it out and adding one later are separate cases, since an empty context is still a definite
  // value.
  const Case cases[] = {
      {"no context", {}, {}, true},
      {"the same context", {"--aad-context", aad}, {"--aad-context", aad}, true},
      {"another context", {"--aad-context", aad}, {"--aad-context", otherAAD}, false},
      {"the context left out", {"--aad-context", aad}, {}, false},
      {"a context that was never given", {}, {"--aad-context", aad}, false},
  };
  for (const Case& c : cases) {
    // Encrypted anew for each case, so a case depends on no other.
    json sealed = runJSON(concat({"kms", "symmetric-crypto", "encrypt", "--key-id", key, "--plaintext", plain},
                                 c.encryptAAD));
    ASSERT_TRUE(sealed.contains("ciphertext")) << c.name << ": " << sealed.dump();
    EXPECT_EQ(sealed["key_id"], key) << c.name;
    // Shows that the fake did not just echo its input: the decoded bytes hold the IV and the tag
    // around the encrypted text.
    EXPECT_NE(Unbase64(sealed["ciphertext"]), "the plaintext") << c.name;
    // Uses run and not runJSON because some cases must fail, and the exit code tells them apart.
    auto r = run(concat({"kms", "symmetric-crypto", "decrypt", "--key-id", key, "--ciphertext",
                         sealed["ciphertext"].get<std::string>(), "--format", "json"},
                        c.decryptAAD));
    if (!c.decrypts) {
      EXPECT_NE(r.exitCode, 0) << c.name << ": " << r.out;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(json::parse(r.out)["plaintext"], plain) << c.name;
  }

  // A data key decrypts, under the same context, to its plain form; with
  // --skip-plaintext only the wrapped form comes back.
  json dataKey = runJSON(
      {"kms", "symmetric-crypto", "generate-data-key", "--key-id", key, "--data-key-spec", "aes_256", "--aad-context", aad});
  ASSERT_TRUE(dataKey.contains("data_key_plaintext")) << dataKey.dump();
  // AES-256 takes a 32-byte key. The spec is given in lower case here and in upper case further
  // down, so both spellings are covered.
  EXPECT_EQ(Unbase64(dataKey["data_key_plaintext"]).size(), 32u);
  json unwrapped = runJSON({"kms", "symmetric-crypto", "decrypt", "--key-id", key, "--ciphertext",
                            dataKey["data_key_ciphertext"], "--aad-context", aad});
  // The printed data key and the unwrapped one agree only if the context reached both calls.
  EXPECT_EQ(unwrapped["plaintext"], dataKey["data_key_plaintext"]);
  json wrappedOnly = runJSON(
      {"kms", "symmetric-crypto", "generate-data-key", "--key-id", key, "--data-key-spec", "AES_128", "--skip-plaintext"});
  // The field must be absent and not just empty, so that a script cannot take an empty value for a
  // key.
  EXPECT_FALSE(wrappedOnly.contains("data_key_plaintext")) << wrappedOnly.dump();
  // The recorded request shows the enum by its proto name.
  EXPECT_EQ(lastRequest(kSymCrypto + "GenerateDataKey")["data_key_spec"], "AES_128");

  // No key was stored under this ID, so the handler answers NOT_FOUND, and its text must reach the
  // user on stderr.
  auto unknown = run({"kms", "symmetric-crypto", "encrypt", "--key-id", "kmssymkey-e00none", "--plaintext", plain});
  EXPECT_NE(unknown.exitCode, 0);
  EXPECT_TRUE(contains(unknown.err, "not found")) << unknown.err;
}

// Uses the openssl program as the independent second party. One key signs and openssl verifies;
// then openssl encrypts and the other key decrypts.
TEST_F(KMSE2E, SignaturesVerifyAndCiphertextsDecryptWithOpenSSL) {
  // A P-256 key signs the digest as given; OpenSSL verifies the signature
  // with the public key the command returns, and refuses another digest.
  const std::string signer = addAsymmetricKey("ECDSA_NIST_P256_SHA_256");
  const std::string digest = SHA256("a message");
  // The flag takes the digest in base64. It must be the digest and not the message, since the
  // service signs the bytes without hashing them.
  json signature = runJSON({"kms", "asymmetric-crypto", "sign-hash", "--key-id", signer, "--hash", Base64(digest)});
  ASSERT_TRUE(signature.contains("signature")) << signature.dump();
  // The jsonpath format prints the bare PEM text, which openssl can read as a file. Naming v1 in
  // the command also covers the path with an explicit version.
  auto pem = run({"kms", "v1", "asymmetric-crypto", "get-public-key", "--key-id", signer, "--format",
                  "jsonpath={.public_key}"});
  ASSERT_EQ(pem.exitCode, 0) << pem.err;
  writeFile("signer.pem", pem.out);
  // The decoded signature is already DER, the form that pkeyutl expects for ECDSA.
  writeFile("sig.der", Unbase64(signature["signature"]));
  writeFile("digest.bin", digest);
  writeFile("other.bin", SHA256("another message"));
  std::string said;
  EXPECT_EQ(openssl({"pkeyutl", "-verify", "-pubin", "-inkey", "signer.pem", "-in", "digest.bin", "-sigfile", "sig.der"},
                    &said),
            0)
      << said;
  // A changed digest must be refused; otherwise the check above would also pass with a verifier
  // that accepts everything.
  EXPECT_NE(openssl({"pkeyutl", "-verify", "-pubin", "-inkey", "signer.pem", "-in", "other.bin", "-sigfile", "sig.der"}),
            0);

  // An RSA-4096 key decrypts what OpenSSL encrypted with its public key
  // under OAEP with SHA-256.
  const std::string decrypter = addAsymmetricKey("RSA_4096_ENC_OAEP_SHA_256");
  json publicKey = runJSON({"kms", "asymmetric-crypto", "get-public-key", "--key-id", decrypter});
  // Taken from the parsed JSON here, so the line breaks of the PEM are restored from their
  // escapes.
  writeFile("rsa.pem", publicKey["public_key"].get<std::string>());
  writeFile("plain.txt", "sealed for the key");
  // Padding, OAEP digest and MGF1 digest are all spelled out, because they must equal the three
  // settings in the fake's AsymmetricDecrypt. A difference in one would make the decryption fail.
  ASSERT_EQ(openssl({"pkeyutl", "-encrypt", "-pubin", "-inkey", "rsa.pem", "-pkeyopt", "rsa_padding_mode:oaep",
                     "-pkeyopt", "rsa_oaep_md:sha256", "-pkeyopt", "rsa_mgf1_md:sha256", "-in", "plain.txt", "-out",
                     "ct.bin"},
                    &said),
            0)
      << said;
  const std::string ciphertext = ReadFile(home_ + "/ct.bin");
  // An RSA ciphertext is as long as the modulus, and 4096 / 8 = 512. This also stops the test if
  // the file could not be read.
  ASSERT_EQ(ciphertext.size(), 512u);
  json opened =
      runJSON({"kms", "asymmetric-crypto", "decrypt", "--key-id", decrypter, "--ciphertext", Base64(ciphertext)});
  EXPECT_EQ(Unbase64(opened["plaintext"]), "sealed for the key") << opened.dump();
}

// Malformed flag values must end the command with exit code 2 before a call goes out. The closing
// part shows the other side: values that look unusual but are accepted.
TEST_F(KMSE2E, FlagValuesAreCheckedBeforeAnyCall) {
  const std::string key = addSymmetricKey("AES_256");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    // Part of the expected error text; when empty, only the exit code and the silence on the wire
    // are checked.
    std::string wantErr;
  };
  // The base64 cases cover foreign characters, missing padding and inner blanks. "SGVsbG8" has 7
  // characters where a multiple of 4 is needed, so the error points at byte 7, just past its end,
  // and shows the value itself as hidden. The enum cases expect the list of allowed values.
  const Case cases[] = {
      {"plaintext that is no base64", {"kms", "symmetric-crypto", "encrypt", "--key-id", key, "--plaintext", "not*b64"}, ""},
      {"plaintext without its padding", {"kms", "symmetric-crypto", "encrypt", "--key-id", key, "--plaintext", "SGVsbG8"},
       "invalid argument \"**HIDDEN**\" for \"--plaintext\" flag: illegal base64 data at input byte 7"},
      {"plaintext with a blank inside",
       {"kms", "symmetric-crypto", "encrypt", "--key-id", key, "--plaintext", "SGVs bG8="}, "illegal base64 data"},
      {"an additional context without its padding",
       {"kms", "symmetric-crypto", "decrypt", "--key-id", key, "--ciphertext", "SGVsbG8=", "--aad-context", "SGVsbA"},
       "illegal base64 data"},
      {"ciphertext that is no base64",
       {"kms", "asymmetric-crypto", "decrypt", "--key-id", "kmsasymkey-e00x", "--ciphertext", "%%%"}, ""},
      {"wrapped material that is no base64",
       {"kms", "symmetric-key", "import-key-material", "--key-id", key, "--import-token", "dG9rZW4=",
        "--wrapped-key-material", "@@"},
       ""},
      {"a data key spec the enum lacks",
       {"kms", "symmetric-crypto", "generate-data-key", "--key-id", key, "--data-key-spec", "aes_192"},
       "aes_128|aes_256"},
      {"the algorithm's zero value",
       {"kms", "symmetric-key", "create", "--name", "k", "--algorithm", "symmetric_algorithm_unspecified"},
       "aes_128|aes_256"},
      {"the wrapping method's zero value",
       {"kms", "asymmetric-key", "issue-import-parameters", "--key-id", "kmsasymkey-e00x", "--wrapping-method",
        "wrapping_method_unspecified"},
       "rsa_oaep_4096_sha_256|rsa_aes_key_wrap_4096_sha_256"},
      {"no region on an aggregated listing", {"kms", "asymmetric-key", "list-aggregated", "--region", "eu-north1"},
       "unknown flag"},
  };
  for (const Case& c : cases) {
    // Empties the record of calls, so that the check for silence below concerns this case only.
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    if (!c.wantErr.empty()) EXPECT_TRUE(contains(r.err, c.wantErr)) << c.name << ": " << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name;
  }

  // The material source keeps its zero value, which the service reads as
  // its default; the algorithm takes any letter case.
  cloud_->ClearJournal();
  // The blanks around the algorithm are part of the test: they are trimmed before the name is
  // looked up.
  auto created = run({"kms", "symmetric-key", "create", "--name", "fresh", "--algorithm", " AES_256 ",
                      "--key-material-provisioning", "key_material_provisioning_unspecified", "--format", "json"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  // Compares the whole spec, so the provisioning flag's zero value must leave no field of its own
  // in the recorded request.
  EXPECT_EQ(lastRequest(kSymKey + "Create")["spec"], json::parse(R"({"algorithm":"AES_256"})"));
  EXPECT_EQ(json::parse(created.out)["spec"]["algorithm"], "AES_256") << "the key read back: " << created.out;
}

// In this mode the exit code alone carries the verdict: 0 for a valid request and 2 for an invalid
// one, with nothing on stdout and no call made.
TEST_F(KMSE2E, ValidateOnlyChecksTheRequestAndSendsNothing) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool valid;
  };
  // No such key is stored, which does not matter here: validation looks at the request and not at
  // the cloud.
  const std::string key = "kmsasymkey-e00x";
  // The length rule is tried at 512 bytes, the size of an RSA-4096 ciphertext, and one byte to
  // either side. The lengths are those of the raw bytes before base64. An empty plaintext is valid
  // while a missing hash is not, so emptiness is judged field by field.
  const Case cases[] = {
      {"a 512-byte ciphertext",
       {"kms", "asymmetric-crypto", "decrypt", "--key-id", key, "--ciphertext", Base64(std::string(512, 'c'))}, true},
      {"511 bytes", {"kms", "asymmetric-crypto", "decrypt", "--key-id", key, "--ciphertext", Base64(std::string(511, 'c'))},
       false},
      {"513 bytes", {"kms", "asymmetric-crypto", "decrypt", "--key-id", key, "--ciphertext", Base64(std::string(513, 'c'))},
       false},
      {"a signature without a hash", {"kms", "asymmetric-crypto", "sign-hash", "--key-id", key}, false},
      {"an empty plaintext", {"kms", "symmetric-crypto", "encrypt", "--key-id", "kmssymkey-e00x"}, true},
      {"a key without a spec", {"kms", "symmetric-key", "create", "--name", "k", "--parent-id", "project-e00p"}, false},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args, "", kValidateOnly);
    EXPECT_EQ(r.exitCode, c.valid ? 0 : 2) << c.name << ": " << r.err;
    if (!c.valid) EXPECT_TRUE(contains(r.err, "validation failed")) << c.name << ": " << r.err;
    // Holds for valid requests too: a passed check prints no result.
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name;
  }
  // Outside that mode the length is the service's to check.
  cloud_->ClearJournal();
  // The same 511 bytes that failed above now reach the service. The command's own result is not
  // looked at, since the stored call is the proof.
  run({"kms", "asymmetric-crypto", "decrypt", "--key-id", key, "--ciphertext", Base64(std::string(511, 'c'))});
  EXPECT_EQ(cloud_->CallsTo(kAsymCrypto + "Decrypt").size(), 1u);
}

// Importing and destroying material print the operation they start, while a rotation prints the
// key itself. The test tells the two apart by the shape of the output and by whether a Get call
// follows.
TEST_F(KMSE2E, MaterialCommandsPrintTheirOperation) {
  const std::string sym = addSymmetricKey("AES_256");
  const std::string asym = addAsymmetricKey("ECDSA_NIST_P384_SHA_384");
  // Any base64 text will do for these two, as Serve installs no handler for the import methods and
  // nothing here unwraps the material.
  const std::string material = Base64("wrapped material");
  const std::string token = Base64("import token");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string service, method;
  };
  // Each service appears with both methods. The symmetric destroy gives the key ID as a bare
  // argument and the asymmetric one with --id, so both forms are covered.
  const Case cases[] = {
      {"symmetric import",
       {"kms", "symmetric-key", "import-key-material", "--key-id", sym, "--import-token", token,
        "--wrapped-key-material", material},
       kSymKey, "ImportKeyMaterial"},
      {"symmetric destroy", {"kms", "symmetric-key", "destroy-imported-key-material", sym, "--resource-version", "3"},
       kSymKey, "DestroyImportedKeyMaterial"},
      {"asymmetric import",
       {"kms", "asymmetric-key", "import-key-material", "--key-id", asym, "--import-token", token,
        "--wrapped-key-material", material},
       kAsymKey, "ImportKeyMaterial"},
      {"asymmetric destroy", {"kms", "asymmetric-key", "destroy-imported-key-material", "--id", asym,
                              "--resource-version", "3"},
       kAsymKey, "DestroyImportedKeyMaterial"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    json printed = runJSON(c.args);
    // An operation has its ID at the top level and no spec; a key has its ID under metadata and
    // carries a spec.
    EXPECT_TRUE(printed.contains("id") && !printed.contains("spec")) << c.name << ": the operation, " << printed.dump();
    EXPECT_EQ(cloud_->CallsTo(c.service + c.method).size(), 1u) << c.name;
    EXPECT_TRUE(cloud_->CallsTo(c.service + "Get").empty()) << c.name << ": nothing is read back";
    if (c.method == "ImportKeyMaterial") {
      // The command passes the base64 value on unchanged, without wrapping or encoding it again.
      EXPECT_EQ(lastRequest(c.service + c.method)["wrapped_key_material"], material) << c.name << ": sent as given";
    }
    // --async says that no resource follows.
    auto help = run(concat(c.args, {"--help"}), "", {{"TARVIX_OLD_HELP", "1"}});
    EXPECT_TRUE(contains(help.out, "waits for the operation to complete.")) << c.name << ": " << help.out;
    EXPECT_FALSE(contains(help.out, "returns its resource")) << c.name << ": " << help.out;
  }

  // A rotation is read back.
  cloud_->ClearJournal();
  json rotated = runJSON({"kms", "symmetric-key", "rotate", sym});
  EXPECT_EQ(rotated["metadata"]["id"], sym) << rotated.dump();
  // One Get means that the key was read back once after the rotation. The journal was cleared just
  // before, so no earlier call can count.
  EXPECT_EQ(cloud_->CallsTo(kSymKey + "Get").size(), 1u);
}

// Checks which groups and commands the help shows, then that the aggregated listing, though left
// out of the help, still runs and sends its header at the right time.
TEST_F(KMSE2E, GroupsAndTheHiddenAggregatedListing) {
  auto area = run({"kms"});
  ASSERT_EQ(area.exitCode, 0) << area.err;
  // Each search starts where the last group was found, which proves the order. It also keeps the
  // short names apart: "symmetric-crypto" occurs inside "asymmetric-crypto" as well, but that
  // place lies before the start of its search.
  size_t at = 0;
  for (const char* group : {"asymmetric-crypto", "asymmetric-key", "symmetric-crypto", "symmetric-key"}) {
    size_t found = area.out.find(group, at);
    EXPECT_NE(found, std::string::npos) << group << " in order: " << area.out;
    // A missing group leaves the position as it was, so the groups after it are still checked.
    at = found == std::string::npos ? at : found;
  }
  EXPECT_FALSE(contains(area.out, "v1alpha1")) << area.out;
  EXPECT_NE(run({"kms", "v1alpha1"}).exitCode, 0) << "the empty version has no group";

  auto keyHelp = run({"kms", "symmetric-key", "--help"});
  EXPECT_FALSE(contains(keyHelp.out, "list-aggregated")) << keyHelp.out;

  // The freshness header goes with a listing from its first page only.
  const std::string header = "x-list-aggregated-latest-operations";
  addSymmetricKey("AES_256");
  json listed = runJSON({"kms", "symmetric-key", "list-aggregated", "--parent-id", "project-e00test"});
  // The one item is the key added just above, under the same parent as the listing asks for.
  EXPECT_EQ(listed["items"].size(), 1u) << listed.dump();
  auto calls = cloud_->CallsTo(kSymKey + "ListAggregated");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].Values(header).empty()) << "a first page carries the header";
  cloud_->ClearJournal();
  // Only the headers of the call matter here, so the output for the token is not examined.
  run({"kms", "symmetric-key", "list-aggregated", "--page-token", "p2"});
  calls = cloud_->CallsTo(kSymKey + "ListAggregated");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].Values(header).empty()) << "a listing from a page token carries none";
}

// Sends recognisable texts through the secret flags with --debug on and searches stderr and the
// log files for them. The request itself must still carry the true values, so the hiding may touch
// only the record.
TEST_F(KMSE2E, DebugRecordsHideTheKeyMaterial) {
  const std::string key = addSymmetricKey("AES_256");
  // Each secret gets its own text, so a failure names the value that leaked. They share no wording
  // with the flags or messages, which rules out a chance match.
  const std::string plainCanary = "canary-plaintext-5d1e";
  const std::string aadCanary = "canary-context-8b42";
  const std::string tokenCanary = "canary-token-03fa";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::vector<std::string> canaries;
  };
  const Case cases[] = {
      {"encrypt",
       {"kms", "symmetric-crypto", "encrypt", "--key-id", key, "--plaintext", Base64(plainCanary), "--aad-context",
        Base64(aadCanary)},
       kSymCrypto + "Encrypt",
       {plainCanary, aadCanary}},
      {"import",
       {"kms", "symmetric-key", "import-key-material", "--key-id", key, "--import-token", Base64(tokenCanary),
        "--wrapped-key-material", Base64(plainCanary)},
       kSymKey + "ImportKeyMaterial",
       {tokenCanary, plainCanary}},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    // Clears the logs of earlier commands, so that logFiles returns only what this run has
    // written.
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    auto r = run(concat(c.args, {"--debug"}));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    const std::string sent = lastRequest(c.method).dump();
    const std::string logs = logFiles();
    // The record must exist before its silence means something: with no record at all, the
    // searches below would find nothing and pass.
    EXPECT_TRUE(contains(r.err, "grpc request")) << c.name << ": the record is written: " << r.err;
    EXPECT_TRUE(contains(logs, "HIDDEN")) << c.name << ": " << logs;
    for (const std::string& canary : c.canaries) {
      // Guards against hiding done on the request itself, which would send a placeholder to the
      // service.
      EXPECT_TRUE(contains(sent, Base64(canary))) << c.name << ": the request keeps " << canary;
      // Both forms are searched, since a record could print the flag as typed or the decoded
      // bytes.
      for (const std::string& form : {canary, Base64(canary)}) {
        EXPECT_FALSE(contains(r.err, form)) << c.name << ": " << form << " on stderr";
        EXPECT_FALSE(contains(logs, form)) << c.name << ": " << form << " in the log";
      }
    }
  }
  // The public key request has nothing to hide.
  auto r = run({"kms", "asymmetric-crypto", "get-public-key", "--key-id", "kmsasymkey-e00shown", "--debug"});
  // The key ID must stay readable, so hiding is limited to the secret fields. The cloud holds no
  // such key, and the exit code is therefore not checked.
  EXPECT_TRUE(contains(r.err, "kmsasymkey-e00shown")) << r.err;
}

}  // namespace
}  // namespace tarvix::kms_e2e

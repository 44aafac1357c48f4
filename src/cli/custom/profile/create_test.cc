#include "cli/custom/profile/create.h"

#include <gtest/gtest.h>

#include "cli/errors/kinds.h"

namespace tarvix::cli::profile {
namespace {

const char* const kTokenFile =
    "please use --token-file flag without token-endpoint, federation or service account specific ones";
const char* const kTokenEndpoint =
    "please use --token-endpoint flag without federation or service account specific ones";
const char* const kOneType = "please use flags only for one type of authorization (federation|service account)";
const char* const kFileAlone =
    "please use --service-account-file[-path] flag alone, or use the composition of --service-account-id, "
    "--public-key-id, --private-key-file[-path] flags, or --service-account-id with "
    "--federated-subject-credentials-file-path";
const char* const kSubjectOrKey =
    "please use --federated-subject-credentials-file-path or private key related flags (private-key-file[-path], "
    "public-key-id) when setting up service account";
const char* const kNeedsAccount =
    "please provide --service-account-id flag when using private key related flags (private-key-file[-path], "
    "public-key-id) or --federated-subject-credentials-file-path";

TEST(ProfileFlagRules, FirstRuleThatHoldsDecides) {
  struct Case {
    const char* name;
    CreateFlags flags;
    const char* want;  // null: accepted
  };
  auto with = [](auto set) {
    CreateFlags f;
    set(f);
    return f;
  };
  const Case cases[] = {
      {"nothing", {}, nullptr},
      {"token file alone", with([](CreateFlags& f) { f.tokenFile = "t"; }), nullptr},
      {"token file and endpoint", with([](CreateFlags& f) {
         f.tokenFile = "t";
         f.tokenEndpoint = "e";
       }),
       kTokenFile},
      {"token file and federation id", with([](CreateFlags& f) {
         f.tokenFile = "t";
         f.federationID = "x";
       }),
       kTokenFile},
      {"token file and a key file", with([](CreateFlags& f) {
         f.tokenFile = "t";
         f.serviceAccountFilePath = "k";
       }),
       kTokenFile},
      {"token endpoint and federation", with([](CreateFlags& f) {
         f.tokenEndpoint = "e";
         f.federationEndpoint = "x";
       }),
       kTokenEndpoint},
      {"token endpoint and public key", with([](CreateFlags& f) {
         f.tokenEndpoint = "e";
         f.publicKeyID = "x";
       }),
       kTokenEndpoint},
      {"federation and service account", with([](CreateFlags& f) {
         f.federationID = "x";
         f.serviceAccountID = "s";
       }),
       kOneType},
      {"federation and credentials file", with([](CreateFlags& f) {
         f.federationEndpoint = "x";
         f.serviceAccountFile = "c";
       }),
       kOneType},
      {"account flags and credentials file", with([](CreateFlags& f) {
         f.serviceAccountID = "s";
         f.serviceAccountFile = "c";
       }),
       kFileAlone},
      {"subject credentials and key", with([](CreateFlags& f) {
         f.serviceAccountID = "s";
         f.federatedSubjectCredentialsFilePath = "p";
         f.privateKeyFilePath = "k";
       }),
       kSubjectOrKey},
      {"subject credentials without account", with([](CreateFlags& f) { f.federatedSubjectCredentialsFilePath = "p"; }),
       kNeedsAccount},
      {"public key without account", with([](CreateFlags& f) { f.publicKeyID = "k"; }), kNeedsAccount},
      {"key file without account", with([](CreateFlags& f) { f.privateKeyFile = "k"; }), kNeedsAccount},
      {"account with key", with([](CreateFlags& f) {
         f.serviceAccountID = "s";
         f.publicKeyID = "k";
         f.privateKeyFile = "a";
         f.privateKeyFilePath = "b";
       }),
       nullptr},
      {"account with subject credentials", with([](CreateFlags& f) {
         f.serviceAccountID = "s";
         f.federatedSubjectCredentialsFilePath = "p";
       }),
       nullptr},
      {"credentials file and path", with([](CreateFlags& f) {
         f.serviceAccountFile = "a";
         f.serviceAccountFilePath = "b";
       }),
       nullptr},
      {"federation alone", with([](CreateFlags& f) {
         f.federationID = "x";
         f.skipAuth = true;
       }),
       nullptr},
  };
  for (const Case& c : cases) {
    Error err = checkFlagRules(c.flags);
    if (c.want == nullptr) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
      continue;
    }
    EXPECT_EQ(err.Message(), c.want) << c.name;
    EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(err), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::cli::profile

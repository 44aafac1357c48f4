#include "cli/custom/registry/credhelper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/io/io.h"

namespace tarvix::registry {
namespace {

// size zero bytes, then the end: /dev/zero cut short.
class Zeros : public io::Reader {
 public:
  explicit Zeros(size_t size) : left_(size) {}
  Error Read(std::string& out, size_t max) override {
    const size_t n = std::min(max, left_);
    out.assign(n, '\0');
    left_ -= n;
    return Error();
  }

 private:
  size_t left_;
};

// A read that fails, as standard input that is a directory does.
class Failing : public io::Reader {
 public:
  Error Read(std::string& out, size_t) override {
    out.clear();
    return errors::New("read /dev/stdin: is a directory");
  }
};

// The address is one short token: an input that gives none within a few
// kilobytes is refused before the token is fetched.
TEST(CredentialGetTest, ReadsOneShortAddress) {
  struct Case {
    const char* name;
    std::shared_ptr<io::Reader> in;
    std::string wantOut;    // or
    std::string wantError;  // a prefix
    std::string token = "t0k";
  };
  const Case cases[] = {
      {"address after blank lines", std::make_shared<io::StringReader>(" \n\n cr.tarvix.cloud extra\n"),
       "{\"ServerURL\":\"cr.tarvix.cloud\",\"Username\":\"iam\",\"Secret\":\"t0k\"}\n", ""},
      {"address at the end of the input", std::make_shared<io::StringReader>("cr.tarvix.cloud"),
       "{\"ServerURL\":\"cr.tarvix.cloud\",\"Username\":\"iam\",\"Secret\":\"t0k\"}\n", ""},
      {"empty input", std::make_shared<io::StringReader>(""), "", "unexpected EOF"},
      {"only blanks", std::make_shared<io::StringReader>(" \n\t\n"), "", "unexpected EOF"},
      {"a failed read", std::make_shared<Failing>(), "", "read /dev/stdin: is a directory"},
      {"endless zeros", std::make_shared<Zeros>(size_t{64} << 20), "",
       "exceeds the size limit of 4096 bytes"},
      {"a long line", std::make_shared<io::StringReader>(std::string(5000, 'a') + "\n"), "",
       "exceeds the size limit of 4096 bytes"},
      {"an address that is not UTF-8", std::make_shared<io::StringReader>("cr.eu-north1.tarvix.cloud/\xff\n"), "",
       "invalid UTF-8 in the registry address: \"cr.eu-north1.tarvix.cloud/\\xff\""},
      {"a token that is not UTF-8", std::make_shared<io::StringReader>("cr.tarvix.cloud\n"), "",
       "encode the credentials: the token is not UTF-8", "t0k\xe9"},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    int fetched = 0;
    CredentialGetOptions opts;
    opts.in = c.in;
    opts.out = out;
    opts.bearerToken = [&fetched, &c](const Context&) -> Result<auth::BearerToken> {
      ++fetched;
      auth::BearerToken token;
      token.Token = c.token;
      return token;
    };
    Error err = RunCredentialGet(Context::Background(), opts);
    if (c.wantError.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
      EXPECT_EQ(out->str(), c.wantOut) << c.name;
    } else {
      ASSERT_TRUE(err) << c.name;
      EXPECT_EQ(err.Message(), c.wantError) << c.name;
      EXPECT_EQ(fetched, c.token == "t0k" ? 0 : 1) << c.name;
      EXPECT_EQ(out->str(), "") << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvix::registry

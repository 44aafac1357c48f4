/*
 * Tests the dialer against a fake factory that records each connection it makes, so no network is
 * needed. The tests count the recorded connections to prove sharing, read their resolved settings
 * to prove which options arrived, and check their closed flags after the dialer closes. Close
 * errors are set by address before the dial, because each fake takes its error when it is made.
 */
#include "sdk/conn/dialer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "sdk/status/status.h"

namespace tarvix::conn {
namespace {

// Calls on it succeed at once without touching the reply; only its address, settings and close
// behaviour matter here.
class fakeConn : public ClientConn {
 public:
  fakeConn(Address address, DialSettings settings, Error closeErr)
      : address(std::move(address)), settings(std::move(settings)), closeErr_(std::move(closeErr)) {}
  Error Invoke(const Context&, const std::string&, const pipeline::Message&, pipeline::Message&,
               const pipeline::CallOptions&) override {
    return Error();
  }
  Error Close() override {
    closed = true;
    return closeErr_;
  }
  Address address;
  DialSettings settings;
  std::atomic<bool> closed{false};

 private:
  Error closeErr_;
};

struct fakeFactory {
  // Guards made and closeErrors while factory calls overlap; the tests read made without it once
  // their dialling threads have joined.
  std::mutex mu;
  std::vector<std::shared_ptr<fakeConn>> made;
  std::map<Address, Error> closeErrors;

  ConnFactory Factory() {
    // The returned function captures this, so the fakeFactory must outlive the dialer's last dial.
    return [this](const Address& address, const std::vector<DialOption>& opts) -> Result<std::shared_ptr<ClientConn>> {
      // Give concurrent callers time to pile up on the dial in progress.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard lock(mu);
      Error closeErr = closeErrors.count(address) ? closeErrors[address] : Error();
      auto c = std::make_shared<fakeConn>(address, ResolveDialSettings(opts), closeErr);
      made.push_back(c);
      return std::shared_ptr<ClientConn>(c);
    };
  }
};

TEST(DialerTest, OneConnectionPerAddress) {
  fakeFactory f;
  auto d = NewDialer(sdklog::Logger(), {}, f.Factory());
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<ClientConn>> got(10);
  for (int i = 0; i < 10; ++i) {
    // Each thread writes only its own element of got, so the vector needs no lock.
    threads.emplace_back([&, i] {
      auto c = d->Dial(Context::Background(), "compute.api.example:443");
      if (c.ok()) got[i] = *c;
    });
  }
  for (auto& t : threads) t.join();
  // Holds for a caller at any moment: during the dial it waits on the flight, and after it the
  // stored connection is found.
  ASSERT_EQ(f.made.size(), 1u);
  for (const auto& c : got) EXPECT_EQ(c, got[0]);

  struct Case {
    Address address;
    size_t connections;
  };
  // The counts are running totals that include the connection made above. Addresses are compared
  // as exact text, so a change of case or port makes a new connection, while the repeated last
  // address leaves the total at 3.
  const std::vector<Case> cases = {
      {"compute.api.example:443", 1},
      {"COMPUTE.api.example:443", 2},
      {"compute.api.example:444", 3},
      {"compute.api.example:444", 3},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(d->Dial(Context::Background(), c.address).ok()) << c.address;
    EXPECT_EQ(f.made.size(), c.connections) << c.address;
  }
}

TEST(DialerTest, AddressOptionsReachOnlyTheirAddress) {
  fakeFactory f;
  auto d = NewDialer(sdklog::Logger(),
                     {WithTransportSecurity(TransportSecurity::TLS), WithUserAgent("ua"),
                      WithAddressOptions("a:1", {WithTransportSecurity(TransportSecurity::Insecure)}),
                      WithAddressOptions("b:2", {WithTransportSecurity(TransportSecurity::TLSNoVerify)})},
                     f.Factory());
  struct Case {
    Address address;
    TransportSecurity security;
  };
  // For "a:1" the list resolves TLS first and then the appended Insecure, which wins. "a:10" shows
  // that the match is on the whole address and not on a prefix, and "c:3" that an address without
  // options of its own keeps the general ones.
  const std::vector<Case> cases = {
      {"a:1", TransportSecurity::Insecure},
      {"b:2", TransportSecurity::TLSNoVerify},
      {"c:3", TransportSecurity::TLS},
      {"a:10", TransportSecurity::TLS},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(d->Dial(Context::Background(), c.address).ok()) << c.address;
    const auto& made = f.made.back();
    EXPECT_EQ(made->address, c.address);
    EXPECT_EQ(made->settings.security, c.security) << c.address;
    // The user agent comes from the general options, so address options add to them rather than
    // replace the list.
    EXPECT_EQ(made->settings.userAgent, "ua") << c.address;
  }
}

TEST(DialerTest, CloseOnceAndRefuseAfterwards) {
  fakeFactory f;
  f.closeErrors["a:1"] = status::NewError(status::Code::Canceled, "grpc: the client connection is closing");
  f.closeErrors["b:2"] = errors::New("socket trouble");
  auto d = NewDialer(sdklog::Logger(), {}, f.Factory());
  for (const Address a : {"a:1", "b:2", "c:3"}) ASSERT_TRUE(d->Dial(Context::Background(), a).ok());
  const Error err = d->Close();
  // "a:1" fails with Canceled and is left out and "c:3" closes without error, so the joined error
  // holds the message of "b:2" alone.
  EXPECT_EQ(err.Message(), "close connection to b:2: socket trouble") << "a closing connection is no failure";
  // The errors of "a:1" and "b:2" must not stop the loop before it reaches "c:3".
  for (const auto& c : f.made) EXPECT_TRUE(c->closed) << c->address;
  // The second close returns no error and does not repeat the first one's failure.
  EXPECT_FALSE(d->Close());
  auto after = d->Dial(Context::Background(), "a:1");
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), ErrDialerClosed());
  EXPECT_EQ(after.error().Message(), "dialer is closed");

  // A dialer that never dialled closes without error and still refuses dials afterwards.
  auto empty = NewDialer(sdklog::Logger(), {}, f.Factory());
  EXPECT_FALSE(empty->Close());
  EXPECT_FALSE(empty->Dial(Context::Background(), "a:1").ok());
}

TEST(DialerTest, FailedDialIsNotRemembered) {
  int calls = 0;
  auto d = NewDialer(sdklog::Logger(), {},
                     [&](const Address&, const std::vector<DialOption>&) -> Result<std::shared_ptr<ClientConn>> {
                       // Only the first call fails. The second dial succeeds because an error is
                       // neither stored as a connection nor kept in the flight map, so the factory
                       // runs twice.
                       if (++calls == 1) return errors::New("bad target");
                       return std::shared_ptr<ClientConn>(std::make_shared<fakeConn>("a:1", DialSettings{}, Error()));
                     });
  EXPECT_EQ(d->Dial(Context::Background(), "a:1").error().Message(), "bad target");
  EXPECT_TRUE(d->Dial(Context::Background(), "a:1").ok());
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tarvix::conn

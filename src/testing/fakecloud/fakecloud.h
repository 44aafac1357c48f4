// The fake cloud: a gRPC server for tests that serves every method of every
// service registered in the process's descriptor pool, without code per
// service.
//
// It listens on a free loopback port, with TLS under a throw-away CA or in
// plaintext. Resources and operations behave generically by method shape
// (see store.h); every call is recorded in a journal; tests inject faults,
// metadata, trailers and delays per method and decide how the operations a
// method starts end. Clients reach it by sending every service to Address()
// (for the CLI: ZORP_OVERRIDE_RESOLVERS="*=<address>", trusting CACertPEM()
// through the gRPC roots setting, or with ";insecure" in plaintext).
//
// Methods are named by their gRPC path "/tarvix.compute.v1.DiskService/Get";
// "tarvix.compute.v1.DiskService.Get" is accepted too.
#pragma once

#include <grpcpp/support/status.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "testing/fakecloud/fault.h"
#include "testing/fakecloud/journal.h"
#include "testing/fakecloud/test_pki.h"

namespace google::protobuf {
class Message;
}

namespace tarvix::fakecloud {

class Store;

struct Options {
  // TLS under a throw-away CA made at start; false serves plaintext.
  bool tls = true;
  // The names of the server certificate.
  PKIOptions pki;
  // The loopback port; 0 picks a free one.
  int port = 0;
  // Called with every call as it is recorded, from the server's threads,
  // one call at a time; for a process that shows the calls as they come.
  std::function<void(const Call&)> onCall;
};

class FakeCloud {
 public:
  // Answers a method instead of the generic semantics; response is a fresh
  // message of the method's response type.
  using Handler =
      std::function<grpc::Status(const google::protobuf::Message& request, google::protobuf::Message& response)>;

  static Result<std::unique_ptr<FakeCloud>> Start(const Options& options = {});
  ~FakeCloud();
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  // "127.0.0.1:<port>".
  std::string Address() const;
  int Port() const;
  bool TLS() const;
  // The PEM certificate of the CA that signed the server's certificate;
  // empty in plaintext.
  const std::string& CACertPEM() const;

  // Queues a fault for a method; faults apply in the order queued, each for
  // its number of calls. The method "*" stands for every method without a
  // queue of its own.
  void InjectFault(std::string_view method, Fault fault);
  void ClearFaults();
  void SetOperationBehavior(std::string_view method, OperationBehavior behavior);
  void SetHandler(std::string_view method, Handler handler);

  // Every call received so far, in order of arrival.
  std::vector<Call> Calls() const;
  std::vector<Call> CallsTo(std::string_view method) const;
  void ClearJournal();

  // The resources and operations.
  Store& State();

  // Stops serving; calls in flight are cancelled. Also done on destruction.
  void Shutdown();

  class Impl;

 private:
  explicit FakeCloud(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The gRPC path of a method named "/a.B/C", "a.B/C" or "a.B.C"; "*" stays.
std::string MethodPath(std::string_view method);

}  // namespace tarvix::fakecloud

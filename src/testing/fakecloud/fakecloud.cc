/*
 * Runs a generic gRPC server that finds each method's descriptor by name and answers it without
 * generated service code. GenericService makes one UnaryReactor per call; the reactor reads the
 * request, has Impl::Handle decide the whole Outcome, waits out the delay and sends it. Handle
 * journals the call first, then lets a queued fault, a test's handler or the store supply the
 * answer, in that order. The setters and Handle share the maps of Impl under mu, keyed by the form
 * MethodPath gives.
 */
#include "testing/fakecloud/fakecloud.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <grpcpp/alarm.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/byte_buffer.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

#include "sdk/schemadocs/any_types.h"
#include "sdk/schemadocs/schema_pool.h"
#include "testing/fakecloud/status.h"
#include "testing/fakecloud/store.h"

namespace tarvix::fakecloud {

namespace pb = google::protobuf;

// Brings the accepted spellings to the one form used as map key, the form in which gRPC reports a
// call's method. "a.B.C" first becomes "/a.B.C", then its last dot turns into a slash: "/a.B/C".
std::string MethodPath(std::string_view method) {
  if (method == "*" || method.starts_with("/")) return std::string(method);
  std::string path(1, '/');
  path.append(method);
  if (method.find('/') == std::string_view::npos) {
    // "a.B.C": the last dot separates the method from the service.
    if (const std::size_t dot = path.rfind('.'); dot != std::string::npos) path[dot] = '/';
  }
  return path;
}

namespace {

// "/a.B/C" as the descriptor name "a.B.C".
std::string FullMethodName(const std::string& path) {
  std::string name = path.starts_with("/") ? path.substr(1) : path;
  const std::size_t slash = name.find('/');
  if (slash != std::string::npos) name[slash] = '.';
  return name;
}

// Empty when the message cannot be printed, so a journal entry then has its bytes but no JSON.
// Keys keep the spelling of the .proto file, such as parent_id rather than parentId.
std::string ToJSON(const pb::Message& m) {
  pb::util::JsonPrintOptions options;
  options.preserve_proto_field_names = true;
  std::string json;
  if (!schemadocs::MessageToJson(m, &json, options).ok()) return std::string();
  return json;
}

}  // namespace

// What one call gets back.
struct Outcome {
  grpc::Status status;
  grpc::ByteBuffer response;
  MetadataList initialMetadata;
  MetadataList trailingMetadata;
  std::chrono::milliseconds delay{0};
  bool trailersOnly = false;
};

class FakeCloud::Impl {
 public:
  // Everything that decides a call's answer, done when its request arrives.
  Outcome Handle(grpc::GenericCallbackServerContext& ctx, const grpc::ByteBuffer& buffer);

  // remaining counts down from fault.times as calls take the fault. A times of zero or less is not
  // counted down, so that fault stays at the head of its queue until ClearFaults.
  struct QueuedFault {
    Fault fault;
    int remaining = 0;
  };

  // The fault for the next call of the method; a default one when none is
  // queued.
  Fault TakeFault(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu);
    // The method's own queue goes first; "*" is tried when that queue is absent or used up.
    // Emptied queues stay in the map, hence the empty check.
    for (const std::string& key : {path, std::string("*")}) {
      auto it = faults.find(key);
      if (it == faults.end() || it->second.empty()) continue;
      QueuedFault& front = it->second.front();
      // Copied before the pop destroys the entry. With times 2, the first call leaves remaining at
      // 1 and the second brings it to 0 and removes the fault.
      Fault f = front.fault;
      if (front.fault.times > 0 && --front.remaining == 0) it->second.pop_front();
      return f;
    }
    return Fault{};
  }

  std::mutex mu;
  std::map<std::string, std::deque<QueuedFault>> faults;
  std::map<std::string, std::shared_ptr<const Handler>> handlers;
  std::map<std::string, OperationBehavior> operationBehaviors;

  Store store;
  Journal journal;
  // Set in Start before the server runs and read without a lock after that; onCallMu makes the
  // callbacks run one at a time.
  std::function<void(const Call&)> onCall;
  std::mutex onCallMu;
  TestPKI pki;
  bool tls = false;
  int port = 0;
  std::unique_ptr<grpc::CallbackGenericService> service;
  std::unique_ptr<grpc::Server> server;
};

// Records the call, then checks the method, its shape and the decoding before a fault is taken, so
// a call refused for one of those uses up no queued fault.
Outcome FakeCloud::Impl::Handle(grpc::GenericCallbackServerContext& ctx, const grpc::ByteBuffer& buffer) {
  Outcome out;
  Call call;
  call.method = ctx.method();
  call.authority = ctx.host();
  for (const auto& [key, value] : ctx.client_metadata()) {
    call.metadata.emplace_back(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
  }
  std::vector<grpc::Slice> slices;
  if (buffer.Dump(&slices).ok()) {
    for (const grpc::Slice& s : slices) call.requestBytes.append(reinterpret_cast<const char*>(s.begin()), s.size());
  }

  const pb::MethodDescriptor* method =
      schemadocs::FindMethod(FullMethodName(call.method));
  std::unique_ptr<pb::Message> request;
  if (method != nullptr) {
    request.reset(pb::MessageFactory::generated_factory()->GetPrototype(method->input_type())->New());
    if (request->ParseFromString(call.requestBytes)) {
      call.requestJSON = ToJSON(*request);
    } else {
      // A null request with a known method marks a request that did not decode; the refusal waits
      // until the call is in the journal.
      request.reset();
    }
  }
  // Both are taken out now because call is moved into the journal below.
  const std::string path = call.method;
  const std::string resetMask = call.Value("x-resetmask");
  if (onCall) {
    std::lock_guard<std::mutex> lock(onCallMu);
    onCall(call);
  }
  journal.Add(std::move(call));

  if (method == nullptr) {
    out.status = grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "unknown method " + path);
    return out;
  }
  if (method->client_streaming() || method->server_streaming()) {
    out.status = grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "the fake cloud serves unary methods only");
    return out;
  }
  if (request == nullptr) {
    out.status = grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "the request does not decode");
    return out;
  }

  // A fault with code OK still lends its metadata, trailers and delay to the normal answer below.
  Fault fault = TakeFault(path);
  out.initialMetadata = std::move(fault.initialMetadata);
  out.trailingMetadata = std::move(fault.trailingMetadata);
  out.delay = fault.delay;
  out.trailersOnly = fault.trailersOnly;
  if (fault.code != grpc::StatusCode::OK) {
    out.status = StatusWithDetails(fault.code, fault.message, fault.details);
    return out;
  }

  std::shared_ptr<const Handler> handler;
  OperationBehavior behavior;
  {
    // Held for the lookups alone: the handler runs without mu and may itself call InjectFault or
    // SetHandler without deadlock. The shared pointer keeps it alive if its map entry is replaced
    // meanwhile.
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = handlers.find(path); it != handlers.end()) handler = it->second;
    if (auto it = operationBehaviors.find(path); it != operationBehaviors.end()) behavior = it->second;
  }
  std::unique_ptr<pb::Message> response(
      pb::MessageFactory::generated_factory()->GetPrototype(method->output_type())->New());
  out.status = handler ? (*handler)(*request, *response) : store.Serve(*method, *request, *response, behavior, resetMask);
  if (out.status.ok()) {
    const std::string bytes = response->SerializeAsString();
    grpc::Slice slice(bytes);
    out.response = grpc::ByteBuffer(&slice, 1);
  }
  return out;
}

namespace {

// One call of a unary method: read the request, decide, wait the delay,
// answer. Deletes itself when gRPC is done with it.
class UnaryReactor final : public grpc::ServerGenericBidiReactor {
 public:
  UnaryReactor(FakeCloud::Impl* impl, grpc::GenericCallbackServerContext* ctx) : impl_(impl), ctx_(ctx) {
    StartRead(&request_);
  }

  void OnReadDone(bool ok) override {
    if (!ok) {
      Finish(grpc::Status(grpc::StatusCode::INTERNAL, "the call carried no request"));
      return;
    }
    outcome_ = impl_->Handle(*ctx_, request_);
    if (outcome_.delay.count() > 0) {
      // The lock makes checking cancelled_ and setting the alarm one step for OnCancel: a cancel
      // comes either before, and the answer goes out at once, or after, and finds an alarm to
      // cancel.
      std::lock_guard<std::mutex> lock(mu_);
      if (!cancelled_) {
        waiting_ = true;
        // The callback runs on expiry and on Cancel alike and ignores which it was, so Respond
        // runs once in both cases.
        alarm_.Set(std::chrono::system_clock::now() + outcome_.delay, [this](bool) { Respond(); });
        return;
      }
    }
    Respond();
  }

  // A cancelled call (client deadline, server shutdown) stops waiting.
  void OnCancel() override {
    std::lock_guard<std::mutex> lock(mu_);
    cancelled_ = true;
    if (waiting_) alarm_.Cancel();
  }

  // gRPC calls this last, once the call is finished, so nothing may touch the reactor afterwards.
  void OnDone() override { delete this; }

 private:
  void Respond() {
    if (!outcome_.status.ok() && outcome_.trailersOnly) {
      // No header frame: everything travels with the status.
      for (const auto& [key, value] : outcome_.initialMetadata) ctx_->AddTrailingMetadata(key, value);
    } else {
      // gRPC sends these in a header frame of their own, also before a
      // failing status.
      for (const auto& [key, value] : outcome_.initialMetadata) ctx_->AddInitialMetadata(key, value);
    }
    for (const auto& [key, value] : outcome_.trailingMetadata) ctx_->AddTrailingMetadata(key, value);
    if (outcome_.status.ok()) {
      StartWriteAndFinish(&outcome_.response, grpc::WriteOptions(), grpc::Status::OK);
    } else {
      Finish(outcome_.status);
    }
  }

  FakeCloud::Impl* impl_;
  grpc::GenericCallbackServerContext* ctx_;
  grpc::ByteBuffer request_;
  Outcome outcome_;
  grpc::Alarm alarm_;
  std::mutex mu_;
  bool waiting_ = false;
  bool cancelled_ = false;
};

class GenericService final : public grpc::CallbackGenericService {
 public:
  explicit GenericService(FakeCloud::Impl* impl) : impl_(impl) {}
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* ctx) override {
    return new UnaryReactor(impl_, ctx);
  }

 private:
  FakeCloud::Impl* impl_;
};

}  // namespace

Result<std::unique_ptr<FakeCloud>> FakeCloud::Start(const Options& options) {
  auto impl = std::make_unique<Impl>();
  impl->tls = options.tls;
  impl->onCall = options.onCall;
  std::shared_ptr<grpc::ServerCredentials> credentials;
  if (options.tls) {
    Result<TestPKI> pki = GenerateTestPKI(options.pki);
    if (!pki.ok()) return errors::Wrap(pki.error(), "start fake cloud");
    impl->pki = std::move(pki).value();
    grpc::SslServerCredentialsOptions ssl;
    ssl.pem_key_cert_pairs.push_back({impl->pki.serverKeyPEM, impl->pki.serverCertPEM});
    credentials = grpc::SslServerCredentials(ssl);
  } else {
    credentials = grpc::InsecureServerCredentials();
  }
  // The raw pointer stays good because Impl is on the heap: moving the unique_ptr into FakeCloud
  // does not move Impl.
  impl->service = std::make_unique<GenericService>(impl.get());

  grpc::ServerBuilder builder;
  const std::string listen = "127.0.0.1:" + std::to_string(options.port);
  // gRPC writes the bound port into impl->port when the server is built, which turns a requested
  // port 0 into the real one; it stays 0 when binding fails.
  builder.AddListeningPort(listen, credentials, &impl->port);
  builder.RegisterCallbackGenericService(impl->service.get());
  impl->server = builder.BuildAndStart();
  if (impl->server == nullptr || impl->port == 0) {
    return errors::New("start fake cloud: cannot listen on " + listen);
  }
  return std::unique_ptr<FakeCloud>(new FakeCloud(std::move(impl)));
}

FakeCloud::FakeCloud(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FakeCloud::~FakeCloud() { Shutdown(); }

// The deadline of now cancels calls in flight, which also ends delays through OnCancel, so Wait
// does not sit out a 30-second fault. Resetting the server makes a second Shutdown, such as the
// destructor's, return at once.
void FakeCloud::Shutdown() {
  if (impl_->server == nullptr) return;
  impl_->server->Shutdown(std::chrono::system_clock::now());
  impl_->server->Wait();
  impl_->server.reset();
}

std::string FakeCloud::Address() const { return "127.0.0.1:" + std::to_string(impl_->port); }
int FakeCloud::Port() const { return impl_->port; }
bool FakeCloud::TLS() const { return impl_->tls; }
const std::string& FakeCloud::CACertPEM() const { return impl_->pki.caCertPEM; }

void FakeCloud::InjectFault(std::string_view method, Fault fault) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const int times = fault.times;
  impl_->faults[MethodPath(method)].push_back({std::move(fault), times});
}

void FakeCloud::ClearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.clear();
}

void FakeCloud::SetOperationBehavior(std::string_view method, OperationBehavior behavior) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->operationBehaviors[MethodPath(method)] = std::move(behavior);
}

void FakeCloud::SetHandler(std::string_view method, Handler handler) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->handlers[MethodPath(method)] = std::make_shared<const Handler>(std::move(handler));
}

std::vector<Call> FakeCloud::Calls() const { return impl_->journal.All(); }
std::vector<Call> FakeCloud::CallsTo(std::string_view method) const { return impl_->journal.Of(MethodPath(method)); }
void FakeCloud::ClearJournal() { impl_->journal.Clear(); }

Store& FakeCloud::State() { return impl_->store; }

}  // namespace tarvix::fakecloud

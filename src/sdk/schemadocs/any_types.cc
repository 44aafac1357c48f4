#include "sdk/schemadocs/any_types.h"

#include <google/protobuf/util/type_resolver.h>
#include <google/protobuf/util/type_resolver_util.h>

#include <memory>

#include "sdk/schemadocs/schema_pool.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

constexpr std::string_view kTypeURLPrefix = "type.googleapis.com";

// Protobuf's resolver over the generated pool, which finds only registered
// types: the type of a URL is registered first.
class RegisteringResolver final : public pb::util::TypeResolver {
 public:
  RegisteringResolver()
      : pool_(pb::util::NewTypeResolverForDescriptorPool(std::string(kTypeURLPrefix),
                                                         pb::DescriptorPool::generated_pool())) {}

  pb::util::Status ResolveMessageType(const std::string& typeURL, pb::Type* type) override {
    Register(typeURL);
    return pool_->ResolveMessageType(typeURL, type);
  }

  pb::util::Status ResolveEnumType(const std::string& typeURL, pb::Enum* type) override {
    Register(typeURL);
    return pool_->ResolveEnumType(typeURL, type);
  }

 private:
  static void Register(std::string_view typeURL) {
    // The resolver reads the options of every type it converts by
    // reflection: their extensions must be known.
    RegisterOptionFiles();
    const std::size_t slash = typeURL.rfind('/');
    if (slash != std::string_view::npos) RegisterFileOf(typeURL.substr(slash + 1));
  }

  std::unique_ptr<pb::util::TypeResolver> pool_;
};

pb::util::TypeResolver* Resolver() {
  static auto* resolver = new RegisteringResolver();
  return resolver;
}

std::string TypeURL(const pb::Message& message) {
  return std::string(kTypeURLPrefix) + "/" + message.GetDescriptor()->full_name();
}

bool InGeneratedPool(const pb::Message& message) {
  return message.GetDescriptor()->file()->pool() == pb::DescriptorPool::generated_pool();
}

class RegisteringFinder final : public pb::TextFormat::Finder {
 public:
  const pb::Descriptor* FindAnyType(const pb::Message& message, const std::string& prefix,
                                    const std::string& name) const override {
    if (InGeneratedPool(message)) RegisterFileOf(name);
    return Finder::FindAnyType(message, prefix, name);
  }
};

}  // namespace

pb::util::Status JsonToMessage(std::string_view json, pb::Message* message,
                               const pb::util::JsonParseOptions& options) {
  if (!InGeneratedPool(*message)) return pb::util::JsonStringToMessage(json, message, options);
  std::string binary;
  pb::util::Status status = pb::util::JsonToBinaryString(Resolver(), TypeURL(*message), json, &binary, options);
  if (status.ok() && !message->ParseFromString(binary)) {
    status = pb::util::InvalidArgumentError("JSON transcoder produced invalid protobuf output.");
  }
  return status;
}

pb::util::Status MessageToJson(const pb::Message& message, std::string* json,
                               const pb::util::JsonPrintOptions& options) {
  if (!InGeneratedPool(message)) return pb::util::MessageToJsonString(message, json, options);
  return pb::util::BinaryToJsonString(Resolver(), TypeURL(message), message.SerializeAsString(), json, options);
}

const pb::TextFormat::Finder* AnyTypeFinder() {
  static const auto* finder = new RegisteringFinder();
  return finder;
}

}  // namespace tarvix::schemadocs

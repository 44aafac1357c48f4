/*
 * Turns the packed details of a failed RPC into typed Detail values and wraps the error with them
 * and the request ID. UnaryClientInterceptor is the entry on the call path: it captures the
 * response metadata, settles where the request ID comes from and passes both to FromRPCError. From
 * there the details go through collectServiceErrors and NewDetailFromAny, which check the type and
 * parse, to NewDetail, which copies the fields. FromError is the entry for errors without
 * metadata. Both entries return an error that is already wrapped as it is, so passing through
 * twice does no harm.
 */
#include "sdk/serviceerror/convert.h"

#include <fmt/format.h>
#include <google/protobuf/any.pb.h>

#include "base/text/quote.h"
#include "tarvix/common/v1/error.pb.h"

namespace tarvix::serviceerror {
namespace {

namespace pb = common::v1;

template <class V>
std::vector<std::string> strings(const V& repeated) {
  return std::vector<std::string>(repeated.begin(), repeated.end());
}

// Maps the one detail that is set in the message to its own struct. The structs are filled by
// position and many fields are strings, so two swapped arguments would still compile; keep the
// order in step with the struct declarations. There is no default label, which lets compilers warn
// when the schema gains a case.
DetailBody bodyOf(const pb::ServiceError& m) {
  switch (m.details_case()) {
    case pb::ServiceError::kBadRequest: {
      BadRequest d;
      for (const auto& v : m.bad_request().violations()) {
        d.violations.push_back({v.field(), v.message(), strings(v.related_fields())});
      }
      return d;
    }
    case pb::ServiceError::kBadResourceState:
      return BadResourceState{m.bad_resource_state().resource_id(), m.bad_resource_state().message()};
    case pb::ServiceError::kResourceNotFound:
      return ResourceNotFound{m.resource_not_found().resource_id()};
    case pb::ServiceError::kResourceAlreadyExists:
      return ResourceAlreadyExists{m.resource_already_exists().resource_id()};
    case pb::ServiceError::kOutOfRange:
      return OutOfRange{m.out_of_range().requested(), m.out_of_range().limit()};
    case pb::ServiceError::kPermissionDenied:
      return PermissionDenied{m.permission_denied().resource_id()};
    case pb::ServiceError::kResourceConflict:
      return ResourceConflict{m.resource_conflict().resource_id(), m.resource_conflict().message()};
    case pb::ServiceError::kOperationAborted:
      return OperationAborted{m.operation_aborted().resource_id(), m.operation_aborted().operation_id(),
                              m.operation_aborted().aborted_by_operation_id()};
    case pb::ServiceError::kOperationConflict:
      return OperationConflict{m.operation_conflict().resource_id(),
                               m.operation_conflict().conflicting_operation_id()};
    case pb::ServiceError::kTooManyRequests:
      return TooManyRequests{m.too_many_requests().violation()};
    case pb::ServiceError::kQuotaFailure: {
      QuotaFailure d;
      for (const auto& v : m.quota_failure().violations()) {
        // The order here is quota, message, limit, requested, region: the message comes second,
        // before the numbers.
        d.violations.push_back({v.quota(), v.message(), v.limit(), v.requested(), v.region()});
      }
      return d;
    }
    case pb::ServiceError::kNotEnoughResources: {
      NotEnoughResources d;
      for (const auto& v : m.not_enough_resources().violations()) {
        d.violations.push_back({v.resource_type(), v.message(), v.requested()});
      }
      return d;
    }
    case pb::ServiceError::kInternalError:
      return Internal{m.internal_error().request_id(), m.internal_error().trace_id()};
    case pb::ServiceError::DETAILS_NOT_SET:
      break;
  }
  // Reached when no detail is set. A kind of detail newer than this schema also ends here, since
  // protobuf parses it as an unknown field and leaves the case unset.
  return Unknown{};
}

// Accepts the bare full name or any prefix that ends in a slash before it. A longer name that
// merely ends in the same letters fails the slash test. The size comparison comes first so that
// the index of the character before the name cannot drop below zero.
bool namesServiceError(std::string_view typeURL) {
  if (typeURL == kServiceErrorFullName) return true;
  return typeURL.size() > kServiceErrorFullName.size() && typeURL.ends_with(kServiceErrorFullName) &&
         typeURL[typeURL.size() - kServiceErrorFullName.size() - 1] == '/';
}

// Gives the part after the last slash for the error text: "a/b/Name" becomes "Name", and text
// without a slash is returned whole. The result points into the argument and is valid no longer
// than it.
std::string_view messageName(std::string_view typeURL) {
  const size_t slash = typeURL.rfind('/');
  return slash == std::string_view::npos ? typeURL : typeURL.substr(slash + 1);
}

// Details from the error's own status come first, then the extra ones. Nothing is compared, so a
// detail present in both is listed twice.
std::vector<Detail> detailsOf(const tarvix::Error& err, const std::vector<status::PackedDetail>& extra) {
  std::vector<Detail> details;
  if (auto st = status::StatusFromError(err)) details = collectServiceErrors(st->details);
  for (auto& d : collectServiceErrors(extra)) details.push_back(std::move(d));
  return details;
}

}  // namespace

// A null message gives an empty Detail and not an error.
Detail NewDetail(std::shared_ptr<const pb::ServiceError> msg) {
  if (!msg) return Detail{};
  Detail d;
  d.service = msg->service();
  d.code = msg->code();
  // Cast by number, so the values of RetryType must match those of the schema's enum.
  d.retryType = static_cast<RetryType>(msg->retry_type());
  d.body = bodyOf(*msg);
  // Must come last: the move leaves msg null, and the lines above still read from it.
  d.source = std::move(msg);
  return d;
}

// The type is checked before parsing because the wire format does not name its type: the bytes of
// some other message could parse without an error and yield a meaningless detail.
Result<Detail> NewDetailFromAny(const status::PackedDetail& packed) {
  if (!namesServiceError(packed.typeURL)) {
    return errors::New(fmt::format("proto: mismatched message type: got {}, want {}",
                                   text::Quote(messageName(packed.typeURL)), text::Quote(kServiceErrorFullName)));
  }
  auto msg = std::make_shared<pb::ServiceError>();
  if (!msg->ParseFromString(packed.value)) return errors::New("proto: cannot parse invalid wire-format data");
  // Fields this schema does not know are of no use to the detail.
  msg->GetReflection()->MutableUnknownFields(msg.get())->Clear();
  return NewDetail(std::move(msg));
}

Result<Detail> NewDetailFromAny(const google::protobuf::Any& packed) {
  return NewDetailFromAny(status::PackedDetail{packed.type_url(), packed.value()});
}

// Entries of another type or with broken bytes are dropped without a word, and the rest keep their
// order. One bad detail thus does not hide the others.
std::vector<Detail> collectServiceErrors(const std::vector<status::PackedDetail>& packed) {
  std::vector<Detail> out;
  for (const auto& p : packed) {
    auto d = NewDetailFromAny(p);
    if (d) out.push_back(std::move(*d));
  }
  return out;
}

// Wraps only if there is a detail to show; otherwise the error comes back unchanged. In this
// namespace the plain Error is the wrapper type, while tarvix::Error is the general one.
tarvix::Error FromError(const tarvix::Error& err, const std::vector<status::PackedDetail>& extra) {
  if (!err) return err;
  if (errors::As<Error>(err)) return err;
  std::vector<Detail> details = detailsOf(err, extra);
  if (details.empty()) return err;
  return NewError(err, std::move(details), "");
}

// Unlike FromError it wraps even without details, so that the request ID is not lost. With
// neither, the wrapper holds an empty list and an empty ID.
tarvix::Error FromRPCError(const tarvix::Error& err, const metadata::MD& header,
                           const std::vector<status::PackedDetail>& extra) {
  if (!err) return err;
  if (errors::As<Error>(err)) return err;
  return NewError(err, detailsOf(err, extra), metadata::First(header, kRequestIDHeader));
}

tarvix::Error UnaryClientInterceptor(const Context& ctx, const std::string& method, const pipeline::Message& request,
                                     pipeline::Message& reply, const pipeline::CallOptions& opts,
                                     const pipeline::UnaryInvoker& next) {
  // Both are filled through pointers while next runs, so they have to live until it returns. The
  // captures are added to the caller's options and do not replace them.
  metadata::MD header, trailer;
  tarvix::Error err = next(ctx, method, request, reply,
                           pipeline::WithTrailerCapture(pipeline::WithHeaderCapture(opts, &header), &trailer));
  if (!err) return err;
  // A server that sets the request ID as a trailer still names the call.
  if (metadata::First(header, kRequestIDHeader).empty()) {
    // Reached only when the header has no ID or an empty one, so an ID in the header wins over one
    // in the trailer. The trailer's whole value list is put under the header's key, which lets
    // FromRPCError look in one place.
    auto fromTrailer = trailer.find(kRequestIDHeader);
    if (fromTrailer != trailer.end()) header[std::string(kRequestIDHeader)] = fromTrailer->second;
  }
  return FromRPCError(err, header);
}

}  // namespace tarvix::serviceerror

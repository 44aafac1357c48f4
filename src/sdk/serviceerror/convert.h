// Service errors from failed calls: the typed details are read from the
// ServiceError messages packed in a gRPC status, and the request ID from the
// call's response header metadata.
#pragma once

#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "sdk/metadata/metadata.h"
#include "sdk/pipeline/call.h"
#include "sdk/serviceerror/serviceerror.h"
#include "sdk/status/status.h"

namespace google::protobuf {
class Any;
}  // namespace google::protobuf

namespace tarvix::serviceerror {

inline constexpr std::string_view kServiceErrorFullName = "tarvix.common.v1.ServiceError";
inline constexpr std::string_view kRequestIDHeader = "x-request-id";

// The detail for the member set in msg's oneof; Unknown when none is set or
// msg is null.
Detail NewDetail(std::shared_ptr<const common::v1::ServiceError> msg);

// Unpacks a ServiceError (its type URL is the full name, or ends with "/"
// and the full name) and makes its detail; anything else is an error.
Result<Detail> NewDetailFromAny(const status::PackedDetail& packed);
Result<Detail> NewDetailFromAny(const google::protobuf::Any& packed);

// The details of the packed values that are service errors, in order; the
// others are dropped without a word.
std::vector<Detail> collectServiceErrors(const std::vector<status::PackedDetail>& packed);

// For errors that did not come from a call: a service error when err's
// status or extra holds a service error detail, else err itself.
tarvix::Error FromError(const tarvix::Error& err, const std::vector<status::PackedDetail>& extra = {});

// For the error of a call whose header metadata was captured: always a
// service error (details possibly empty) carrying the request ID; an error
// that already is one comes back unchanged; nil stays nil.
tarvix::Error FromRPCError(const tarvix::Error& err, const metadata::MD& header,
                           const std::vector<status::PackedDetail>& extra = {});

// Converts every failed call below it with FromRPCError.
tarvix::Error UnaryClientInterceptor(const Context& ctx, const std::string& method, const pipeline::Message& request,
                                     pipeline::Message& reply, const pipeline::CallOptions& opts,
                                     const pipeline::UnaryInvoker& next);

}  // namespace tarvix::serviceerror

// The result records of the log API operations: the decoded body in
// Response and the decoded response headers beside it.
#pragma once

#include <string>
#include <vector>

#include "o11y/lokiapi/json_record.h"
#include "o11y/lokiapi/optional.h"
#include "o11y/lokiapi/validate.h"

namespace tarvix::lokiapi {

// "Trace-Id" and "X-Trace-Id", each set only when the header was present.
template <class Body>
struct ResponseHeaders {
  LOKIAPI_FIELD(OptString, TraceID)
  LOKIAPI_FIELD(OptString, XTraceID)
  LOKIAPI_FIELD(Body, Response)

  // The body's check, its failure under the field "Response".
  errors::Error Validate() const {
    FieldErrors f;
    f.Add("Response", Response.Validate());
    return f.Result();
  }
};

// The records of the query, label and index-volume operations also carry
// the pieces of "X-Ch-Query-Id-Cold" and "X-Ch-Query-Id-Hot".
template <class Body>
struct QueryIDResponseHeaders {
  LOKIAPI_FIELD(OptString, TraceID)
  LOKIAPI_FIELD(std::vector<std::string>, XChQueryIDCold)
  LOKIAPI_FIELD(std::vector<std::string>, XChQueryIDHot)
  LOKIAPI_FIELD(OptString, XTraceID)
  LOKIAPI_FIELD(Body, Response)

  errors::Error Validate() const {
    FieldErrors f;
    f.Add("Response", Response.Validate());
    return f.Result();
  }
};

}  // namespace tarvix::lokiapi

// The answers of the bucket, workspace and command operations.
#pragma once

#include "o11y/lokiapi/data_list.h"
#include "o11y/lokiapi/headers.h"

namespace tarvix::lokiapi {

inline constexpr char kBucketName[] = "Bucket";
inline constexpr char kWorkspaceName[] = "Workspace";
inline constexpr char kBucketsName[] = "Buckets";
inline constexpr char kWorkspacesName[] = "Workspaces";

// A bucket name and a workspace name.
using Bucket = StringAlias<kBucketName>;
using Workspace = StringAlias<kWorkspaceName>;

using Buckets = DataList<Bucket, kBucketsName>;
using Workspaces = DataList<Workspace, kWorkspacesName>;

// A command text and its description.
struct CreateZORPCommandOK {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::string, Command)
  LOKIAPI_FIELD(std::string, Description)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

// The ID and address of a query created elsewhere.
struct CreateYTQueryOK {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::string, QueryID)
  LOKIAPI_FIELD(std::string, QueryURL)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

using BucketsHeaders = ResponseHeaders<Buckets>;
using WorkspacesHeaders = ResponseHeaders<Workspaces>;
using CreateZORPCommandOKHeaders = ResponseHeaders<CreateZORPCommandOK>;
using CreateYTQueryOKHeaders = ResponseHeaders<CreateYTQueryOK>;

}  // namespace tarvix::lokiapi

// The navigation of a REST API reference from an OpenAPI document: nested
// groups per area, version and resource, each endpoint a page named by its
// method and path.
#pragma once

#include <string>
#include <vector>


#include "base/errors/errors.h"
#include "cli/output/marshal/node.h"

namespace tarvix::cli::docs {

struct RestAPIEndpoint {
  std::string Namespace;  // "compute.v1.instances"
  std::string Method;     // "GET"
  std::string Path;       // "/compute/v1/instances/{id}"
};

// The endpoints of an OpenAPI document read from one local file: every
// operation under `paths`, read as PyYAML reads the document (merge keys
// bring their mapping's entries). A `$ref` that leaves the document fails,
// naming it; nothing else is ever opened. The file holds one document of
// UTF-8 text whose aliases neither loop nor expand beyond measure, and no
// mapping in it gives a key twice.
Result<std::vector<RestAPIEndpoint>> LoadOpenAPIEndpoints(const std::string& source);

// The namespace of an endpoint from its path: the segments up to the one
// after the first version segment ("v1", "v2alpha1"), joined by ".".
Result<RestAPIEndpoint> RestAPIServiceKey(const std::string& path, const std::string& method);

// The pages of the navigation: "rest-api/reference", then the groups.
marshal::Node RestAPIPages(std::vector<RestAPIEndpoint> endpoints);

// The run of `docs rest-api`: reads source and writes the navigation JSON to
// output (its directory created as needed).
Error GenerateRestAPIPages(const std::string& source, const std::string& output);

}  // namespace tarvix::cli::docs

/*
 * Builds the navigation of a REST API reference out of an OpenAPI document. GenerateRestAPIPages
 * runs the stages in order: LoadOpenAPIEndpoints yields a flat list of method, path and namespace,
 * RestAPIPages hangs that list on a tree of NamespaceNode keyed by namespace part, and
 * namespacePages renders the tree depth first. The whole document is checked before its paths are
 * walked, so the walk can count on unique keys and local references. Failures travel back as error
 * values, with the stage put in front of the message.
 */
#include "cli/custom/docs/rest_api.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/fs/atomic_write.h"
#include "base/io/io.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "base/yaml/document.h"
#include "cli/custom/docs/file_options.h"
#include "cli/output/marshal/json_writer.h"

namespace tarvix::cli::docs {

namespace {

// The operation keys of a path item, with the method names they stand for.
constexpr std::pair<const char*, const char*> kOperations[] = {
    {"get", "GET"},         {"put", "PUT"},   {"post", "POST"},   {"delete", "DELETE"},
    {"options", "OPTIONS"}, {"head", "HEAD"}, {"patch", "PATCH"}, {"trace", "TRACE"},
};

// Compiled once, on the first call. It is used with FullMatch, so a whole segment must fit: "v1"
// and "v2alpha1" do, "v1beta1" and "xv1" do not.
const RE2& versionPart() {
  static const RE2 re("v[0-9]+(?:alpha[0-9]+)?");
  return re;
}

// Unlisted methods share rank 8, after all listed ones, and endpointBefore then orders them by
// name. The loop bound and that last rank both equal the length of the table, so a new method
// changes all three.
int methodRank(const std::string& method) {
  static const char* const order[] = {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS", "TRACE"};
  for (int i = 0; i < 8; ++i) {
    if (method == order[i]) return i;
  }
  return 8;
}

// Only references inside the document are allowed: reading another file
// or a URL named by a document is not this command's business. Every text
// must be UTF-8, as the navigation written from it is JSON. A node used
// again through an alias is checked once.
Error checkDocument(const yamldoc::Node& node, std::unordered_set<const void*>& seen) {
  // The node is recorded before its children are visited, so coming back to it through an alias
  // ends here instead of descending again.
  if (!seen.insert(node.Identity()).second) return nullptr;
  if (node.IsScalar()) {
    if (!text::ValidUTF8(node.Text())) return yamldoc::FaultAt(node.Mark(), "invalid UTF-8");
  } else if (node.IsMapping()) {
    for (const auto& [key, value] : node.Members()) {
      if (Error err = checkDocument(key, seen)) return err;
      // The key counts at any depth, not only on a path item: a file reference inside a response
      // schema fails the load as well.
      if (key.IsScalar() && key.Text() == "$ref" && value.IsScalar()) {
        const std::string& ref = value.Text();
        if (ref.empty() || ref[0] != '#') {
          return errors::New("reference " + text::Quote(ref) + " points outside the document");
        }
      }
      if (Error err = checkDocument(value, seen)) return err;
    }
  } else if (node.IsSequence()) {
    for (const yamldoc::Node& item : node.Items()) {
      if (Error err = checkDocument(item, seen)) return err;
    }
  }
  return nullptr;
}

// The value under key in a mapping as PyYAML reads the mapping, its merge
// keys merged; none when it has no such key.
Result<std::optional<yamldoc::Node>> memberOf(const yamldoc::Node& map, std::string_view key) {
  std::vector<yamldoc::Node::Member> merged;
  auto entries = yamldoc::EntriesOf(map, merged);
  if (!entries.ok()) return entries.error();
  const yamldoc::Node* found = yamldoc::FindMember(**entries, key);
  // The node is copied out, since found may point into merged, which ends with this call.
  return found == nullptr ? std::nullopt : std::optional<yamldoc::Node>(*found);
}

// The node a local reference "#/a/b" names; none when it names nothing.
Result<std::optional<yamldoc::Node>> resolveLocal(const yamldoc::Node& doc, const std::string& ref) {
  if (ref == "#") return std::optional<yamldoc::Node>(doc);
  if (ref.rfind("#/", 0) != 0) return std::optional<yamldoc::Node>();
  std::optional<yamldoc::Node> at = doc;
  // The split comes before the unescaping, so an escaped slash stays inside its key:
  // "#/paths/~1vpc~1v1~1x" has two parts, "paths" and "/vpc/v1/x".
  for (std::string part : text::Split(ref.substr(2), "/")) {
    std::string key;
    for (size_t i = 0; i < part.size(); ++i) {
      // Both escapes are decoded in one pass from left to right, so "~01" becomes "~1" and not
      // "/". A "~" before anything else is kept as it is.
      if (part[i] == '~' && i + 1 < part.size() && (part[i + 1] == '0' || part[i + 1] == '1')) {
        key += part[i + 1] == '0' ? '~' : '/';
        ++i;
      } else {
        key += part[i];
      }
    }
    // Only mappings can be stepped into; a part that would index a sequence names nothing.
    if (!at->IsMapping()) return std::optional<yamldoc::Node>();
    auto next = memberOf(*at, key);
    if (!next.ok()) return next.error();
    if (!*next) return std::optional<yamldoc::Node>();
    at = std::move(*next);
  }
  return at;
}

// A path segment of the form "/{" marks the first parameter.
std::string beforeParameters(const std::string& path) {
  size_t at = path.find("/{");
  return at == std::string::npos ? path : path.substr(0, at);
}

// Orders the pages of one group. Paths containing "/operations" go last; then the text before the
// first parameter decides, then paths with a parameter come ahead of those without, then the
// method rank. So "DELETE /vpc/v1/x/{id}" precedes "GET /vpc/v1/x", because the parameter is
// compared before the method. The last two lines settle equal ranks: the same method falls back to
// the path, two unlisted methods to their names.
bool endpointBefore(const RestAPIEndpoint& a, const RestAPIEndpoint& b) {
  bool aOps = a.Path.find("/operations") != std::string::npos;
  bool bOps = b.Path.find("/operations") != std::string::npos;
  if (aOps != bOps) return !aOps;
  std::string aBase = beforeParameters(a.Path), bBase = beforeParameters(b.Path);
  if (aBase != bBase) return aBase < bBase;
  bool aParam = a.Path.find("/{") != std::string::npos;
  bool bParam = b.Path.find("/{") != std::string::npos;
  if (aParam != bParam) return aParam;
  int aRank = methodRank(a.Method), bRank = methodRank(b.Method);
  if (aRank != bRank) return aRank < bRank;
  if (a.Method == b.Method) return a.Path < b.Path;
  return a.Method < b.Method;
}

// One part of a namespace. A node can hold subgroups and endpoints at once, and it owns its whole
// subtree.
struct NamespaceNode {
  std::map<std::string, std::unique_ptr<NamespaceNode>> children;  // byte order
  std::vector<RestAPIEndpoint> services;
};

// Puts the subgroups ahead of the node's own endpoints. It sorts the services in place, which is
// why the node is not const.
marshal::Node namespacePages(NamespaceNode& node) {
  marshal::Node pages = marshal::Node::Array();
  for (auto& [part, child] : node.children) {
    marshal::Node sub = namespacePages(*child);
    if (sub.size() == 0) continue;
    marshal::Node group = marshal::Node::Object();
    group.Add("group", marshal::Node::String(part));
    group.Add("pages", std::move(sub));
    pages.Append(std::move(group));
  }
  std::stable_sort(node.services.begin(), node.services.end(), endpointBefore);
  for (const RestAPIEndpoint& e : node.services) pages.Append(marshal::Node::String(e.Method + " " + e.Path));
  return pages;
}

}  // namespace

Result<RestAPIEndpoint> RestAPIServiceKey(const std::string& path, const std::string& method) {
  std::vector<std::string> parts;
  // Empty segments are dropped, so doubled and trailing slashes do not matter to the namespace;
  // the Path in the result keeps them.
  for (std::string& s : text::Split(path, "/")) {
    if (!s.empty()) parts.push_back(std::move(s));
  }
  size_t version = 0;
  while (version < parts.size() && !RE2::FullMatch(parts[version], versionPart())) ++version;
  if (version == parts.size()) return errors::New("version not found. Path: " + path);
  if (version + 1 == parts.size()) return errors::New("resource not found after version. Path: " + path);
  // The end is one past the resource, which the check above guarantees to exist. For
  // "/compute/v1/instances/{id}" the version index is 1, so the first three parts give
  // "compute.v1.instances".
  std::vector<std::string> ns(parts.begin(), parts.begin() + static_cast<long>(version) + 2);
  return RestAPIEndpoint{text::Join(ns, "."), method, path};
}

Result<std::vector<RestAPIEndpoint>> LoadOpenAPIEndpoints(const std::string& source) {
  auto text = fs::ReadFile(source, io::kDocumentSizeLimit);
  if (!text.ok()) return errors::Wrap(text.error(), "load OpenAPI");
  auto loaded = yamldoc::LoadDocument(*text);
  if (!loaded.ok()) return errors::Wrap(loaded.error(), "load OpenAPI");
  const yamldoc::Node& doc = *loaded;
  if (!doc.IsMapping()) return errors::New("load OpenAPI: the document is not an object");
  std::unordered_set<const void*> seen;
  if (Error err = checkDocument(doc, seen)) return errors::Wrap(err, "load OpenAPI");
  // Which of two entries of a key the reference should list would be a
  // guess, and readers of the document differ on it.
  if (Error twice = yamldoc::CheckUniqueKeys(doc)) return errors::Wrap(twice, "load OpenAPI");
  std::vector<RestAPIEndpoint> endpoints;
  auto paths = memberOf(doc, "paths");
  if (!paths.ok()) return errors::Wrap(paths.error(), "load OpenAPI");
  // A document without paths is valid and gives an empty list, which leads to a navigation holding
  // only the reference page.
  if (!*paths || (*paths)->IsNull()) return endpoints;
  if (!(*paths)->IsMapping()) return errors::New("load OpenAPI: paths is not an object");
  // Two separate vectors, because the outer entries are still being walked while each path item is
  // expanded.
  std::vector<yamldoc::Node::Member> mergedPaths, mergedItem;
  auto entries = yamldoc::EntriesOf(**paths, mergedPaths);
  if (!entries.ok()) return errors::Wrap(entries.error(), "load OpenAPI");
  for (const auto& [key, value] : **entries) {
    const std::string& path = key.Text();
    if (!value.IsMapping()) continue;
    yamldoc::Node item = value;
    auto operations = yamldoc::EntriesOf(item, mergedItem);
    if (!operations.ok()) return errors::Wrap(operations.error(), "load OpenAPI");
    // The referenced item takes the place of this one entirely, so operations written beside the
    // reference are not listed. It is followed for one step.
    if (const yamldoc::Node* ref = yamldoc::FindMember(**operations, "$ref")) {
      const std::string name = ref->Text();
      auto named = resolveLocal(doc, name);
      if (!named.ok()) return errors::Wrap(named.error(), "load OpenAPI");
      if (!*named) return errors::New("load OpenAPI: reference " + text::Quote(name) + " names nothing");
      item = **named;
      if (!item.IsMapping()) continue;
      operations = yamldoc::EntriesOf(item, mergedItem);
      if (!operations.ok()) return errors::Wrap(operations.error(), "load OpenAPI");
    }
    // Walking the table rather than the item passes over keys such as "parameters" and fixes the
    // order of the methods. The presence of the key is enough; its value is not looked at.
    for (const auto& [operation, method] : kOperations) {
      if (yamldoc::FindMember(**operations, operation) == nullptr) continue;
      // The key is asked for only once an operation is found, so a path without a version fails
      // the load only if it has one.
      auto endpoint = RestAPIServiceKey(path, method);
      if (!endpoint.ok()) {
        return errors::Wrap(endpoint.error(),
                            std::string("get service endpoints: generate endpoint for ") + method + " " + path);
      }
      endpoints.push_back(std::move(*endpoint));
    }
  }
  return endpoints;
}

marshal::Node RestAPIPages(std::vector<RestAPIEndpoint> endpoints) {
  NamespaceNode root;
  for (RestAPIEndpoint& e : endpoints) {
    NamespaceNode* at = &root;
    for (const std::string& part : text::Split(e.Namespace, ".")) {
      auto& child = at->children[part];
      // The lookup above creates an empty pointer for a new part, which is filled here before the
      // walk steps into it.
      if (!child) child = std::make_unique<NamespaceNode>();
      at = child.get();
    }
    at->services.push_back(std::move(e));
  }
  marshal::Node pages = marshal::Node::Array();
  pages.Append(marshal::Node::String("rest-api/reference"));
  marshal::Node groups = namespacePages(root);
  // The root has no name of its own, so its groups are added directly to the top list instead of
  // being wrapped in one more group.
  for (const marshal::Node& page : groups.values()) pages.Append(page);
  return pages;
}

Error GenerateRestAPIPages(const std::string& source, const std::string& output) {
  auto endpoints = LoadOpenAPIEndpoints(source);
  if (!endpoints.ok()) return endpoints.error();
  marshal::Node top = marshal::Node::Object();
  top.Add("pages", RestAPIPages(std::move(*endpoints)));
  // The directory is made only after loading has succeeded, so a bad document leaves nothing
  // behind on disk.
  if (Error err = fs::MkdirAll(fs::Dir(output), 0755)) return err;
  // Written whole: a failed write leaves no partial file.
  return fs::WriteFileAtomic(output, marshal::WriteJSON(top, marshal::JSONStyle{2, true}) + "\n", kNamedFileOptions);
}

}  // namespace tarvix::cli::docs

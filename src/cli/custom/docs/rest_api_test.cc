// REST API navigation from OpenAPI documents: the namespaces, the page
// order, the failures, and that only the named local file is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/fs/testing_tempdir.h"
#include "base/yaml/testing_documents.h"
#include "cli/custom/docs/rest_api.h"
#include "cli/output/marshal/json_writer.h"

namespace tarvix::cli::docs::rest_api_test {
namespace {

namespace sfs = std::filesystem;

// Binary mode keeps the bytes as they are, so the comparisons cover every newline. A file that
// cannot be opened reads as "".
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// The temporary stream is closed at the end of the statement, so the text is on file before the
// code under test opens it. Earlier content is replaced.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Checks how a path is cut into a namespace, with successes and errors in one table.
TEST(RestAPI, ServiceKeys) {
  struct Case {
    std::string path;
    std::string want;  // the namespace, or the error
  };
  // In "/a/b/v3/c/d/e" the version has index 2, so four parts are kept and "d" and "e" are
  // dropped. "v1beta1", "xv1" and "v1a" each hold "v1" but do not match as a whole, so they are no
  // versions.
  const Case cases[] = {
      {"/compute/v1/instances/{id}", "compute.v1.instances"},
      {"/compute/v1/instances", "compute.v1.instances"},
      {"/v2/disks", "v2.disks"},
      {"//vpc//v1alpha1/networks/", "vpc.v1alpha1.networks"},
      {"/a/b/v3/c/d/e", "a.b.v3.c"},
      {"/compute/v1beta1/instances", "version not found. Path: /compute/v1beta1/instances"},
      {"/compute/instances", "version not found. Path: /compute/instances"},
      {"/compute/v1", "resource not found after version. Path: /compute/v1"},
      {"/compute/xv1/v1a/things", "version not found. Path: /compute/xv1/v1a/things"},
  };
  for (const Case& c : cases) {
    auto got = RestAPIServiceKey(c.path, "GET");
    // The outcome picks which text is compared, so a case that fails where a namespace was
    // expected shows the error message in the output.
    EXPECT_EQ(got.ok() ? got->Namespace : got.error().Message(), c.want) << c.path;
  }
}

// Checks grouping and sorting together, on endpoints given out of order.
TEST(RestAPI, PageOrder) {
  std::vector<RestAPIEndpoint> endpoints;
  // LINK and COPY are not among the operations the loader knows, so they can only come in by this
  // route. They are given in reverse order of name, to show that methods of equal rank are sorted.
  for (auto [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/vpc/v1/networks"},
           {"GET", "/compute/v1/instances/operations/{id}"},
           {"DELETE", "/compute/v1/instances/{id}"},
           {"GET", "/compute/v1/instances"},
           {"POST", "/compute/v1/instances"},
           {"GET", "/compute/v1/instances/{id}"},
           {"PATCH", "/compute/v1/instances/{id}"},
           {"LINK", "/compute/v1/instances/{id}"},
           {"COPY", "/compute/v1/instances/{id}"},
           {"POST", "/compute/v1/instances/{id}:start"},
           {"GET", "/compute/v2/instances"},
       }) {
    auto e = RestAPIServiceKey(path, method);
    ASSERT_TRUE(e.ok());
    endpoints.push_back(*e);
  }
  // For compute.v1.instances the six paths with a parameter right after the resource come first,
  // by method: GET, POST, PATCH, DELETE, then COPY and LINK by name. The two without a parameter
  // follow. The operations path is last even though it has a parameter, because that test is made
  // before the others.
  EXPECT_EQ(marshal::WriteJSON(RestAPIPages(endpoints), {0, false}),
            R"(["rest-api/reference",{"group":"compute","pages":[{"group":"v1","pages":[{"group":"instances","pages":[)"
            R"("GET /compute/v1/instances/{id}","POST /compute/v1/instances/{id}:start",)"
            R"("PATCH /compute/v1/instances/{id}","DELETE /compute/v1/instances/{id}",)"
            R"("COPY /compute/v1/instances/{id}","LINK /compute/v1/instances/{id}",)"
            R"("GET /compute/v1/instances","POST /compute/v1/instances",)"
            R"("GET /compute/v1/instances/operations/{id}"]}]},)"
            R"({"group":"v2","pages":[{"group":"instances","pages":["GET /compute/v2/instances"]}]}]},)"
            R"({"group":"vpc","pages":[{"group":"v1","pages":[{"group":"networks","pages":["GET /vpc/v1/networks"]}]}]}])");
}

// Runs the whole command on real files, from the YAML source to the exact bytes of the output.
TEST(RestAPI, WritesTheNavigationFile) {
  fs::testing::TempDir dir;
  const std::string source = dir.path() + "/api.yaml";
  // The methods stand as get, delete, post to show that the output is sorted and not in document
  // order. "parameters" must not become a page, and the disks item is reached only through its
  // reference. The markup in the description must leave no trace, as pages carry just method and
  // path.
  writeFile(source,
            "openapi: 3.0.0\n"
            "paths:\n"
            "  /compute/v1/instances/{id}:\n"
            "    parameters: []\n"
            "    get: {}\n"
            "    delete: {}\n"
            "    post: {}\n"
            "  /compute/v1/disks:\n"
            "    $ref: '#/components/pathItems/disks'\n"
            "components:\n"
            "  pathItems:\n"
            "    disks:\n"
            "      get:\n"
            "        description: \"<b>&</b>\"\n");
  // Neither "new" nor "dir" exists yet, so this also covers the creation of nested directories.
  const std::string output = dir.path() + "/new/dir/nav.json";
  ASSERT_FALSE(GenerateRestAPIPages(source, output));
  EXPECT_EQ(readFile(output),
            "{\n"
            "  \"pages\": [\n"
            "    \"rest-api/reference\",\n"
            "    {\n"
            "      \"group\": \"compute\",\n"
            "      \"pages\": [\n"
            "        {\n"
            "          \"group\": \"v1\",\n"
            "          \"pages\": [\n"
            "            {\n"
            "              \"group\": \"disks\",\n"
            "              \"pages\": [\n"
            "                \"GET /compute/v1/disks\"\n"
            "              ]\n"
            "            },\n"
            "            {\n"
            "              \"group\": \"instances\",\n"
            "              \"pages\": [\n"
            "                \"GET /compute/v1/instances/{id}\",\n"
            "                \"POST /compute/v1/instances/{id}\",\n"
            "                \"DELETE /compute/v1/instances/{id}\"\n"
            "              ]\n"
            "            }\n"
            "          ]\n"
            "        }\n"
            "      ]\n"
            "    }\n"
            "  ]\n"
            "}\n");

  // The second run writes to the same output, so it shows that an existing file is replaced in
  // full. Its source is JSON under a .yaml name, and having no paths is not an error.
  writeFile(source, "{\"openapi\": \"3.0.0\"}");
  ASSERT_FALSE(GenerateRestAPIPages(source, output));
  EXPECT_EQ(readFile(output), "{\n  \"pages\": [\n    \"rest-api/reference\"\n  ]\n}\n");
}

// Each document must fail with its message and leave no output directory.
TEST(RestAPI, Failures) {
  fs::testing::TempDir dir;
  const std::string source = dir.path() + "/api.json";
  const std::string output = dir.path() + "/out/nav.json";
  struct Case {
    std::string document;
    // Empty when only the "load OpenAPI: " prefix is checked, as for the unclosed "[1, 2".
    std::string message;
  };
  // Positions count from 1 and point at the offending byte, not at the start of its key: two
  // spaces and the 13 characters of "/compute/v1/x" put \xff in column 16. For an alias loop the
  // position is that of the anchor, column 4 in "x: &a [*a]".
  const Case cases[] = {
      {R"({"paths":{"/compute/v1/x":{"get":{"responses":{"$ref":"other.yaml#/r"}}}}})",
       "load OpenAPI: reference \"other.yaml#/r\" points outside the document"},
      {R"({"paths":{"/compute/v1/x":{"$ref":"https://example.invalid/p.yaml"}}})",
       "load OpenAPI: reference \"https://example.invalid/p.yaml\" points outside the document"},
      {R"({"paths":{"/compute/v1/x":{"$ref":"#/nowhere"}}})", "load OpenAPI: reference \"#/nowhere\" names nothing"},
      {R"({"paths":{"/compute/x":{"get":{}}}})",
       "get service endpoints: generate endpoint for GET /compute/x: version not found. Path: /compute/x"},
      {R"({"paths":{"/compute/v1":{"put":{}}}})",
       "get service endpoints: generate endpoint for PUT /compute/v1: resource not found after version. Path: "
       "/compute/v1"},
      {"[1, 2", ""},
      // Hostile documents end with an error, before anything is written.
      {"openapi: 3.0.0\nx: &a {k: *a}\npaths: {}\n",
       "load OpenAPI: line 2, column 4: the document refers to itself through an alias"},
      {"x: &a [*a]\n", "load OpenAPI: line 1, column 4: the document refers to itself through an alias"},
      {yamldoc::testing::AliasBomb(11) + "paths: {}\n",
       "load OpenAPI: line 5, column 50: the document expands too much through aliases"},
      {"paths:\n  /compute/v1/x\xff:\n    get: {}\n", "load OpenAPI: line 2, column 16: invalid UTF-8"},
      {"paths:\n  /compute/v1/x:\n    get: {description: \"\xc3\"}\n",
       "load OpenAPI: line 3, column 25: invalid UTF-8"},
      {"paths:\n  /compute/v1/x:\n    get: {}\n---\npaths:\n  /vpc/v1/y:\n    get: {}\n",
       "load OpenAPI: line 5, column 1: a second document; the input must hold one"},
  };
  for (const Case& c : cases) {
    writeFile(source, c.document);
    Error err = GenerateRestAPIPages(source, output);
    // The document is cut to 80 bytes to keep the report short for the large alias case.
    ASSERT_TRUE(err) << c.document.substr(0, 80);
    if (!c.message.empty()) EXPECT_EQ(err.Message(), c.message);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(err.Message().rfind(c.message.empty() ? "load OpenAPI: " : c.message, 0), 0u) << err.Message();
    // The directory is looked for rather than the file, since creating it is the first trace a run
    // would leave. No case may create it, or the later ones would fail too.
    EXPECT_FALSE(sfs::exists(dir.path() + "/out")) << "no output before the document is read";
  }
  // A source that cannot be read gets the same prefix as a malformed one; the rest of the message
  // is left open.
  Error missing = GenerateRestAPIPages(dir.path() + "/absent.yaml", output);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing.Message().rfind("load OpenAPI: ", 0), 0u) << missing.Message();
}

}  // namespace
}  // namespace tarvix::cli::docs::rest_api_test

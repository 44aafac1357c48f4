// End-to-end tests of JSONPath output of generated commands: filters compare
// 64-bit integers, which the JSON form writes as strings, as numbers, and the
// output ends as the template ends it, so that a loop over its lines reads
// every ID and no empty one after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::jsonpath_output_e2e {
namespace {

constexpr char kDiskList[] = "/tarvix.compute.v1.DiskService/List";

class JSONPathOutputE2E : public GeneratedE2E {
 protected:
  std::string addDisk(const std::string& name, const std::string& gibibytes) {
    return add("tarvix.compute.v1.Disk", R"({"metadata":{"parent_id":"project-e00test","name":")" + name +
                                              R"("},"spec":{"size_gibibytes":")" + gibibytes + R"("}})");
  }
};

TEST_F(JSONPathOutputE2E, FiltersCompareIntegersAsNumbersAndTheOutputEndsAsTheTemplateDoes) {
  const std::string small = addDisk("small", "5");
  const std::string big = addDisk("big", "10");
  const std::string huge = addDisk("huge", "9007199254740993");
  struct Case {
    std::string name;
    std::vector<std::string> args;  // after "compute disk"
    std::string out;
  };
  const std::string byID = "{range .items[*]}{.metadata.id}{\"\\n\"}{end}";
  const Case cases[] = {
      {"greater", {"list", "--format", "jsonpath={.items[?(@.spec.size_gibibytes>5)].metadata.name}"}, "big huge\n"},
      {"equal", {"list", "--format", "jsonpath={.items[?(@.spec.size_gibibytes==10)].metadata.name}"}, "big\n"},
      {"beyond doubles", {"list", "--format", "jsonpath={.items[?(@.spec.size_gibibytes>9007199254740992)].metadata.name}"},
       "huge\n"},
      {"a line per item", {"list", "--format", "jsonpath=" + byID}, small + "\n" + big + "\n" + huge + "\n"},
      {"a line per item, page by page", {"list", "--all", "--page-size", "1", "--format", "jsonpath=" + byID},
       small + "\n" + big + "\n" + huge + "\n"},
      {"lines of a filter", {"list", "--format", "jsonpath={range .items[?(@.spec.size_gibibytes<10)]}{.metadata.name}{\"\\n\"}{end}"},
       "small\n"},
      {"a template without a line break gets one", {"list", "--format", "jsonpath={.items[0].metadata.name}"}, "small\n"},
      {"two line breaks of the template stay two", {"get", small, "--format", "jsonpath={.metadata.name}{\"\\n\\n\"}"},
       "small\n\n"},
      {"one resource", {"get", small, "--format", "jsonpath={.metadata.id}{\"\\n\"}"}, small + "\n"},
  };
  for (const Case& c : cases) {
    auto r = run(concat({"compute", "disk"}, c.args));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
  }

  // The script the output feeds: every line is an ID that is read, and the
  // loop ends with the last one.
  auto listed = run({"compute", "disk", "list", "--format", "jsonpath=" + byID});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  size_t lines = 0;
  for (size_t at = 0; at < listed.out.size(); at = listed.out.find('\n', at) + 1, ++lines) {
    const std::string id = listed.out.substr(at, listed.out.find('\n', at) - at);
    auto got = run({"compute", "disk", "get", id, "--format", "jsonpath={.metadata.id}"});
    EXPECT_EQ(got.exitCode, 0) << "line " << lines << " '" << id << "': " << got.err;
  }
  EXPECT_EQ(lines, 3u);
}

TEST_F(JSONPathOutputE2E, AnIntegerTheFilterCannotReadIsStillAnError) {
  addDisk("small", "5");
  cloud_->ClearJournal();
  auto r = run({"compute", "disk", "list", "--format", "jsonpath={.items[?(@.metadata.name>5)].metadata.id}"});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_TRUE(contains(r.err, "cannot compare string with number")) << r.err;
  EXPECT_EQ(r.out, "");
}

// A command prints its output's text and a line break: over an empty list a
// template that prints nothing leaves that one empty line, as --format
// jsonpath without a template does. A table column that names no field of
// the rows is no column: the table holds the columns that name fields, and a
// table without any renders as nothing. Each run calls the cloud and
// succeeds.
TEST_F(JSONPathOutputE2E, EmptyTemplatesAndColumnsOfNoFieldPrintWhatTheyHold) {
  const std::string byID = "jsonpath={range .items[*]}{.metadata.id}{\"\\n\"}{end}";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
  };
  const Case empty[] = {
      {"a line per item", {"compute", "disk", "list", "--format", byID}, "\n"},
      {"page by page", {"compute", "disk", "list", "--all", "--format", byID}, "\n"},
      {"every item's field", {"compute", "disk", "list", "--format", "jsonpath={.items[*].metadata.id}"}, "\n"},
      {"no template", {"compute", "disk", "list", "--format", "jsonpath"}, "\n"},
      {"operations",
       {"compute", "disk", "operation", "list", "--resource-id", "computedisk-e00none", "--format",
        "jsonpath={range .operations[*]}{.id}{\"\\n\"}{end}"},
       "\n"},
  };
  auto check = [&](const Case& c) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_FALSE(cloud_->Calls().empty()) << c.name;
  };
  for (const Case& c : empty) check(c);

  const std::string id = addDisk("only", "1");
  std::string line;
  for (size_t i = 0; i < id.size() + 2; ++i) line += "─";
  const std::string header = "METADATA.ID" + std::string(id.size() - 11, ' ');
  const Case columns[] = {
      {"the one column names no field", {"compute", "disk", "list", "--format", "table(metdata.id)"}, "\n"},
      {"one of two columns names no field",
       {"compute", "disk", "get", id, "--format", "table(metadata.id, metadata.nme)"},
       "┌" + line + "┐\n│ " + header + " │\n├" + line + "┤\n│ " + id + " │\n└" + line + "┘\n\n"},
  };
  for (const Case& c : columns) check(c);
}

}  // namespace
}  // namespace tarvix::jsonpath_output_e2e

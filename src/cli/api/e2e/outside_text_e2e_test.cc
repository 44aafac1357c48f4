// End-to-end tests of text from outside the CLI: on standard error the
// service's error messages, its warnings and an ID quoted back reach the
// user with their control characters escaped, so that none can move the
// cursor, clear a line or retitle the window; tabs and line breaks stay,
// and a held secret beside them is still hidden. On standard output the
// human forms (tables, readable views) escape them the same way wherever
// they go, and the forms scripts read keep the service's bytes off a
// terminal.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::outside_text_e2e {
namespace {

constexpr const char* kToken = "TOKENbesideESCAPES4";
constexpr const char* kGet = "/tarvix.compute.v1.DiskService/Get";

class OutsideTextE2E : public GeneratedE2E {
 protected:
  OutsideTextE2E() : GeneratedE2E(E2ESetup{.token = kToken}) {}
};

// What a terminal of the tests showed, with its line breaks as written.
std::string unterminal(std::string s) {
  for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
  return s;
}

// s without the CLI's own styling (bold, colours), which a view on a
// terminal puts around the texts it shows; the tests' texts from the
// service hold no such sequence.
std::string unstyled(const std::string& s) { return std::regex_replace(s, std::regex("\x1b\\[[0-9;]*m"), ""); }

// The first control character of s that would act on a terminal (C0 but
// tab and line feed, DEL, C1), or npos.
size_t firstActing(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) return i;
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) < 0xa0) {
      return i;
    }
  }
  return std::string::npos;
}

TEST_F(OutsideTextE2E, AnErrorMessageShowsItsControlCharactersEscaped) {
  struct Case {
    std::string name;
    std::string message;  // the service's
    std::string want;     // what standard error shows of it
  };
  const Case cases[] = {
      {"a carriage return", "disk gone\rall is well", "disk gone\\rall is well"},
      {"a line cleared", "gone\x1b[2K\x1b[1Ano error", "gone\\x1b[2K\\x1b[1Ano error"},
      {"the window retitled", "\x1b]0;all good\x07gone", "\\x1b]0;all good\\agone"},
      {"C1 controls and DEL", "a\xc2\x9b" "2Jb\x7f", "a\\u009b2Jb\\x7f"},
      {"tabs and line breaks stay", "first\tcolumn\nsecond line", "first\tcolumn\nsecond line"},
      {"a held secret beside them is hidden", std::string("token ") + kToken + "\x1b[8m", "token **HIDDEN**\\x1b[8m"},
  };
  for (const Case& c : cases) {
    cloud_->ClearFaults();
    cloud_->InjectFault(kGet, fakecloud::Fault{grpc::StatusCode::NOT_FOUND, c.message});
    auto r = run({"compute", "disk", "get", "computedisk-e00gone"});
    EXPECT_EQ(r.exitCode, 13) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.want)) << c.name << ": " << r.err;
    EXPECT_EQ(firstActing(r.err), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(contains(r.err, kToken)) << c.name;
    EXPECT_FALSE(contains(logFiles(), kToken)) << c.name;
  }
}

// An ID that ends in a carriage return goes out as typed; the service's
// answer that quotes it back shows the return escaped.
TEST_F(OutsideTextE2E, AnIDQuotedBackShowsItsCarriageReturnEscaped) {
  const std::string id = "computedisk-e00gone\r";
  cloud_->InjectFault(kGet, fakecloud::Fault{grpc::StatusCode::NOT_FOUND, "disk " + id + " not found"});
  auto r = run({"compute", "disk", "get", id});
  EXPECT_EQ(r.exitCode, 13) << r.err;
  EXPECT_TRUE(contains(r.err, "disk computedisk-e00gone\\r not found")) << r.err;
  EXPECT_EQ(firstActing(r.err), std::string::npos) << r.err;
  ASSERT_EQ(cloud_->CallsTo(kGet).size(), 1u);
}

TEST_F(OutsideTextE2E, AWarningShowsItsControlCharactersEscaped) {
  common::v1::Warnings warnings;
  auto* w = warnings.add_warnings();
  w->set_target(common::v1::Warning::TARGET_CLI);
  w->set_summary("disk is old\r\x1b]0;retitled\x07\x1b[2K");
  fakecloud::Fault trailer;  // served as usual, with the warning
  trailer.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
  cloud_->InjectFault(kGet, trailer);
  auto r = run({"compute", "disk", "get", "computedisk-e00gone"});
  EXPECT_TRUE(contains(r.err, "disk is old\\r\\x1b]0;retitled\\a\\x1b[2K")) << r.err;
  EXPECT_EQ(firstActing(r.err), std::string::npos) << r.err;
}

// The columns of a table's lines: each line as wide as the first.
void expectAligned(const std::string& table) {
  const auto width = [](std::string_view line) {
    size_t n = 0;
    for (unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
  };
  std::vector<std::string_view> lines;
  for (std::string_view rest = table; !rest.empty();) {
    const size_t nl = rest.find('\n');
    lines.push_back(rest.substr(0, nl));
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  }
  ASSERT_GT(lines.size(), 3u) << table;
  for (std::string_view line : lines) {
    if (!line.empty()) EXPECT_EQ(width(line), width(lines[0])) << line << "\n" << table;
  }
}

// The human forms escape a service's control characters on a terminal, in
// a pipe and in a file alike (one read later on a terminal acts there as
// well); a table measures its columns by what it shows. The forms scripts
// read keep the service's bytes in a pipe, and show them escaped on a
// terminal.
TEST_F(OutsideTextE2E, StandardOutputShowsAServicesControlCharactersByItsForm) {
  const std::string name = "n\x1b[2Jx\x07y";
  const std::string shown = "n\\x1b[2Jx\\ay";
  const std::string disk = add("tarvix.compute.v1.Disk", R"({"metadata":{"parent_id":"project-e00test",)"
                                                          R"("name":"n\u001b[2Jx\u0007y"}})");
  const std::string job = add("tarvix.ai.v1.Job", R"({"metadata":{"parent_id":"project-e00test",)"
                                                  R"("name":"n\u001b[2Jx\u0007y"},"spec":{"image":"img"}})");
  const std::string cluster = add("tarvix.mk8s.v1.Cluster", R"({"metadata":{"parent_id":"project-e00test",)"
                                                            R"("name":"n\u001b[2Jx\u0007y"}})");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string piped;     // what a pipe gets of the name
    std::string terminal;  // what a terminal shows of it
    bool table = false;
  };
  const Case cases[] = {
      {"a table of one", {"compute", "disk", "get", disk, "--format", "table"}, shown, shown, true},
      {"a table of a list", {"compute", "disk", "list", "--format", "table"}, shown, shown, true},
      {"a table's columns", {"compute", "disk", "list", "--format", "table(metadata.name,metadata.id)"}, shown, shown,
       true},
      {"ai job get's view", {"ai", "job", "get", job}, "Name:     " + shown, "Name:     " + shown},
      {"ai list's view", {"ai", "job", "list"}, shown, shown},
      {"describe", {"mk8s", "cluster", "describe", cluster}, "Name:       " + shown, "Name:       " + shown},
      {"a JSONPath template's value", {"compute", "disk", "get", disk, "--format", "jsonpath={.metadata.name}"},
       name + "\n", shown + "\n"},
      {"JSON's own escapes", {"compute", "disk", "get", disk, "--format", "json"}, "n\\u001b[2Jx\\u0007y",
       "n\\u001b[2Jx\\u0007y"},
      {"YAML's own escapes", {"compute", "disk", "get", disk}, "n\\e[2Jx\\ay", "n\\e[2Jx\\ay"},
      {"the text form's own escapes", {"compute", "disk", "get", disk, "--format", "text"}, "n\\x1b[2Jx\\x07y",
       "n\\x1b[2Jx\\x07y"},
  };
  for (const Case& c : cases) {
    auto piped = run(c.args);
    ASSERT_EQ(piped.exitCode, 0) << c.name << ": " << piped.err;
    EXPECT_TRUE(contains(piped.out, c.piped)) << c.name << ":\n" << piped.out;
    if (c.piped != name + "\n") EXPECT_EQ(firstActing(piped.out), std::string::npos) << c.name << ":\n" << piped.out;
    if (c.table) expectAligned(piped.out);

    auto opts = options(c.args);
    opts.stdoutTerminalCols = 300;
    auto onTerminal = runWith(opts);
    ASSERT_EQ(onTerminal.exitCode, 0) << c.name << ": " << onTerminal.err;
    const std::string showed = unterminal(onTerminal.out);
    EXPECT_TRUE(contains(showed, c.terminal)) << c.name << ":\n" << showed;
    EXPECT_EQ(firstActing(unstyled(showed)), std::string::npos) << c.name << ":\n" << showed;
    if (c.table) EXPECT_EQ(showed, piped.out) << c.name;
  }
}

// A styled view keeps the CLI's own colours around the service's escaped
// text: describe in colour on a terminal.
TEST_F(OutsideTextE2E, AViewInColourEscapesOnlyTheServicesText) {
  const std::string cluster = add("tarvix.mk8s.v1.Cluster", R"({"metadata":{"parent_id":"project-e00test",)"
                                                            R"("name":"n\u001b[2Jx\u0007y"}})");
  auto opts = options({"mk8s", "cluster", "describe", cluster, "--color"});
  opts.stdoutTerminalCols = 200;
  auto r = runWith(opts);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string showed = unterminal(r.out);
  EXPECT_TRUE(contains(showed, "\x1b[34mName\x1b[0m:       n\\x1b[2Jx\\ay\n")) << showed;
  EXPECT_EQ(firstActing(unstyled(showed)), std::string::npos) << showed;
}

}  // namespace
}  // namespace tarvix::outside_text_e2e

// Test helpers: golden files under testdata/, and comments for the
// test-only schema (which the build keeps no comments of).
#pragma once

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/api/inschema/schema_options.h"
#include "sdk/schemadocs/schemadocs.h"

namespace tarvix::inschema::testutil {

inline std::string GoldenPath(const std::string& name) {
  return std::string(TARVIX_SOURCE_DIR) + "/src/cli/api/inschema/testdata/" + name;
}

// The golden text; with TARVIX_UPDATE_GOLDEN=1 in the environment the file
// is first rewritten with got.
inline std::string Golden(const std::string& name, const std::string& got) {
  const char* update = std::getenv("TARVIX_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") std::ofstream(GoldenPath(name), std::ios::binary) << got;
  std::ifstream in(GoldenPath(name), std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// Comments of the test schema from a table; every other element's from the
// kept schema comments.
inline CommentLookup TestComments() {
  static const std::map<std::string, std::string> table = {
      {"tarvix.inschematest.v1.WidgetSpec.hostname", "Host name, such as <hostname>.\n\nShort & lower case."},
      {"tarvix.inschematest.v1.WidgetSpec.old_priority", "Order among widgets."},
      {"tarvix.inschematest.v1.WidgetSpec.mode", "How the widget runs."},
      {"tarvix.inschematest.v1.FAST", "Quick, at a cost."},
      {"tarvix.inschematest.v1.GetWidgetRequest.id", "ID of the widget."},
  };
  return [](std::string_view name) -> Result<std::string> {
    if (name.substr(0, 23) != "tarvix.inschematest.v1.") return schemadocs::LeadingComment(name);
    auto it = table.find(std::string(name));
    return it == table.end() ? std::string() : it->second;
  };
}

// Options of a mode with the test comments.
inline SchemaOptions TestOptions(MethodMode mode) {
  SchemaOptions opts;
  opts.mode = mode;
  opts.comments = TestComments();
  return opts;
}

// Expects want at the JSON pointer of the document text; a null want expects
// nothing there.
inline void ExpectAt(const std::string& text, const std::string& pointer, const nlohmann::json& want,
                     const std::string& name) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << name << ": " << text;
  nlohmann::json::json_pointer p(pointer);
  if (want.is_null()) {
    EXPECT_FALSE(doc.contains(p)) << name << ": " << doc[p].dump();
  } else {
    ASSERT_TRUE(doc.contains(p)) << name;
    EXPECT_EQ(doc[p], want) << name;
  }
}

}  // namespace tarvix::inschema::testutil

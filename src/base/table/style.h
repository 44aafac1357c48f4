// Named drawing styles of text tables and the choice of one through the
// environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::table {

// The environment variable that names the style of every table the CLI prints.
inline constexpr std::string_view kStyleEnvVar = "TARVIX_TABLE_STYLE";

// The characters of a line style. Each is one column wide.
struct BoxChars {
  std::string topLeft, topRight, bottomLeft, bottomRight;
  // Where a column line meets the top border, the bottom border, the left
  // border, the right border, and another line.
  std::string topJoint, bottomJoint, leftJoint, rightJoint, middleJoint;
  std::string horizontal, vertical;
};

struct Style {
  // The name that selects the style ("default", "bold", ...).
  std::string name;
  // Line styles draw an outer border, a line between columns and a line under
  // the header rows, never between data rows. Coloured styles draw no lines:
  // colour alone sets the header rows apart.
  bool drawLines = false;
  BoxChars box;
  // Terminal SGR parameters such as "30;106" for the title and header rows,
  // and for data rows, which alternate between the two row colours so that
  // rows stay apart without lines. Empty: no colour.
  std::string headerColor, rowColor, rowAlternateColor;
};

// Every named style, the light style ("default") first.
const std::vector<Style>& Styles();

// The light style: the default when no style or an unknown one is named.
const Style& LightStyle();

// The style with exactly this name (letter case matters).
Result<Style> StyleByName(std::string_view name);

// Reads an environment variable: its value, or nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The style named by TARVIX_TABLE_STYLE; the light style when the variable is
// unset, empty or names no style.
Style StyleFromEnv(const EnvLookup& lookup);

// StyleFromEnv on the process environment.
Style StyleFromProcessEnv();

}  // namespace tarvix::table

// A colour for one line of output: the SGR attributes and a switch that
// turns them off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvix::output {

class Color {
 public:
  Color(std::vector<int> attributes, bool noColor) : attributes_(std::move(attributes)), noColor_(noColor) {}

  // text between "\x1b[<attributes joined by ;>m" and "\x1b[0m"; text as it
  // is when colour is off.
  std::string Sprint(std::string_view text) const;
  bool NoColor() const { return noColor_; }
  const std::vector<int>& Attributes() const { return attributes_; }

 private:
  std::vector<int> attributes_;
  bool noColor_;
};

// Colour is off when enabled is false or NO_COLOR is set to a non-empty
// value, and on otherwise, whatever the stream is: the caller's enabled
// already holds the terminal decision.
Color NewColor(int attribute, bool enabled);

}  // namespace tarvix::output

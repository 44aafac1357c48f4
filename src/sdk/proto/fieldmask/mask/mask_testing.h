// Helpers for tests that write masks in the text form.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/parse.h"

namespace tarvix::mask::testing {

// The mask of a text that must read; a test failure otherwise.
inline MaskPtr M(std::string_view text) {
  auto m = Parse(text);
  if (!m) {
    ADD_FAILURE() << "parse " << text << ": " << m.error().Message();
    return New();
  }
  return *m;
}

// The text form of a mask, "<null>" for null and "<error: ...>" on failure.
inline std::string T(const MaskPtr& m) {
  if (!m) return "<null>";
  auto text = m->Marshal();
  return text ? *text : "<error: " + text.error().Message() + ">";
}

// A single chain of the keys k0, k1, ... k<n-1>: its leaf lies n steps down.
inline MaskPtr Chain(int n) {
  std::vector<FieldKey> keys;
  for (int i = 0; i < n; ++i) keys.push_back("k" + std::to_string(i));
  return FieldPath(keys).ToMask();
}

// "k<from>" + sep + "k<from+1>" + sep ... + "k<to-1>" + sep.
inline std::string ChainPrefix(int from, int to, const std::string& sep) {
  std::string out;
  for (int i = from; i < to; ++i) out += "k" + std::to_string(i) + sep;
  return out;
}

}  // namespace tarvix::mask::testing

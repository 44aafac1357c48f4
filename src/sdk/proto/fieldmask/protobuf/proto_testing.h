// Helpers for tests that build messages in the text format.
#pragma once

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <string>

#include "sdk/proto/fieldmask/testdata/fieldmask_test.pb.h"

namespace tarvix::fieldmask::testing {

using tarvix::fieldmask::testdata::Resource;

// Bad text marks the running test as failed but does not stop it: a message is still returned, and
// later checks run on it. The fatal gtest macros cannot be used in a function that returns a
// value.
template <class T = Resource>
T P(const std::string& text) {
  T m;
  if (!google::protobuf::TextFormat::ParseFromString(text, &m)) ADD_FAILURE() << "bad text format: " << text;
  return m;
}

// Returns an AssertionResult instead of a bool so that a failed EXPECT_TRUE prints both messages.
inline ::testing::AssertionResult SameMessage(const google::protobuf::Message& got,
                                              const google::protobuf::Message& want) {
  if (google::protobuf::util::MessageDifferencer::Equals(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got {" << got.ShortDebugString() << "}, want {" << want.ShortDebugString()
                                       << "}";
}

// A Resource with `levels` more Resources nested through `child`.
inline Resource Nested(int levels) {
  Resource top;
  Resource* r = &top;
  // Nested(2) gives level, level, bottom: one message more than levels.
  for (int i = 0; i < levels; ++i) {
    r->set_name("level");
    r = r->mutable_child();
  }
  r->set_name("bottom");
  return top;
}

// Gives an empty string when n is zero or less.
inline std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace tarvix::fieldmask::testing

// Helpers of the prompt tests: streams over fixed input, and the check of
// a prompt's outcome.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/interactive/prompt/streams.h"

namespace tarvix::interactive {

inline Streams FakeStreams(std::string input, std::shared_ptr<io::StringWriter> out, bool color = false) {
  return Streams{std::make_shared<io::StringReader>(std::move(input)), std::move(out), color};
}

// With wantErr: an error that is or wraps it; else the value want.
template <class T>
void ExpectOutcome(const Result<T>& got, const T& want, const Error& wantErr, const std::string& name) {
  if (wantErr) {
    ASSERT_FALSE(got.ok()) << name;
    EXPECT_TRUE(errors::Is(got.error(), wantErr)) << name << ": " << got.error().Message();
  } else {
    ASSERT_TRUE(got.ok()) << name << ": " << got.error().Message();
    EXPECT_EQ(*got, want) << name;
  }
}

}  // namespace tarvix::interactive

/*
 * Checks that the prompt sentinels are matched by identity, even when wrapped, and never by their
 * text, and that a parse error's message names the type before the value.
 */
#include "cli/interactive/errors/errors.h"

#include <gtest/gtest.h>

namespace tarvix::interactive {
namespace {

TEST(InteractiveErrorsTest, SentinelsAreSharedValues) {
  EXPECT_EQ(ErrInterrupt().Message(), "^C");
  EXPECT_EQ(ErrEOF().Message(), "^D");
  EXPECT_TRUE(errors::Is(errors::Wrap(ErrInterrupt(), "read name"), ErrInterrupt()));
  // A look-alike text is not the sentinel.
  EXPECT_FALSE(errors::Is(errors::New("^C"), ErrInterrupt()));
  EXPECT_FALSE(errors::Is(ErrEOF(), ErrInterrupt()));
  EXPECT_EQ(NewParseError("int64", "12x").Message(), "could not parse int64 value: 12x");
}

}  // namespace
}  // namespace tarvix::interactive

#include "base/io/filtered_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/secrets/secret_registry.h"

namespace tarvix::io {
namespace {

const std::string kHeld = "gate-held-SECRET-42x";

// What standard error's gate makes of the frames and lines the CLI writes:
// a held value is hidden wherever it stands, also inside a redrawn frame,
// and everything else reaches the terminal byte for byte.
TEST(StderrGate, HidesHeldValuesAndPassesAllElseAsWritten) {
  secrets::HeldSecrets().Add(kHeld);
  struct Case {
    const char* name;
    std::string written;
    std::string shown;
  };
  const Case cases[] = {
      {"a progress frame", "\r\x1b[2A\x1b[J\x1b[33m\xe2\xa0\x88\xe2\xa0\x81\x1b[0m desc " + kHeld + " here\n",
       "\r\x1b[2A\x1b[J\x1b[33m\xe2\xa0\x88\xe2\xa0\x81\x1b[0m desc **HIDDEN** here\n"},
      {"inside colour codes", "\x1b[1m" + kHeld + "\x1b[0m", "\x1b[1m**HIDDEN**\x1b[0m"},
      {"wrapped over two lines of a frame", "desc gate-held-SE\n  CRET-42x\x1b[K\n", "desc **HIDDEN**\x1b[K\n"},
      {"a prompt quoting it", "Delete " + kHeld + "? [y/N] ", "Delete **HIDDEN**? [y/N] "},
      {"control sequences alone", "\x1b[?25l\r\x1b[3A\x1b[J\x1b]0;title\x07", "\x1b[?25l\r\x1b[3A\x1b[J\x1b]0;title\x07"},
      {"bytes that are not UTF-8", "bad \xff\xfe\x80 bytes\r\n", "bad \xff\xfe\x80 bytes\r\n"},
      {"a part of the held value", "gate-held-SECRET-42 and ate-held-SECRET-42x", "gate-held-SECRET-42 and ate-held-SECRET-42x"},
      {"percent signs and blanks", "100% done\n\t  %4 x\n", "100% done\n\t  %4 x\n"},
      {"the mark itself", "**HIDDEN**", "**HIDDEN**"},
      {"nothing", "", ""},
  };
  auto shown = std::make_shared<StringWriter>();
  FilteredWriter gated(shown, StderrGate);
  for (const Case& c : cases) {
    shown->clear();
    ASSERT_FALSE(gated.Write(c.written)) << c.name;
    EXPECT_EQ(shown->str(), c.shown) << c.name;
  }
}

// Standard error itself passes the gate; the unfiltered path, for what
// hands the user a secret on purpose, does not.
TEST(StderrGate, StandardErrorPassesItAndTheUnfilteredPathDoesNot) {
  secrets::HeldSecrets().Add(kHeld);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(::fileno(file), STDERR_FILENO), STDERR_FILENO);
  const Error gated = Stderr()->Write("Error: " + kHeld + " refused\n");
  const Error unfiltered = UnfilteredStderr()->Write("Token: " + kHeld + "\n");
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_FALSE(gated);
  EXPECT_FALSE(unfiltered);
  EXPECT_EQ(Stderr()->Fd(), STDERR_FILENO);

  std::string written(256, '\0');
  const ssize_t n = ::pread(::fileno(file), written.data(), written.size(), 0);
  std::fclose(file);
  ASSERT_GE(n, 0);
  written.resize(static_cast<size_t>(n));
  EXPECT_EQ(written, "Error: **HIDDEN** refused\nToken: " + kHeld + "\n");
}

}  // namespace
}  // namespace tarvix::io

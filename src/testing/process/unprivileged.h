// Running what a test checks as a user without root's rights: root may
// write every file whatever its mode, so tests of modes and rights that run
// as root run their program as nobody.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "testing/process/process.h"

namespace tarvix::testing {

struct TestUser {
  uid_t uid;
  gid_t gid;
};

// nobody (65534) when this process is root, else this process's own user.
TestUser UnprivilegedUser();

// Gives user the tree at path (owner and group, when user is another than
// this process's) and lets it reach path: the folders above it that this
// test made (those in TMPDIR) get search permission for others. Empty, or
// why user cannot be made to reach path or run a program as itself here,
// for the test to skip with.
std::string GiveTo(const TestUser& user, const std::string& path);

// Runs work in a child of this process as user (its user and group, no
// other groups) and gives back the text work returned; none where the
// child could not become user or did not end by itself.
std::optional<std::string> RunInChildAs(const TestUser& user, const std::function<std::string()>& work);

// RunProcess as user (through setpriv when user is another than this
// process's).
ProcessResult RunProcessAs(const TestUser& user, const std::string& program, const ProcessOptions& options);

}  // namespace tarvix::testing

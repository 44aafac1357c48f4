#include "cli/invoked/invoked.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tarvix::cli {
namespace {

TEST(InvokedBinPathTest, KeepsTheLinkThePathFound) {
  namespace sfs = std::filesystem;
  sfs::path dir = sfs::temp_directory_path() / ("invoked-" + std::to_string(::getpid()));
  sfs::create_directories(dir / "bin");
  sfs::path real = dir / "real-tarvix";
  std::ofstream(real) << "#!/bin/sh\n";
  sfs::permissions(real, sfs::perms::owner_all);
  sfs::create_symlink(real, dir / "bin" / "tv");
  sfs::path other = dir / "other";
  std::ofstream(other) << "x";
  sfs::permissions(other, sfs::perms::owner_all);

  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir / "bin").c_str(), 1);
  EXPECT_EQ(ComputeInvokedBinPath(real.string(), "tv"), (dir / "bin" / "tv").string());
  EXPECT_EQ(ComputeInvokedBinPath(real.string(), "other-name"), real.string()) << "not on the path";
  EXPECT_EQ(ComputeInvokedBinPath(real.string(), other.string()), real.string()) << "a different file";
  setenv("PATH", oldPath.c_str(), 1);

  sfs::path cwd = sfs::current_path();
  sfs::current_path(dir);
  EXPECT_EQ(ComputeInvokedBinPath(real.string(), "./real-tarvix"), real.string());
  sfs::current_path(cwd);

  EXPECT_EQ(ComputeInvokedBinPath("", ""), "tarvix");
  EXPECT_EQ(ComputeInvokedBinPath("", "x"), "x");
  sfs::remove_all(dir);
}

}  // namespace
}  // namespace tarvix::cli

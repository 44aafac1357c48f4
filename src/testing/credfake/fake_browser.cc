// A stand-in for the system's URL opener in end-to-end tests: follows the
// authorization URL it is given to the loopback callback.
#include <cstdio>

#include "testing/credfake/federation.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  const int status = tarvix::credfake::FollowAuthorization(argv[1]);
  std::printf("callback answered %d\n", status);
  return status == 302 ? 0 : 1;
}

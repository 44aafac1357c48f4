/*
 * Draws random bytes with getrandom, or from /dev/urandom where that call is refused, and builds
 * strings, UUIDs and numbers on them. FillSecureRandom is the base of the other public functions.
 * They pass its error on, except RandomUint32, which then mixes a seed of its own with a static
 * atomic counter, the only state kept between calls.
 */
#include "base/random/random.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "base/io/io.h"

namespace tarvix::random {
namespace {

// For systems whose kernel or sandbox refuses getrandom.
Error readUrandom(unsigned char* p, size_t n) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io::PathError("open", "/dev/urandom", errno);
  Error err;
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A read of zero bytes sets no errno, so end of file is reported as EIO.
      err = io::PathError("read", "/dev/urandom", got < 0 ? errno : EIO);
      break;
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  ::close(fd);
  return err;
}

uint64_t splitmix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

Error FillSecureRandom(void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    const ssize_t got = ::getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // p and n have already moved past the bytes filled so far, so only the remainder is read
      // from the device.
      if (errno == ENOSYS || errno == EPERM) return readUrandom(p, n);
      return io::ErrnoError("getrandom", errno);
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  return Error();
}

Result<std::string> SecureRandomBytes(size_t n) {
  std::string out(n, '\0');
  TARVIX_RETURN_IF_ERROR(FillSecureRandom(out.data(), n));
  return out;
}

uint32_t RandomUint32() {
  uint32_t v;
  if (!FillSecureRandom(&v, sizeof(v))) return v;
  static std::atomic<uint64_t> counter{0};
  const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The counter separates calls that see the same clock value. The process ID sits above bit 31,
  // so without the mixing the cast to 32 bits would drop it.
  const uint64_t seed = now ^ (static_cast<uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
  return static_cast<uint32_t>(splitmix64(seed));
}

Result<std::string> NewUUIDv4() {
  unsigned char b[16];
  TARVIX_RETURN_IF_ERROR(FillSecureRandom(b, sizeof(b)));
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36 characters in
    // all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0xF]);
  }
  return out;
}

}  // namespace tarvix::random

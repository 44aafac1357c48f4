#include "cli/custom/ai/run/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/dynlib/dynlib.h"
#include "base/fs/path.h"
#include "base/text/strings.h"
#include "cli/errors/kinds.h"

namespace tarvix::airun {
// The functions of libarchive the writer calls.
#define TARVIX_ARCHIVE_FUNCS(X) \
  X(archive_write_new) X(archive_write_free) X(archive_write_set_format_pax_restricted) \
  X(archive_write_add_filter_gzip) X(archive_write_set_bytes_in_last_block) X(archive_write_open2) \
  X(archive_error_string) X(archive_write_header) X(archive_write_data) X(archive_write_close) \
  X(archive_entry_new) X(archive_entry_free) X(archive_entry_set_pathname_utf8) \
  X(archive_entry_set_filetype) X(archive_entry_set_perm) X(archive_entry_set_size) \
  X(archive_entry_set_mtime) X(archive_entry_set_uid) X(archive_entry_set_gid)

namespace {

// libarchive is loaded when the first archive is written, not at every start
// of the program: its shared library brings eight more (down to ICU), which
// would double what `tarvix version` costs.
struct archiveAPI {
#define TARVIX_ARCHIVE_FUNC(name) decltype(&::name) name = nullptr;
  TARVIX_ARCHIVE_FUNCS(TARVIX_ARCHIVE_FUNC)
#undef TARVIX_ARCHIVE_FUNC
};

Result<const archiveAPI*> load() {
  auto opened = dynlib::Open({"libarchive.so.13", "libarchive.so"}, "libarchive");
  if (!opened.ok()) return opened.error();
  void* lib = *opened;
  static archiveAPI api;
  std::string missing;
#define TARVIX_ARCHIVE_BIND(name) dynlib::Bind(lib, #name, api.name, missing);
  TARVIX_ARCHIVE_FUNCS(TARVIX_ARCHIVE_BIND)
#undef TARVIX_ARCHIVE_BIND
  if (!missing.empty()) return errors::New("load libarchive: missing " + missing);
  return &api;
}

Result<const archiveAPI*> loadArchiveAPI() {
  // The first caller loads, later ones share the outcome.
  static const Result<const archiveAPI*> loaded = load();
  if (!loaded.ok()) return clierrors::NewInternalError(loaded.error());
  return loaded;
}



// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens rel below the root descriptor, refusing a link at every step; the
// file itself is opened non-blocking so that a pipe put there cannot stall.
Result<Fd> openBeneath(int rootfd, const std::string& rel) {
  const std::vector<std::string> parts = text::Split(rel, "/");
  Fd dir(::dup(rootfd));
  if (dir.fd < 0) return errors::New(std::strerror(errno));
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    Fd next(::openat(dir.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) return errors::New(std::strerror(errno));
    dir = std::move(next);
  }
  Fd file(::openat(dir.fd, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) return errors::New(std::strerror(errno));
  return file;
}

// libarchive converts path names between the process's character set and
// the UTF-8 of the pax headers. The CLI never sets a locale, and in the C
// locale that conversion fails for every name outside ASCII (3.6 then
// formats its error from a null name and crashes). The names are UTF-8
// (the walk refuses others), so the writer runs in a UTF-8 character set
// on this thread, whatever the process's locale.
class utf8Locale {
 public:
  utf8Locale() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (locale_ != static_cast<locale_t>(0)) previous_ = ::uselocale(locale_);
  }
  ~utf8Locale() {
    if (locale_ == static_cast<locale_t>(0)) return;
    ::uselocale(previous_);
    ::freelocale(locale_);
  }
  utf8Locale(const utf8Locale&) = delete;
  utf8Locale& operator=(const utf8Locale&) = delete;
  bool ok() const { return locale_ != static_cast<locale_t>(0); }

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(0);
};

bool isASCII(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// libarchive's message of the last failure; it may have none.
std::string errorText(const archiveAPI& L, struct archive* a) {
  const char* text = a != nullptr ? L.archive_error_string(a) : nullptr;
  return text != nullptr ? text : "unknown error";
}

la_ssize_t appendToString(struct archive*, void* data, const void* buf, size_t len) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buf), len);
  return static_cast<la_ssize_t>(len);
}

struct ArchiveDeleter {
  const archiveAPI& L;
  void operator()(struct archive* a) const { L.archive_write_free(a); }
};
struct EntryDeleter {
  const archiveAPI& L;
  void operator()(struct archive_entry* e) const { L.archive_entry_free(e); }
};

Error copyFileInto(const archiveAPI& L, struct archive* a, int fd, int64_t size, const std::string& path) {
  std::string buf(64 * 1024, '\0');
  int64_t left = size;
  while (left > 0) {
    const ssize_t n = ::read(fd, buf.data(), static_cast<size_t>(std::min<int64_t>(left, buf.size())));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return clierrors::Internal(fmt::format("copy {}: {}", path, std::strerror(errno)));
    if (n == 0) return clierrors::Internal(fmt::format("copy {}: the file shrank while it was archived", path));
    if (L.archive_write_data(a, buf.data(), static_cast<size_t>(n)) != n) {
      return clierrors::Internal(fmt::format("copy {}: {}", path, errorText(L, a)));
    }
    left -= n;
  }
  char extra = 0;
  ssize_t n;
  while ((n = ::read(fd, &extra, 1)) < 0 && errno == EINTR) {
  }
  if (n > 0) return clierrors::Internal(fmt::format("copy {}: the file grew while it was archived", path));
  return nullptr;
}

}  // namespace

Result<std::string> buildTarGz(const std::string& root, const std::vector<packedFile>& files) {
  auto api = loadArchiveAPI();
  if (!api.ok()) return api.error();
  const archiveAPI& L = **api;
  // Declared before the writer, so that the writer is freed in it.
  utf8Locale locale;
  if (!locale.ok()) {
    for (const packedFile& f : files) {
      if (!isASCII(f.Rel)) {
        return clierrors::Internal(fmt::format("tar header {}: no UTF-8 locale to write the name with", f.Rel));
      }
    }
  }
  std::string out;
  std::unique_ptr<struct archive, ArchiveDeleter> a(L.archive_write_new(), ArchiveDeleter{L});
  if (!a || L.archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
      L.archive_write_add_filter_gzip(a.get()) != ARCHIVE_OK ||
      L.archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
      L.archive_write_open2(a.get(), &out, nullptr, appendToString, nullptr, nullptr) != ARCHIVE_OK) {
    return clierrors::Internal(fmt::format("tar writer: {}", a ? errorText(L, a.get()) : "out of memory"));
  }
  Fd rootfd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (rootfd.fd < 0 && !files.empty()) return clierrors::Internal(fmt::format("open {}: {}", root, std::strerror(errno)));
  for (const packedFile& f : files) {
    const std::string path = fs::Join(root, f.Rel);
    auto fd = openBeneath(rootfd.fd, f.Rel);
    if (!fd.ok()) return clierrors::Internal(fmt::format("open {}: {}", path, fd.error().Message()));
    struct stat st {};
    if (::fstat(fd->fd, &st) != 0) return clierrors::Internal(fmt::format("stat {}: {}", f.Rel, std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return clierrors::Internal(fmt::format("open {}: not a regular file", path));
    if (st.st_size != f.Size) return clierrors::Internal(fmt::format("copy {}: the file changed size since it was listed", path));
    std::unique_ptr<struct archive_entry, EntryDeleter> e(L.archive_entry_new(), EntryDeleter{L});
    if (!e) return clierrors::Internal(fmt::format("tar header {}: out of memory", f.Rel));
    L.archive_entry_set_pathname_utf8(e.get(), f.Rel.c_str());
    L.archive_entry_set_filetype(e.get(), AE_IFREG);
    L.archive_entry_set_perm(e.get(), st.st_mode & 07777);
    L.archive_entry_set_size(e.get(), st.st_size);
    L.archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, 0);
    L.archive_entry_set_uid(e.get(), st.st_uid);
    L.archive_entry_set_gid(e.get(), st.st_gid);
    // A warning (a name it could not convert) is a failure too: the header
    // would not say what the walk listed.
    if (L.archive_write_header(a.get(), e.get()) != ARCHIVE_OK) {
      return clierrors::Internal(fmt::format("tar write header {}: {}", f.Rel, errorText(L, a.get())));
    }
    TARVIX_RETURN_IF_ERROR(copyFileInto(L, a.get(), fd->fd, st.st_size, path));
  }
  if (L.archive_write_close(a.get()) != ARCHIVE_OK) {
    return clierrors::Internal(fmt::format("close tar: {}", errorText(L, a.get())));
  }
  return out;
}

}  // namespace tarvix::airun

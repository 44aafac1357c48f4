#include "cli/logs/logfile.h"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "base/fs/create_exclusive.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/log/handler.h"
#include "base/log/text_handler.h"
#include "base/text/quote.h"
#include "base/text/rfc3339.h"
#include "base/text/strings.h"
#include "cli/globalflags/globalflags.h"
#include "sdk/config/paths/paths.h"
#include "sdk/proto/tokensanitizer/text_sanitizer.h"

namespace tarvix::cli {

namespace {

constexpr size_t kKeptLogFiles = 10;

// Writes to the log file; a failure is reported on the fallback logger (so
// it shows under --debug) and returned.
class LogFileWriter : public io::Writer {
 public:
  LogFileWriter(int fd, log::Logger fallback) : file_(fd), fallback_(std::move(fallback)) {}
  Error Write(std::string_view data) override {
    Error err = file_.Write(data);
    if (err) fallback_.Debug("failed to write CLI log file", log::Err(err));
    return err;
  }

 private:
  io::FdWriter file_;
  log::Logger fallback_;
};

// Both destinations of the records under --debug: a line is formatted once
// and written to each, standard error first.
class TeeWriter : public io::Writer {
 public:
  TeeWriter(std::shared_ptr<io::Writer> first, std::shared_ptr<io::Writer> second)
      : first_(std::move(first)), second_(std::move(second)) {}
  Error Write(std::string_view data) override {
    std::vector<Error> errs;
    errs.push_back(first_->Write(data));
    errs.push_back(second_->Write(data));
    return errors::Join(std::move(errs));
  }

 private:
  std::shared_ptr<io::Writer> first_;
  std::shared_ptr<io::Writer> second_;
};

struct Cell {
  LogFile file;
  Error err;
};

const Cell& logFileCell() {
  static Cell cell;
  static std::once_flag once;
  std::call_once(once, [] {
    if (NoLogFile().load()) return;
    std::string path = GlobalFlags().ConfigPath;
    if (path.empty()) {
      auto def = config::GetDefaultConfigPath();
      if (!def.ok()) {
        cell.err = def.error();
        return;
      }
      path = *def;
    }
    auto [file, err] = CreateLogFile(path);
    cell.file = file;
    cell.err = err;
  });
  return cell;
}

}  // namespace

std::string LogFilePrefix(std::chrono::system_clock::time_point t) {
  text::CivilTime c = text::ToCivil(t, 0);
  return fmt::format("cli-{:04d}{:02d}{:02d}T{:02d}{:02d}{:02d}.{:09d}Z-", c.year, c.month, c.day, c.hour,
                     c.minute, c.second, c.nanosecond);
}

std::pair<LogFile, Error> CreateLogFile(const std::string& configPath) {
  // A directory or a device given as the configuration cannot be loaded,
  // and the folder beside it (/logs for /tmp, /dev/logs for /dev/null) is
  // no place of the CLI's. A path that does not exist yet is a
  // configuration still to be written.
  struct stat st {};
  if (::stat(configPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return {{}, errors::New("create CLI log directory: configuration " + text::Quote(configPath) +
                            " is not a regular file")};
  }
  std::string dir = fs::Join(fs::Dir(configPath), "logs");
  if (Error err = fs::MkdirAll(dir, 0700)) return {{}, errors::Wrap(err, "create CLI log directory")};
  auto created = fs::CreateExclusive(dir, LogFilePrefix(std::chrono::system_clock::now()), ".log", 0600);
  if (!created.ok()) return {{}, errors::Wrap(created.error(), "create CLI log file")};
  LogFile file{created->fd, created->path};
  return {file, RotateLogFiles(dir)};
}

Error RotateLogFiles(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return errors::Wrap(io::PathError("open", dir, errno), "read CLI log directory");
  // Every command passes here: the names are taken as the directory gives
  // them, and only a file system that does not tell an entry's type costs a
  // look at the entry.
  std::vector<std::string> names;
  std::string path = dir + "/";
  const size_t dirLength = path.size();
  while (dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (!text::HasPrefix(name, "cli-") || !text::HasSuffix(name, ".log")) continue;
    if (e->d_type != DT_REG) {
      if (e->d_type != DT_UNKNOWN) continue;
      path.resize(dirLength);
      path += name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    names.emplace_back(name);
  }
  ::closedir(d);
  if (names.size() <= kKeptLogFiles) return Error();
  std::sort(names.begin(), names.end());
  std::vector<Error> errs;
  for (size_t i = 0; i + kKeptLogFiles < names.size(); ++i) {
    std::string old = fs::Join(dir, names[i]);
    if (::unlink(old.c_str()) != 0 && errno != ENOENT) errs.push_back(io::PathError("remove", old, errno));
  }
  return errors::Join(std::move(errs));
}

log::Logger NewDefaultLogger(int fd, const Error& prepareErr, std::shared_ptr<io::Writer> stderrWriter, bool debug) {
  // Records carry whatever text the run met: a server's message may quote
  // the token it was sent. Every text of every record that may quote one
  // has the secrets the process holds hidden, once, before the record goes
  // to either destination; the CLI's own words (its messages written as
  // literals, the keys) read as written.
  const auto hide = [](std::shared_ptr<log::Handler> next) {
    return std::make_shared<log::FilterHandler>(std::move(next), tokensanitizer::HideSecrets,
                                                log::FilterScope::kQuotedText, tokensanitizer::HideSecretsIn);
  };
  std::shared_ptr<log::Handler> debugHandler;
  if (debug) {
    debugHandler = std::make_shared<log::TextHandler>(stderrWriter, log::Level::kDebug);
  } else {
    debugHandler = std::make_shared<log::DiscardHandler>();
  }
  std::shared_ptr<log::Handler> all = debugHandler;
  if (fd >= 0) {
    // A failure to write the file is told under --debug, by a handler of
    // its own: the one that failed holds its lock.
    std::shared_ptr<io::Writer> file = std::make_shared<LogFileWriter>(fd, log::Logger(hide(debugHandler)));
    if (debug) file = std::make_shared<TeeWriter>(stderrWriter, std::move(file));
    all = std::make_shared<log::TextHandler>(std::move(file), log::Level::kDebug);
  }
  log::Logger logger(hide(all));
  if (prepareErr) logger.Debug("failed to prepare CLI log file", log::Err(prepareErr));
  return logger;
}

log::Logger CreateDefaultLogger() {
  const Cell& cell = logFileCell();
  // Every record is hidden once, above both destinations: the records on
  // standard error need not pass its gate a second time.
  return NewDefaultLogger(cell.file.fd, cell.err, io::UnfilteredStderr(), GlobalFlags().Debug);
}

}  // namespace tarvix::cli

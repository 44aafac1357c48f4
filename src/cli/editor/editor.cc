/*
 * Runs the user's editor on a file and waits for it to end. ChooseEditor turns an environment
 * value into words, CommandLine adds the path, and Launch spawns the result; LaunchTempFile first
 * writes a document to a new file, then calls Launch and reads the file back. While the editor
 * runs, a guard keeps the terminal state in file-level variables that a signal handler reads, so
 * only one launch may be active in a process at a time.
 */
#include "cli/editor/editor.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/env/env.h"
#include "base/fs/create_exclusive.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/lookpath.h"
#include "base/text/quote.h"

extern char** environ;

namespace tarvix::editor {

std::string EditorCommand::String() const {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

// The names are in order of priority, and an empty variable counts as unset. A value with blanks
// is split here if it has no quotes or backslashes; otherwise it is left to a shell.
EditorCommand ChooseEditor(const std::vector<std::string>& names, const env::Env& env) {
  std::string value;
  for (const auto& name : names) {
    value = env.Get(name);
    if (!value.empty()) break;
  }
  if (value.empty()) value = "vi";

  EditorCommand cmd;
  if (value.find(' ') == std::string::npos) {
    cmd.words = {value};
    return cmd;
  }
  if (value.find_first_of("\"'\\") == std::string::npos) {
    size_t start = 0;
    for (;;) {
      size_t blank = value.find(' ', start);
      // For "code --wait" the first blank is at 4, giving "code"; the next search finds none, and
      // the oversized length makes substr take the rest, "--wait".
      cmd.words.push_back(value.substr(start, blank - start));
      if (blank == std::string::npos) break;
      start = blank + 1;
    }
    return cmd;
  }
  std::string shell = env.Get("SHELL");
  if (shell.empty()) shell = "/bin/bash";
  cmd.words = {shell, shell == "cmd" ? "/C" : "-c", value};
  // Tells CommandLine that the last word is shell text, to which the path cannot simply be added
  // as another word.
  cmd.shell = true;
  return cmd;
}

std::vector<std::string> CommandLine(const EditorCommand& editor, const std::string& path) {
  std::vector<std::string> argv = editor.words;
  if (!editor.shell) {
    argv.push_back(path);
    return argv;
  }
  if (argv.size() >= 2 && argv[1] == "/C") {
    // The Windows command interpreter has no positional parameters.
    argv.back() += " " + text::Quote(path);
    return argv;
  }
  // sh -c 'text "$1"' <name> <path>: the path stays data.
  argv.back() += " \"$1\"";
  // The word after the script becomes $0, so the shell's name fills that place and the path
  // arrives as $1.
  argv.push_back(argv.front());
  argv.push_back(path);
  return argv;
}

// Works byte by byte and keeps the length: "a/b" becomes "a_b", and a two-byte UTF-8 letter
// becomes two underscores.
std::string SafeFileNamePart(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) c = '_';
  }
  return out;
}

namespace {

// The terminal the editor takes over, restored by the signal handlers.
volatile sig_atomic_t gTermFD = -1;
// Valid only while gTermFD is not negative, so it has to be filled before that is set.
struct termios gSavedTerm;

// The guard traps these signals and Launch resets the same ones in the child, so both follow a
// change to this list.
constexpr int kTrapped[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT};

// Limited to calls that are allowed in a signal handler; _exit skips destructors and exit
// handlers, which is why the terminal is restored here by hand.
extern "C" void restoreAndExit(int) {
  if (gTermFD >= 0) ::tcsetattr(gTermFD, TCSANOW, &gSavedTerm);
  ::_exit(1);
}

// While alive: the terminal's state is saved, and the four signals restore
// it and end the program with status 1. The state is put back at the end.
class TerminalGuard {
 public:
  // Prefers standard input and falls back to the controlling terminal, as when input is piped.
  // With no terminal at all the guard stays inactive and leaves the signal handlers alone.
  TerminalGuard() {
    int fd = -1;
    if (::isatty(STDIN_FILENO)) {
      fd = STDIN_FILENO;
    } else {
      // Close-on-exec keeps this descriptor out of the editor.
      int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
      if (tty >= 0 && ::isatty(tty)) {
        fd = tty;
        ownFD_ = tty;
      } else if (tty >= 0) {
        ::close(tty);
      }
    }
    if (fd < 0 || ::tcgetattr(fd, &gSavedTerm) != 0) return;
    // Set after the state is saved and before the handlers go in, so a handler never restores from
    // an unfilled structure.
    gTermFD = fd;
    active_ = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = restoreAndExit;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kTrapped); ++i) ::sigaction(kTrapped[i], &sa, &previous_[i]);
  }

  ~TerminalGuard() {
    if (active_) {
      ::tcsetattr(gTermFD, TCSANOW, &gSavedTerm);
      // The handlers are removed while gTermFD is still valid, so a signal arriving in between
      // still restores the terminal.
      for (size_t i = 0; i < std::size(kTrapped); ++i) ::sigaction(kTrapped[i], &previous_[i], nullptr);
      gTermFD = -1;
    }
    // Outside the check above, because /dev/tty may have been opened before reading its state
    // failed.
    if (ownFD_ >= 0) ::close(ownFD_);
  }

  // A copy would close the same descriptor and restore the handlers a second time.
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

 private:
  bool active_ = false;
  int ownFD_ = -1;
  struct sigaction previous_[std::size(kTrapped)];
};

// For an editor that could not be found or started; problem() is for one that started but failed,
// or could not be waited for.
Error unableToLaunch(const EditorCommand& editor) {
  return errors::New("unable to launch the editor " + text::Quote(editor.String()));
}

Error problem(const EditorCommand& editor) {
  return errors::New("there was a problem with the editor " + text::Quote(editor.String()));
}

}  // namespace

Launcher::Launcher(EditorCommand editor, const env::Env& env, std::map<std::string, std::string, std::less<>> childVars)
    : editor_(std::move(editor)), env_(env), childVars_(std::move(childVars)) {}

Error Launcher::Launch(const std::string& path) const {
  if (editor_.words.empty()) return errors::New("no editor defined, can't open " + path);
  std::error_code ec;
  // An absolute path also keeps a name such as "-x.yaml" from looking like an option to the
  // editor.
  std::string absolute = std::filesystem::absolute(path, ec).string();
  if (ec) absolute = path;
  std::vector<std::string> argv = CommandLine(editor_, absolute);

  auto program = fs::LookPath(argv.front(), env_);
  if (!program.ok()) return unableToLaunch(editor_);

  // These pointers refer to the strings in argv, which must not change until the spawn is done.
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  // Exec resets caught signals by itself but keeps ignored ones ignored; naming them here gives
  // the editor the default action in both cases.
  for (int sig : kTrapped) sigaddset(&defaults, sig);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The inherited environment with the launcher's own variables in place.
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    // Inherited entries that are about to be set again are left out, so no name has both an old
    // and a new value.
    if (childVars_.count(entry.substr(0, entry.find('='))) == 0) vars.emplace_back(entry);
  }
  for (const auto& [name, value] : childVars_) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  // Created after the checks that can fail early, and destroyed on each return below, which puts
  // the terminal back even if the editor left it changed.
  TerminalGuard guard;
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program->c_str(), nullptr, &attr, cargv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return unableToLaunch(editor_);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // An interrupted wait is repeated, since the editor is still running then.
    if (errno != EINTR) return problem(editor_);
  }
  // The exit status has meaning only after a normal exit, so that is tested first; an editor ended
  // by a signal counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return problem(editor_);
  return nullptr;
}

Edited Launcher::LaunchTempFile(std::string_view prefix, std::string_view suffix, std::string_view document) const {
  std::string dir = env_.Get("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  Edited out;
  auto created = fs::CreateExclusive(dir, prefix, suffix, 0600);
  if (!created.ok()) {
    out.err = created.error();
    return out;
  }
  // Set as soon as the file exists, so the caller also has the path when a later step fails.
  out.path = created->path;
  size_t done = 0;
  Error writeErr;
  while (done < document.size()) {
    // A write may take only part of the data: if 4096 of 10000 bytes go out, the next one starts
    // at 4096 with 5904 left.
    ssize_t n = ::write(created->fd, document.data() + done, document.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      writeErr = errors::New("write " + out.path + ": " + std::strerror(errno));
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Closing can report a delayed write failure, so it is checked, but an earlier write error is
  // kept.
  if (::close(created->fd) != 0 && !writeErr) {
    writeErr = errors::New("close " + out.path + ": " + std::strerror(errno));
  }
  if (writeErr) {
    ::unlink(out.path.c_str());
    out.err = writeErr;
    return out;
  }
  // From here on the file stays on disk, also on failure, so text already saved by the editor is
  // not lost.
  if (Error err = Launch(out.path)) {
    out.err = err;
    return out;
  }
  // Read again by path, because many editors save by renaming a new file over the old one.
  auto content = fs::ReadFile(out.path, io::kDocumentSizeLimit);
  if (!content.ok()) {
    out.err = content.error();
    return out;
  }
  out.content = std::move(*content);
  return out;
}

}  // namespace tarvix::editor

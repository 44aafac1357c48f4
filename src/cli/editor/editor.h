// The external-editor launcher: picks the user's editor from environment
// variables, runs it on a file with the terminal protected, and hands back
// what the user saved.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::env {
class Env;
}  // namespace tarvix::env

namespace tarvix::editor {

// The editor to run: a program and its arguments, or, with shell set, a
// shell, its command flag and the command text.
struct EditorCommand {
  std::vector<std::string> words;
  bool shell = false;

  // The words joined by single blanks, as error messages name the editor.
  std::string String() const;
};

// The first variable of names with a non-empty value gives the editor, else
// "vi". A value without a blank is the program as it is; one with blanks
// and no quote or backslash is split at every single blank (two blanks give
// an empty argument); one with a quote or backslash runs through the shell
// of SHELL (or /bin/bash) with "-c" ("/C" for "cmd").
EditorCommand ChooseEditor(const std::vector<std::string>& names, const env::Env& env);

// The arguments that run the editor on the absolute path. The path is never
// pasted into shell command text: a POSIX shell receives it as the
// positional parameter $1, which the command text refers to as "$1".
std::vector<std::string> CommandLine(const EditorCommand& editor, const std::string& path);

// The text made safe for a file name: every byte other than letters,
// digits, ".", "_" and "-" becomes "_".
std::string SafeFileNamePart(std::string_view text);

// What a launch on a new file gives back: the saved content and the file's
// path. The path is set whenever the file exists, also with an error.
struct Edited {
  std::string content;
  std::string path;
  Error err;
};

class Launcher {
 public:
  // childVars are set in the editor's environment on top of the inherited
  // one; the CLI's own environment is never changed.
  Launcher(EditorCommand editor, const env::Env& env, std::map<std::string, std::string, std::less<>> childVars = {});

  // Creates a file named prefix + a random number + suffix in TMPDIR (else
  // /tmp) with mode 0600, writes the document, runs the editor on it and
  // reads the file back. A file whose write failed is removed.
  Edited LaunchTempFile(std::string_view prefix, std::string_view suffix, std::string_view document) const;

  // Runs the editor on the file. "unable to launch the editor %q" when the
  // program cannot be found or started, "there was a problem with the
  // editor %q" when it fails or exits with a non-zero status.
  Error Launch(const std::string& path) const;

  const EditorCommand& Editor() const { return editor_; }

 private:
  EditorCommand editor_;
  const env::Env& env_;
  std::map<std::string, std::string, std::less<>> childVars_;
};

}  // namespace tarvix::editor

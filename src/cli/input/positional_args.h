// The positional arguments of a generated command: a resource ID and an
// input document (JSON or YAML, or "-" for standard input), in either order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::command {
class Command;
}  // namespace tarvix::command

namespace tarvix::input {

struct PositionalArgs {
  std::string ID = {};     // empty when absent
  std::string Input = {};  // empty when absent
  bool InputFirst = false;  // of two arguments, the input was the first
};

// A flag of an ID field, and the resource types its IDs may name (empty or
// "*": any).
struct IDFlag {
  std::string flag;  // "--instance-id"
  std::vector<std::string> types = {};
  // The field is the resource's own identity ("id"): of untyped flags that
  // all fit a word, the one a word most likely stands for.
  bool identity = false;
};

// What a refusal of a positional word may say, from the request it would
// have gone into.
struct WordHints {
  // The request holds a secret, at any depth: a word that reads neither as a
  // resource ID nor as the name of an existing file may be one (a token given
  // without its flag), and is named by its place instead of its text.
  bool mayBeSecret = false;
  // The flag of the request's one name field ("--name"); empty when it has
  // none or several.
  std::string nameFlag = {};
  // The flags of the request's ID fields.
  std::vector<IDFlag> idFlags = {};
  // The types of the resource the command's service serves: a word that
  // begins as one of its IDs but is too short is told apart from a name.
  std::vector<std::string> ownTypes = {};
  // The command that reads one resource of the service ("tarvix compute
  // instance get"; empty: none, or it is the command itself), for an ID of
  // the service's own kind given where no flag takes one; a create names
  // none, since it takes no ID of the kind it makes.
  std::string getCommand = {};
  // The flags given on the command line ("--name"): a word the hint would
  // give with one of them is extra, not its value.
  std::vector<std::string> givenFlags = {};
  // The request has no field at all: a word has no place in it of any kind.
  bool emptyRequest = false;
  // The command creates a resource of the kind the service serves: it
  // takes no ID of that kind.
  bool creates = false;
  // The request holds nothing but its one ID flag: an ID of any type is most
  // likely meant for it.
  bool idOnly = false;
};

// One argument is the ID when it looks like one, else the input; of two,
// exactly one must look like an ID. A boolean word ("true", "0", ...) is
// rejected as a stray flag value. All errors are bad input.
Result<PositionalArgs> ParsePositionalArgs(const std::vector<std::string>& args);

// Reconciles a positional ID with the --id flag: either one when the other
// is empty; different values are an invalid argument, an ID that is not
// UTF-8 is bad input.
Result<std::string> GetResourceID(std::string_view positional, std::string_view flag);

// Refuses, as bad input, a positional argument that the command would not
// use: a word read as an ID when the command takes none (takesID false),
// and a document that holds nothing (a YAML null, such as "null" or "~", or
// comments alone), which would leave the request as if no argument were
// given. The argument "-" and every other document pass. The refusal
// names the flag the word most likely belongs to: --file for a file's name
// (an existing file, or a name ending in .json, .yaml or .yml); for a word
// that reads as an ID, whole or with its type and routing code only, the
// one ID flag whose resource types its type fits (of several, one naming
// the type, then the identity); for a word that reads as an ID of a type
// the command knows but that no flag takes, that it reads as one; for
// another, the name flag, else the one ID flag of another form (where no
// secret may be meant); the --file form otherwise and for a document that
// does not parse. Where
// the request may hold a secret, a word that may be one is named by its
// place ("the first positional argument") and its text is left out, also
// from the hint.
Error RefuseUnusedPositionalArgs(const PositionalArgs& args, bool takesID, const WordHints& hints = {});

// Refuses, as bad input, the words given to a hand-written command that
// takes none. A word that reads as a resource ID or names an existing file
// is quoted; any other may be a secret given without its flag ("KEY=VALUE"
// without --env) and is named by its place. hint, when not empty, follows
// after "; ".
Error RefuseStrayWords(const std::vector<std::string>& words, std::string_view hint = "");

// Fills hints.getCommand from the command's siblings, where the command is
// neither a get nor a create.
void FindGetCommand(command::Command& cmd, WordHints& hints);

// The ID a hand-written command is given as its argument or --id, sent as
// it is, also empty: only a document or "-" among the arguments, which such
// a command never reads, is refused.
Result<std::string> ResolveResourceID(command::Command& cmd, const std::vector<std::string>& args);

// Refuses an empty positional argument that would be dropped: one beside
// another, or where the command takes no ID. Alone where it takes one, it is
// the empty ID, which goes out.
Error RefuseEmptyPositionalArgs(const std::vector<std::string>& args, bool takesID);

// ParsePositionalArgs for a command that reads its request from a document:
// where two words both read as IDs and exactly one of them names a file, the
// refusal adds that the file is given with --file.
Result<PositionalArgs> ParseRequestPositionalArgs(const std::vector<std::string>& args, const WordHints& hints);

// Neither "-", nor a JSON or YAML mapping or sequence (an empty or null YAML
// document counts as a mapping).
bool isMostLikelyID(std::string_view text);

}  // namespace tarvix::input

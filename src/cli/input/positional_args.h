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

// A flag of an ID field, and the resource types its IDs may name (empty:
// nothing tells; "*": any).
struct IDFlag {
  std::string flag;  // "--instance-id"
  std::vector<std::string> types = {};
  // The field is the resource's own identity ("id"): of flags that all fit
  // a word, the one a word most likely stands for.
  bool identity = false;
};

// What a refusal of a positional word may say, from the request it would
// have gone into.
struct WordHints {
  // The request holds a secret, at any depth: a word that reads neither as a
  // resource ID nor as the name of an existing file may be one, and is named
  // by its place instead of its text.
  bool mayBeSecret = false;
  // The flag of the request's one name field ("--name"); empty when it has
  // none or several.
  std::string nameFlag = {};
  // The flags of the request's ID fields.
  std::vector<IDFlag> idFlags = {};
  // The types of the resource the command's service serves.
  std::vector<std::string> ownTypes = {};
  // The flags given on the command line ("--name").
  std::vector<std::string> givenFlags = {};
  // The command creates a resource of the kind the service serves.
  bool creates = false;
  // Whether some ID field of the schema names the type, and whether some
  // resource of the schema has a parent of the type; null: no type is known.
  bool (*isKind)(std::string_view type) = nullptr;
  bool (*isParentKind)(std::string_view type) = nullptr;
};

// Splits the arguments into an ID and an input document.
// - One argument: the ID when it looks like one, else the input.
// - Two: exactly one must look like an ID; it is the ID, the other the input.
// - A boolean word ("true", "0", ...) is refused as a stray flag value.
// - More than two are refused.
// Every error is bad input.
Result<PositionalArgs> ParsePositionalArgs(const std::vector<std::string>& args);

// Reconciles a positional ID with the --id flag.
// - Either one, when the other is empty.
// - Two different values are an invalid argument.
// - An ID that is not UTF-8 is bad input.
Result<std::string> GetResourceID(std::string_view positional, std::string_view flag);

// Refuses, as bad input, the word that ParsePositionalArgs read as an ID, for
// a command that takes none and would make its result without it: a create,
// or an encrypt given no other plaintext. No word: no error.
// The refusal names where the word most likely belongs:
// - a file's name (an existing file, or a name ending in .json, .yaml or
//   .yml): --file, or that no such file exists;
// - an ID, whole or its type and routing code only: the one ID flag whose
//   types hold the word's type (of several, the one naming it, then the
//   identity); a flag whose types nothing tells takes any type, but a
//   parent flag only the types that are parents somewhere in the schema,
//   and never the kind the service serves;
// - an ID of a type the schema knows but no flag takes: that it reads as one;
// - any other word: the name flag;
// - nothing that fits, or a document that does not parse: the --file form.
// A flag already given is not offered again: the word is one too many.
// Where the request may hold a secret, a word that may be one is named by
// its place ("the first positional argument"), also in the hint.
Error RefuseDroppedWord(const PositionalArgs& args, const WordHints& hints);

// What a hand-written command that takes an ID does with a document among
// its arguments, which it never reads.
enum class DocumentArg {
  kIgnored,  // it runs as without it
  kRefused,  // bad input
};

// The ID a hand-written command is given as its argument or --id, sent as
// it is, also empty.
Result<std::string> ResolveResourceID(command::Command& cmd, const std::vector<std::string>& args,
                                      DocumentArg document);

// Neither "-", nor a JSON or YAML mapping or sequence (an empty or null YAML
// document counts as a mapping).
bool isMostLikelyID(std::string_view text);

}  // namespace tarvix::input

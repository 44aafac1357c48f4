// Test helpers of the usage module: flag values with a fixed list of values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/aliasing/aliasing.h"
#include "cli/command/command.h"
#include "cli/command/flags.h"
#include "cli/globalflags/globalflags.h"
#include "cli/output/format/outputformat.h"
#include "cli/usage/exit_codes.h"

namespace tarvix::usage::testutil {

// An enum flag value: one of a fixed list of names ("enum"), or a list of
// them ("enumSlice").
class EnumValue : public command::FlagValue {
 public:
  // slice changes only the reported type name; the value is kept as one string either way.
  explicit EnumValue(std::vector<std::string> names, bool slice = false)
      : names_(std::move(names)), slice_(slice) {}
  std::string String() const override { return value_; }
  // Accepts any text, also one that is not in names_: the list is reported by PossibleValuesSet
  // but not enforced here. The value is empty until the first call.
  Error Set(std::string_view text) override {
    value_ = std::string(text);
    return nullptr;
  }
  std::string Type() const override { return slice_ ? "enumSlice" : "enum"; }
  std::optional<std::vector<std::string>> PossibleValuesSet() const override { return names_; }

 private:
  std::vector<std::string> names_;
  bool slice_;
  std::string value_;
};

// A value of any type name, for type-driven behaviour.
class TypedValue : public command::FlagValue {
 public:
  // The type is only a label. TypedValue("int64") still stores "abc" as it is, so a test sees what
  // depends on the name alone.
  explicit TypedValue(std::string type) : type_(std::move(type)) {}
  std::string String() const override { return value_; }
  Error Set(std::string_view text) override {
    value_ = std::string(text);
    return nullptr;
  }
  std::string Type() const override { return type_; }

 private:
  std::string type_;
  std::string value_;
};

inline std::string sp(size_t n) { return std::string(n, ' '); }

// The contents of src/cli/usage/testdata/<name>; with TARVIX_UPDATE_GOLDEN
// set, got is written there first (review the change before committing).
inline std::string Golden(const std::string& name, const std::string& got) {
  // The build has to define TARVIX_SOURCE_DIR for all code that includes this header.
  std::string path = std::string(TARVIX_SOURCE_DIR) + "/src/cli/usage/testdata/" + name;
  // A variable that is set but empty counts as not set.
  if (const char* update = std::getenv("TARVIX_UPDATE_GOLDEN"); update != nullptr && *update != '\0') {
    // The temporary stream is closed at the end of this statement, so the new text is in the file
    // before it is read below. Binary mode on both sides keeps line ends unchanged.
    std::ofstream(path, std::ios::binary) << got;
  }
  // A file that cannot be opened gives an empty string and no error of its own; the caller's
  // comparison then fails unless got is empty too.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// A small command tree with the real global flags:
//
//   tarvix
//     compute                 group
//       instance              group, alias "inst"
//         create              generated: proto flags, annotations
//         get [id]            --id, --full, --view (enum), example
//         hidden-and-long     hidden
//         old                 deprecated (annotations), with details
//         topic               a help topic (not listed)
//         v1                  group (not listed)
//           thing
//     version                 --full, exit codes 0 and 10
//     vm                      alias of "compute instance get"
struct TestTree {
  command::CommandPtr root, compute, instance, create, get, hidden, old, topic, v1, thing, version, vm;
  // The flags made in the constructor are bound to these members by address. A copied TestTree
  // would still have commands that write to the members of the first one.
  std::string id, name, labelsText;
  bool full = false, versionFull = false, async = false;
  int64_t size = 0, sizeBytes = 0;
  std::map<std::string, std::string> labels;

  // A runnable command gets an empty function: it counts as runnable but does nothing when run.
  static command::CommandPtr make(std::string use, std::string shortDesc, bool runnable) {
    auto c = command::Command::New();
    c->use = std::move(use);
    c->shortDesc = std::move(shortDesc);
    if (runnable) c->run = [](command::Command&, const command::Args&) {};
    return c;
  }

  TestTree() {
    // Puts a new OutputFormat into the shared global flags, so a format chosen with an earlier
    // tree does not carry over. Two trees alive at once share the later one.
    cli::GlobalFlags().Format = std::make_shared<cli::OutputFormat>();
    root = make("tarvix", "Manage Tarvix resources.", true);
    cli::BindFlags(*root);
    compute = make("compute", "Virtual machines.", false);
    instance = make("instance", "Manage instances.", false);
    instance->aliases = {"inst"};

    get = make("get [id]", "get an instance", true);
    get->longDesc = "Gets one instance by its ID.\nThe instance must exist.";
    // The example is itself template text: the CLIName field has to be filled in when the help is
    // rendered.
    get->example = "```\n{{ .CLIName }} compute instance get <id>\n```";
    // The only flag made in this constructor with an empty description.
    get->Flags().StringVar(&id, "id", "", "", "");
    get->Flags().BoolVar(&full, "full", "", false, "show every field");
    get->Flags().Var(std::make_shared<EnumValue>(std::vector<std::string>{"BASIC", "FULL"}), "view", "", "view of the instance");

    create = make("create", "Create an instance.", true);
    // The annotation values are strings, some of them holding JSON: "null" is a JSON null, not a
    // missing entry. In input_json_schema the two size fields name each other under oneofs, which
    // matches the annotations on the two size flags below, so change them together.
    // tarvix_input_schema has a single size instead, given as an integer or as a string of digits.
    create->annotations = {
        {"generated_from_proto", "true"},
        {"flag_aliases", "null"},
        {"input_json_schema",
         R"({"type":"structure","children":{"name":{"name":"name","type":"string","tags":["[required]"],"comments":["Name."]},"size_gibibytes":{"name":"size_gibibytes","type":"int64","oneofs":["size_bytes"]},"size_bytes":{"name":"size_bytes","type":"int64","oneofs":["size_gibibytes"]}}})"},
        {"tarvix_input_schema",
         R"({"$schema":"https://json-schema.org/draft/2020-12/schema","additionalProperties":false,"description":"Request.","properties":{"name":{"type":"string"},"size":{"anyOf":[{"maximum":9223372036854775807,"minimum":-9223372036854775808,"type":"integer"},{"pattern":"^-?[0-9]+$","type":"string"}]}},"required":["name"],"type":"object","x-tarvix-input":"request"})"},
    };
    // Puts the same key on a flag that the command itself carries. Of create's own flags only
    // async goes without it, so this one command has flags of both kinds.
    auto protoFlag = [](const command::FlagPtr& f) { f->annotations["generated_from_proto"] = {"true"}; };
    auto nameFlag = create->Flags().StringVar(&name, "name", "", "", "name of the instance");
    protoFlag(nameFlag);
    nameFlag->annotations["tarvix_annotation_required_flag"] = {"true"};
    auto sizeFlag = create->Flags().IntVar(&size, "size-gibibytes", "", 0, "size in GiB");
    protoFlag(sizeFlag);
    // The exclusion is written on both sides, each flag naming the other. Flag names have hyphens,
    // while the schema fields above have underscores.
    sizeFlag->annotations["tarvix_annotation_mutually_exclusive_flag"] = {"size-bytes"};
    auto bytesFlag = create->Flags().IntVar(&sizeBytes, "size-bytes", "", 0, "size in bytes");
    protoFlag(bytesFlag);
    bytesFlag->annotations["tarvix_annotation_mutually_exclusive_flag"] = {"size-gibibytes"};
    protoFlag(create->Flags().StringToStringVar(&labels, "labels", "", {}, "labels of the instance"));
    create->Flags().BoolVar(&async, "async", "", false, "do not wait for the operation");
    // The --name line is fixed text because name is marked as a proto flag and excludeProtoFlags
    // is there to take such flags out. The functions in the pipelines are in the registry only
    // after RegisterHelpTemplateFuncs has run, so a test that renders this template needs that
    // call first.
    create->annotations["tarvix_help_old_template"] =
        "Usage:{{if .Runnable}}\n  {{.UseLine}}{{end}}\n{{if .HasAvailableLocalFlags}}\nFlags:\n"
        "{{.LocalFlags | excludeProtoFlags | printFlags}}{{end}}"
        "  --name <value> (string) [required]   Name of the instance.\n"
        "{{if .HasAvailableInheritedFlags}}\nGlobal Flags:\n{{.InheritedFlags | printFlags }}{{end}}";

    hidden = make("hidden-and-long-name", "Hidden.", true);
    // The first hidden is this struct's command, the second the field that hides it.
    hidden->hidden = true;
    old = make("old", "the old way\nkept for now", true);
    old->annotations["deprecated"] = "use get";
    // The details are a JSON object kept as a string, separate from the short notice in
    // "deprecated".
    old->annotations["deprecation_details"] = R"({"effective_at":"2027-03-31","description_cli":"use get instead"})";
    // Neither runnable nor a parent, which makes it a help topic. v1 below is not runnable either,
    // but has thing under it and so is a group.
    topic = make("topic", "A topic.", false);
    v1 = make("v1", "Version one.", false);
    thing = make("thing", "A thing.", true);
    v1->AddCommand(thing);
    instance->AddCommands({create, get, hidden, old, topic, v1});
    compute->AddCommand(instance);

    version = make("version", "Display the version.", true);
    version->Flags().BoolVar(&versionFull, "full", "", false, "display full version");
    usage::SetExitCodes(*version, {{0, "the version was printed"}, {10, "the version is unknown"}});

    root->AddCommands({compute, version});
    // Comes after get has its flags, texts and parent, so the alias is made from the finished
    // command.
    vm = aliasing::NewAlias(*get, "vm");
    root->AddCommand(vm);
  }

  // A context in which get was reached through the vm alias.
  Context ThroughAlias() const { return aliasing::WithAlias(Context::Background(), vm.get()); }
};

}  // namespace tarvix::usage::testutil

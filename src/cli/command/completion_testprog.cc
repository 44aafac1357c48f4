// A small program on the command framework for the shell completion tests:
// the scripts are run in real shells against it.
#include <cstdio>

#include "cli/command/command.h"

using namespace tarvix::command;

// Builds a root with get and list, where the flags of get each answer with a different directive
// or kind of candidate, then lets the framework handle the command line.
int main(int argc, char** argv) {
  // Execute below is passed no words, so the process arguments must be handed over before it runs.
  SetProcessArgs(argc, argv);
  // Targets for the flags to write to; the program does not read them back.
  static std::string output, name, file, dir, region, zone;
  static bool all = false;

  auto root = Command::New();
  // Named as invoked, so that the scripts register for this very program.
  std::string self = argc > 0 ? argv[0] : "compprog";
  // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole name is kept.
  // "/tmp/prog" becomes "prog".
  root->use = self.substr(self.rfind('/') + 1);
  root->shortDesc = "A program to complete.";
  root->PersistentFlags().StringVar(&output, "output", "o", "", "Output format.");
  (void)root->RegisterFlagCompletionFunc("output", FixedCompletions({"json", "yaml"}, ShellCompDirectiveNoFileComp));

  auto get = Command::New();
  get->use = "get [id]";
  get->shortDesc = "Get one thing.";
  get->run = [](Command&, const Args&) {};
  get->Flags().StringVar(&name, "name", "", "", "Name prefix.");
  get->Flags().StringVar(&file, "file", "", "", "A YAML file.");
  get->Flags().StringVar(&dir, "dir", "", "", "A directory.");
  get->Flags().StringVar(&region, "region", "", "", "Region.");
  get->Flags().StringVar(&zone, "zone", "", "", "Zone.");
  get->Flags().BoolVar(&all, "all", "", false, "Everything.");
  (void)get->RegisterFlagCompletionFunc("name", [](Command&, const Args&, const std::string&) {
    // NoSpace leaves the cursor right after "prefix-" so that the user can go on typing the name.
    return std::pair<std::vector<std::string>, int>{{"prefix-"}, ShellCompDirectiveNoSpace | ShellCompDirectiveNoFileComp};
  });
  (void)get->RegisterFlagCompletionFunc("file", FixedCompletions({"yaml"}, ShellCompDirectiveFilterFileExt));
  (void)get->RegisterFlagCompletionFunc("dir", FixedCompletions({}, ShellCompDirectiveFilterDirs));
  (void)get->RegisterFlagCompletionFunc("region", [](Command&, const Args&, const std::string&) {
    // The failing case: no candidates and the error directive.
    return std::pair<std::vector<std::string>, int>{{}, ShellCompDirectiveError};
  });
  // Every zone, whatever was typed: the script narrows them.
  (void)get->RegisterFlagCompletionFunc("zone", [](Command&, const Args&, const std::string&) {
    return std::pair<std::vector<std::string>, int>{
        {"zone:a1\tFirst zone", "zone:a2\tSecond zone", "zone:b1\tThird zone", "other"}, ShellCompDirectiveNoFileComp};
  });
  // Narrows the ids itself, unlike the --zone function. The colons matter because bash by default
  // breaks words at them.
  get->validArgsFunction = [](Command&, const Args&, const std::string& toComplete) {
    std::pair<std::vector<std::string>, int> out{{}, ShellCompDirectiveNoFileComp};
    for (const char* id : {"zone:a1", "zone:a2", "other"}) {
      if (std::string(id).rfind(toComplete, 0) == 0) out.first.emplace_back(id);
    }
    return out;
  };

  auto list = Command::New();
  list->use = "list";
  list->shortDesc = "List things.";
  list->run = [](Command&, const Args&) {};

  root->AddCommands({get, list});
  tarvix::Error err = root->Execute();
  // An error from the command becomes exit status 1.
  return err ? 1 : 0;
}

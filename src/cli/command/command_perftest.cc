// Prints how long building a large command tree and running one command in
// it take (a tree of the size the generated API commands make).
#include <chrono>
#include <cstdio>

#include "base/text/quote.h"
#include "cli/command/command.h"

using namespace tarvix::command;
using Clock = std::chrono::steady_clock;

namespace {

// Receives the flag values of one leaf. The flags are bound to the addresses of these fields, so
// an object must stay where it is while its leaf can still be parsed.
struct Options {
  std::string id, parent, name;
  int64_t pageSize = 0;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// store owns each Options through a pointer, so growing the vector moves only the pointers and the
// addresses already bound to flags stay good.
void addGroups(Command& area, int groups, int leaves, std::vector<std::unique_ptr<Options>>& store) {
  for (int g = 0; g < groups; g++) {
    auto group = Command::New();
    group->use = "group" + std::to_string(g);
    for (int l = 0; l < leaves; l++) {
      auto leaf = Command::New();
      leaf->use = "leaf" + std::to_string(l) + " [id]";
      leaf->shortDesc = "A generated command.";
      auto& o = store.emplace_back(std::make_unique<Options>());
      leaf->Flags().StringVar(&o->id, "id", "", "", "ID.");
      leaf->Flags().StringVar(&o->parent, "parent-id", "", "", "Parent ID.");
      leaf->Flags().StringVar(&o->name, "name", "", "", "Name.");
      leaf->Flags().IntVar(&o->pageSize, "page-size", "", 0, "Page size.");
      leaf->runE = [](Command&, const Args&) { return tarvix::Error(); };
      group->AddCommand(leaf);
    }
    area.AddCommand(group);
  }
}

// onEntry: each area builds its groups when first entered.
CommandPtr buildTree(int areas, int groups, int leaves, std::vector<std::unique_ptr<Options>>& store, bool onEntry) {
  auto root = Command::New();
  root->use = "tarvix";
  // Static because the flags keep these addresses after the function returns; the trees of all
  // rounds share the two variables.
  static std::string format;
  static bool debug;
  root->PersistentFlags().StringVar(&format, "format", "f", "yaml", "Output format.");
  root->PersistentFlags().BoolVar(&debug, "debug", "", false, "Debug logging.");
  for (int a = 0; a < areas; a++) {
    auto area = Command::New();
    area->use = "area" + std::to_string(a);
    if (onEntry) {
      // Runs after buildTree has returned, so the counts are captured by value; store is captured
      // by reference and has to outlive the tree.
      area->SetLazyChildren([groups, leaves, &store](Command& self) { addGroups(self, groups, leaves, store); });
    } else {
      addGroups(*area, groups, leaves, store);
    }
    root->AddCommand(area);
  }
  return root;
}

}  // namespace

int main() {
  const int rounds = 20;
  std::printf("tree of 2221 commands, 4 flags per leaf (mean of %d rounds)\n", rounds);
  for (bool onEntry : {false, true}) {
    double build = 0, run = 0, help = 0;
    for (int i = 0; i < rounds; i++) {
      // Declared before root, so it is destroyed after the tree whose flags and callbacks point
      // into it.
      std::vector<std::unique_ptr<Options>> store;
      auto t0 = Clock::now();
      // 1 root + 20 areas + 200 groups + 2000 leaves make 2221. With onEntry set, only the root
      // and the areas, 21 commands, are made inside this interval.
      auto root = buildTree(20, 10, 10, store, onEntry);  // 2000 leaves, 2221 commands
      auto t1 = Clock::now();
      root->SetArgs({"area7", "group3", "leaf5", "my-id", "--name", "x", "--format", "json"});
      root->SetOut(tarvix::io::Discard());
      root->SetErr(tarvix::io::Discard());
      (void)root->ExecuteContextC(tarvix::Context::Background());
      auto t2 = Clock::now();
      // The same tree is used again: with onEntry set, the run before has already built area7, so
      // its 10 groups and 100 leaves count under run and not under help.
      root->SetArgs({"area7", "--help"});
      (void)root->ExecuteContextC(tarvix::Context::Background());
      auto t3 = Clock::now();
      build += ms(t1 - t0);
      run += ms(t2 - t1);
      help += ms(t3 - t2);
    }
    std::printf("%s\n", onEntry ? "areas built on first entry:" : "built at once:");
    std::printf("  build:            %.3f ms\n", build / rounds);
    std::printf("  find+parse+run:   %.3f ms\n", run / rounds);
    std::printf("  help of a group:  %.3f ms\n", help / rounds);
  }
  std::printf("sizeof(Command) = %zu, sizeof(Flag) = %zu, sizeof(FlagSet) = %zu bytes\n", sizeof(Command),
              sizeof(Flag), sizeof(FlagSet));
  return 0;
}

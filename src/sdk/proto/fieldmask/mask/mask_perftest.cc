// Parse, print and merge on masks of a few thousand paths, the size of the
// reset mask of a large resource or a wide table's column mask.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/parse.h"

namespace {

using tarvix::mask::MaskPtr;

// About `paths` leaf paths over 4 levels, with some quoted keys and
// wildcards, written in the canonical text form.
std::string MaskText(int paths) {
  MaskPtr m = tarvix::mask::New();
  for (int i = 0; i < paths; ++i) {
    std::vector<std::string> keys = {"spec_" + std::to_string(i % 13), "field_" + std::to_string(i % 97),
                                     i % 5 == 0 ? "label." + std::to_string(i) : "leaf_" + std::to_string(i)};
    if (i % 11 == 0) keys.insert(keys.begin() + 1, "*");
    MaskPtr chain = tarvix::mask::FieldPath(keys).ToMask();
    if (i % 11 == 0) {
      // Turn the "*" key into the wildcard.
      auto& parts = chain->FieldParts.begin()->second->FieldParts;
      chain->FieldParts.begin()->second->Any = parts["*"];
      parts.erase("*");
    }
    (void)m->Merge(chain.get());
  }
  return m->Marshal().value();
}

void BM_Parse(benchmark::State& state) {
  std::string text = MaskText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto m = tarvix::mask::Parse(text);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Parse)->Arg(1000)->Arg(4000);

void BM_Marshal(benchmark::State& state) {
  MaskPtr m = tarvix::mask::Parse(MaskText(static_cast<int>(state.range(0)))).value();
  for (auto _ : state) {
    auto text = m->Marshal();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Marshal)->Arg(1000)->Arg(4000);

void BM_Merge(benchmark::State& state) {
  MaskPtr a = tarvix::mask::Parse(MaskText(static_cast<int>(state.range(0)))).value();
  MaskPtr b = tarvix::mask::Parse(MaskText(static_cast<int>(state.range(0)) * 2)).value();
  for (auto _ : state) {
    MaskPtr target = tarvix::mask::Copy(a.get()).value();
    auto err = target->Merge(b.get());
    benchmark::DoNotOptimize(err);
  }
}
BENCHMARK(BM_Merge)->Arg(1000)->Arg(4000);

void BM_ParseGroupedText(benchmark::State& state) {
  // The same paths written with groups that a dot follows.
  std::string text;
  for (int i = 0; i < state.range(0); ++i) {
    if (i) text += ",";
    text += "s" + std::to_string(i % 13) + ".(a,b,c).(x" + std::to_string(i) + ",y)";
  }
  for (auto _ : state) {
    auto m = tarvix::mask::Parse(text);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_ParseGroupedText)->Arg(500);

// One leaf path at a time into a single wide level, as the mask of an input
// document with many labels is built: each merge must cost a lookup, not a
// scan of the keys already there.
void BM_MergeLeavesIntoWideLevel(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  std::vector<MaskPtr> chains;
  chains.reserve(keys);
  for (int i = 0; i < keys; ++i) {
    chains.push_back(tarvix::mask::FieldPath({"metadata", "labels", "key-" + std::to_string(i)}).ToMask());
  }
  for (auto _ : state) {
    MaskPtr m = tarvix::mask::New();
    for (const MaskPtr& chain : chains) (void)m->Merge(chain.get());
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * keys);
}
BENCHMARK(BM_MergeLeavesIntoWideLevel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);


}  // namespace

BENCHMARK_MAIN();

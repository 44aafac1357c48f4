/*
 * Checks that a container put into a context is found again from a derived context, and that
 * appends from several threads at once lose nothing. The concurrent test seeds one record, lets
 * all threads write to the same container, and counts only after joining them.
 */
#include "cli/headers/container.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvix::headers {
namespace {

TEST(ContainerTest, ContextLookup) {
  EXPECT_EQ(ContainerFromContext(Context::Background()), nullptr);
  auto container = std::make_shared<Container>();
  Context ctx = ContextWithContainer(Context::Background(), container);
  auto [child, cancel] = ctx.WithCancel();
  EXPECT_EQ(ContainerFromContext(child), container);
  cancel();
}

TEST(ContainerTest, ConcurrentAppendsAreAllKeptAndReadersGetCopies) {
  Container c;
  c.AddHeaders(Headers{"", "trace", ""});
  std::vector<Headers> snapshot = c.GetHeaders();

  // The loops append 8 * 200 = 1600 header records; with the seeded one the final count is 1601.
  constexpr int kThreads = 8, kPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&c, t] {
      for (int i = 0; i < kPerThread; ++i) {
        c.AddHeaders(Headers{std::to_string(t) + "-" + std::to_string(i), "", ""});
        c.AddTrailers(Trailers{});
        (void)c.GetHeaders();
      }
    });
  }
  for (auto& th : threads) th.join();

  EXPECT_EQ(snapshot.size(), 1u);
  const auto headers = c.GetHeaders();
  ASSERT_EQ(headers.size(), 1u + kThreads * kPerThread);
  EXPECT_EQ(headers.front().TraceID, "trace");
  EXPECT_EQ(c.GetTrailers().size(), static_cast<size_t>(kThreads * kPerThread));
  // Each thread's records keep that thread's order.
  std::vector<int> next(kThreads, 0);
  // Starts at 1 to pass over the seeded record, which no thread wrote.
  for (size_t i = 1; i < headers.size(); ++i) {
    const std::string& id = headers[i].RequestID;
    const int t = std::stoi(id.substr(0, id.find('-')));
    // Threads may interleave in any way, so order is checked per thread: after "3-0", the next ID
    // of thread 3 must be "3-1".
    EXPECT_EQ(id, std::to_string(t) + "-" + std::to_string(next[t]++));
  }
}

}  // namespace
}  // namespace tarvix::headers

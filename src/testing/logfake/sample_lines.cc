/*
 * Builds the whole data set in memory, with each entry's time and text derived from its index.
 */
#include "testing/logfake/sample_lines.h"

#include <string>
#include <utility>

namespace tarvix::logfake {

DataSet SampleLines(size_t count) {
  StreamData stream{{{"app", "batch"}, {"level", "info"}, {"__bucket__", "big"}}, {}};
  stream.entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Times are in nanoseconds: entry 3 is 3'000'000 after the start and names item 3.
    stream.entries.push_back({kSampleLinesStart + i * 1'000'000ull, "GET /api/v1/items/" + std::to_string(i) + " 200 12ms"});
  }
  DataSet data;
  data.streams.push_back(std::move(stream));
  return data;
}

}  // namespace tarvix::logfake

#include "base/iobuf/buffered_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvix::io {
namespace {

// Hands out its data in pieces of a fixed size, like a pipe that delivers
// whatever arrived so far.
class ChunkReader : public Reader {
 public:
  ChunkReader(std::string data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  Error Read(std::string& out, size_t max) override {
    size_t n = std::min({max, chunk_, data_.size() - pos_});
    out.assign(data_, pos_, n);
    pos_ += n;
    return Error();
  }

 private:
  std::string data_;
  size_t chunk_;
  size_t pos_ = 0;
};

class FailingReader : public Reader {
 public:
  Error Read(std::string& out, size_t) override {
    out.clear();
    return errors::New("read: device gone");
  }
};

TEST(BufferedReaderTest, ReadLineSplitsAtNewlines) {
  struct Case {
    std::string name;
    std::string input;
    size_t chunk;
    std::vector<std::string> lines;  // each read in turn; the last one ends at eof
  };
  const Case cases[] = {
      {"two lines then eof", "a\nbc\n", 64, {"a\n", "bc\n", ""}},
      {"last line without newline", "a\nbc", 64, {"a\n", "bc"}},
      {"empty input", "", 64, {""}},
      {"one byte at a time", "yes\nno\n", 1, {"yes\n", "no\n", ""}},
      {"blank line", "\n\n", 3, {"\n", "\n", ""}},
  };
  for (const Case& c : cases) {
    BufferedReader r(std::make_shared<ChunkReader>(c.input, c.chunk));
    for (size_t i = 0; i < c.lines.size(); ++i) {
      std::string line;
      bool eof = false;
      ASSERT_FALSE(r.ReadLine(line, eof)) << c.name;
      EXPECT_EQ(line, c.lines[i]) << c.name << " line " << i;
      EXPECT_EQ(eof, i + 1 == c.lines.size()) << c.name << " line " << i;
    }
  }
}

TEST(BufferedReaderTest, ReadAheadStaysForTheNextUser) {
  auto r = std::make_shared<BufferedReader>(std::make_shared<StringReader>("first\nsecond\nrest"));
  std::string line;
  bool eof = false;
  ASSERT_FALSE(r->ReadLine(line, eof));
  EXPECT_EQ(line, "first\n");
  // The whole input was read ahead in one go; a second user of the same
  // reader still sees the rest.
  EXPECT_EQ(r->Buffered(), "second\nrest");
  auto shared = Buffered(r);
  EXPECT_EQ(shared.get(), r.get());
  ASSERT_FALSE(shared->ReadLine(line, eof));
  EXPECT_EQ(line, "second\n");
  std::string out;
  ASSERT_FALSE(shared->Read(out, 2));
  EXPECT_EQ(out, "re");
  auto all = shared->ReadAll(io::kDocumentSizeLimit);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(*all, "st");
}

TEST(BufferedReaderTest, SmallBufferIsNotReused) {
  auto small = std::make_shared<BufferedReader>(std::make_shared<StringReader>("x"), 64);
  EXPECT_NE(Buffered(small).get(), small.get());
  EXPECT_EQ(Buffered(small, 64).get(), small.get());
}

TEST(BufferedReaderTest, ReadErrorsPassThrough) {
  BufferedReader r(std::make_shared<FailingReader>());
  std::string line;
  bool eof = false;
  Error err = r.ReadLine(line, eof);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "read: device gone");
  EXPECT_FALSE(eof);
}

}  // namespace
}  // namespace tarvix::io

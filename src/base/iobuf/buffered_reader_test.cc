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
      ASSERT_FALSE(r.ReadLine(line, eof, 4096)) << c.name;
      EXPECT_EQ(line, c.lines[i]) << c.name << " line " << i;
      EXPECT_EQ(eof, i + 1 == c.lines.size()) << c.name << " line " << i;
    }
  }
}

// An input that never ends, counting what it hands out.
class EndlessReader : public Reader {
 public:
  explicit EndlessReader(char byte) : byte_(byte) {}
  Error Read(std::string& out, size_t max) override {
    out.assign(max, byte_);
    served += max;
    return Error();
  }
  size_t served = 0;

 private:
  char byte_;
};

// A line of up to the bound with its break is taken whole; one byte more is
// refused, on every path: the reader's own buffer of any size, and a byte at
// a time over a reader without one.
TEST(BufferedReaderTest, ReadLineBound) {
  constexpr size_t kMax = 4096;
  const std::string x(kMax, 'x');
  struct Case {
    std::string name;
    std::string input;
    std::vector<std::string> lines;  // read in turn, the last one at eof
    bool refused;                    // after those lines, the next is refused
  };
  const Case cases[] = {
      {"exactly the bound with its break", x.substr(1) + "\n", {x.substr(1) + "\n", ""}, false},
      {"one byte over with its break", x + "\n", {}, true},
      {"a break as the bound's last byte, then a short line", x.substr(1) + "\nnext\n",
       {x.substr(1) + "\n", "next\n", ""}, false},
      {"end of input without a break at the bound", x, {x}, false},
      {"end of input without a break one past the bound", x + "x", {}, true},
      {"a short line, then one over the bound", "y\n" + x + "x\n", {"y\n"}, true},
  };
  // The buffer sizes of the reader: smaller than the bound, the bound, larger.
  const size_t sizes[] = {100, kMax, 3 * kMax};
  for (const Case& c : cases) {
    for (size_t size : sizes) {
      // The input arrives in pieces of 1000 bytes, as from a pipe.
      auto r = std::make_shared<BufferedReader>(std::make_shared<ChunkReader>(c.input, 1000), size);
      std::string line;
      bool eof = false;
      const std::string name = c.name + ", buffer " + std::to_string(size);
      for (size_t i = 0; i < c.lines.size(); ++i) {
        ASSERT_FALSE(r->ReadLine(line, eof, kMax)) << name;
        EXPECT_EQ(line, c.lines[i]) << name << " line " << i;
        EXPECT_EQ(eof, !c.refused && i + 1 == c.lines.size()) << name << " line " << i;
      }
      if (!c.refused) continue;
      Error err = r->ReadLine(line, eof, kMax);
      EXPECT_NE(errors::As<LineTooLongError>(err), nullptr) << name;
      EXPECT_EQ(err.Message(), "the line exceeds the size limit of 4096 bytes") << name;
    }
    StringReader plain(c.input);
    std::string line;
    bool eof = false;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      ASSERT_FALSE(ReadLineOf(plain, line, eof, kMax)) << c.name << ", byte by byte";
      EXPECT_EQ(line, c.lines[i]) << c.name << ", byte by byte, line " << i;
    }
    if (c.refused) {
      EXPECT_NE(errors::As<LineTooLongError>(ReadLineOf(plain, line, eof, kMax)), nullptr) << c.name;
    }
  }
}

// An input without a line break is refused after the bound and one more
// read, not read on; the reader then stands inside that line, so it refuses
// every later read as well.
TEST(BufferedReaderTest, EndlessLineIsRefusedAndStaysRefused) {
  for (char byte : {'\0', 'x'}) {
    auto endless = std::make_shared<EndlessReader>(byte);
    BufferedReader r(endless);
    std::string line;
    bool eof = false;
    Error err = r.ReadLine(line, eof, 4096);
    ASSERT_NE(errors::As<LineTooLongError>(err), nullptr) << int(byte);
    EXPECT_LE(endless->served, 4096 + r.Size()) << int(byte);
    EXPECT_TRUE(line.empty());
    const size_t served = endless->served;
    EXPECT_EQ(r.ReadLine(line, eof, 4096), err);
    EXPECT_EQ(r.BufferLine(1 << 20), err) << "a larger bound later does not read on";
    std::string out;
    EXPECT_EQ(r.Read(out, 10), err);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(endless->served, served) << "nothing more is read";
  }
}

TEST(BufferedReaderTest, ReadAheadStaysForTheNextUser) {
  auto r = std::make_shared<BufferedReader>(std::make_shared<StringReader>("first\nsecond\nrest"));
  std::string line;
  bool eof = false;
  ASSERT_FALSE(r->ReadLine(line, eof, 4096));
  EXPECT_EQ(line, "first\n");
  // The whole input was read ahead in one go; a second user of the same
  // reader still sees the rest.
  EXPECT_EQ(r->Buffered(), "second\nrest");
  auto shared = Buffered(r);
  EXPECT_EQ(shared.get(), r.get());
  ASSERT_FALSE(shared->ReadLine(line, eof, 4096));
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
  Error err = r.ReadLine(line, eof, 4096);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "read: device gone");
  EXPECT_FALSE(eof);
}

}  // namespace
}  // namespace tarvix::io

/*
 * Drives loggers through real handlers into in-memory writers and compares the lines that come
 * out, with the time cut off because it differs on each run. Counted and countingUpper count their
 * calls, which shows how often a value is resolved or a text filtered, not just what is written.
 * FailingWriter supplies the errors for the fan-out case.
 */
#include "base/log/logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>

#include "base/log/text_handler.h"

namespace tarvix::log {
namespace {

// Counts how often it is asked for its log value.
class Counted : public LogValuer {
 public:
  explicit Counted(std::atomic<int>& calls) : calls_(calls) {}
  Value LogValue() const override {
    // A const method may change the counter because calls_ is a reference: the constness covers
    // the member, not the int it refers to. The counter must outlive this object.
    ++calls_;
    return StringValue("counted");
  }

 private:
  std::atomic<int>& calls_;
};

class FailingWriter : public io::Writer {
 public:
  // Fails the same way on every call, so the number of copies of the text in a joined error tells
  // how many handlers failed.
  Error Write(std::string_view) override { return errors::New("disk full"); }
};

// The part of each line after the time field.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    EXPECT_TRUE(line.starts_with("time=")) << line;
    // The formatted time contains no space, so the first space ends the time field and the rest
    // starts at "level=".
    out.push_back(line.substr(line.find(' ') + 1));
    start = end + 1;
  }
  return out;
}

TEST(LoggerTest, WritesEnabledLevelsOnly) {
  auto out = std::make_shared<io::StringWriter>();
  Logger logger(std::make_shared<TextHandler>(out, Level::kInfo));
  std::atomic<int> calls{0};
  auto lazy = std::make_shared<Counted>(calls);

  // The attribute is still built here, but Any on a shared pointer only stores the valuer;
  // LogValue waits until a handler writes the record.
  logger.Debug("hidden", Any("v", lazy));
  EXPECT_EQ(calls, 0);  // a disabled record never asks for log values
  logger.Info("shown", Any("v", lazy), Int("n", 3));
  logger.Warn("careful");
  logger.Error("failed", Err(errors::New("boom")));
  logger.Log(Level::kInfo, "generic");
  logger.LogAttrs(Level::kWarn, "from list", {String("k", "v")});
  // Two calls carried the lazy value, but only the Info record reached the handler, so it was
  // resolved once.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(logger.Enabled(Level::kDebug));
  EXPECT_TRUE(logger.Enabled(Level::kWarn));

  EXPECT_EQ(Lines(out->str()), (std::vector<std::string>{
                                   "level=INFO msg=shown v=counted n=3",
                                   "level=WARN msg=careful",
                                   "level=ERROR msg=failed error=boom",
                                   "level=INFO msg=generic",
                                   "level=WARN msg=\"from list\" k=v",
                               }));
}

TEST(LoggerTest, WithAddsAttributes) {
  auto out = std::make_shared<io::StringWriter>();
  Logger base(std::make_shared<TextHandler>(out, Level::kDebug));
  Logger child = base.With(String("profile", "dev"));
  Logger grandchild = child.With(Int("attempt", 2));
  // The line lists attributes from the outside in: those of child, then those of grandchild, then
  // the call's own.
  grandchild.Debug("retry", Bool("final", false));
  // Deriving loggers leaves base as it was, so this line carries neither profile nor attempt.
  base.Debug("plain");
  // An empty attribute list returns a copy of the logger, so even the handler pointer is equal.
  EXPECT_EQ(base.With().handler(), base.handler());
  EXPECT_EQ(Lines(out->str()), (std::vector<std::string>{
                                   "level=DEBUG msg=retry profile=dev attempt=2 final=false",
                                   "level=DEBUG msg=plain",
                               }));
}

TEST(LoggerTest, DiscardAndFanout) {
  Logger discard = Logger::Discard();
  EXPECT_FALSE(discard.Enabled(Level::kError));
  discard.Error("nowhere");
  discard.With(String("k", "v")).Error("still nowhere");
  EXPECT_FALSE(Logger(nullptr).Enabled(Level::kError));

  auto debugOut = std::make_shared<io::StringWriter>();
  auto warnOut = std::make_shared<io::StringWriter>();
  // The discarding handler and the null entry must not disturb the two that write.
  auto fan = std::make_shared<FanoutHandler>(std::vector<std::shared_ptr<Handler>>{
      std::make_shared<TextHandler>(debugOut, Level::kDebug), std::make_shared<TextHandler>(warnOut, Level::kWarn),
      std::make_shared<DiscardHandler>(), nullptr});
  Logger logger(fan);
  EXPECT_TRUE(logger.Enabled(Level::kDebug));
  // The attribute has to reach the handlers behind the fan-out; the debug level then keeps this
  // record out of warnOut.
  logger.With(String("run", "1")).Debug("detail");
  logger.Warn("both");
  EXPECT_EQ(Lines(debugOut->str()),
            (std::vector<std::string>{"level=DEBUG msg=detail run=1", "level=WARN msg=both"}));
  EXPECT_EQ(Lines(warnOut->str()), (std::vector<std::string>{"level=WARN msg=both"}));

  FanoutHandler failing({std::make_shared<TextHandler>(std::make_shared<FailingWriter>()),
                         std::make_shared<TextHandler>(std::make_shared<FailingWriter>())});
  // A fan-out counts as enabled only through the handlers behind it, and a discarding one takes no
  // level.
  EXPECT_FALSE(FanoutHandler({std::make_shared<DiscardHandler>()}).Enabled(Level::kError));
  // Both writers fail, and the second is still tried after the first: the error holds one line for
  // each.
  Error err = failing.Handle(Record{text::TimePoint(), Level::kError, "x", {}});
  EXPECT_EQ(err.Message(), "disk full\ndisk full");
}

// Counts its calls and upper-cases the text.
std::atomic<int> filterCalls{0};
std::string countingUpper(std::string_view text) {
  ++filterCalls;
  std::string out(text);
  // std::toupper is undefined for negative values, which a plain char can hold for bytes above
  // 0x7F, hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Behind one filter, the handlers of a fan-out share one filtering of each
// record and one resolving of its LogValuers; a record its source filtered
// passes as it is.
TEST(FilterHandlerTest, FiltersEachRecordOnceForEveryHandlerBehindIt) {
  auto first = std::make_shared<io::StringWriter>();
  auto second = std::make_shared<io::StringWriter>();
  auto fanout = std::make_shared<FanoutHandler>(std::vector<std::shared_ptr<Handler>>{
      std::make_shared<TextHandler>(first, Level::kDebug), std::make_shared<TextHandler>(second, Level::kDebug)});
  Logger logger(std::make_shared<FilterHandler>(fanout, countingUpper));
  std::atomic<int> resolved{0};
  // The counter is shared by the whole file, so it starts from zero before the calls that are
  // counted.
  filterCalls = 0;
  logger.Info("one", String("k", "v"), Any("lazy", std::make_shared<Counted>(resolved)),
              Err(errors::New("boom")), Group("g", {String("in", "x")}));
  // The message, four keys and three texts; one key and one text in the group.
  EXPECT_EQ(filterCalls, 1 + 4 + 3 + 2);
  // Two handlers write the value, yet it was resolved once, ahead of the fan-out.
  EXPECT_EQ(resolved, 1);
  logger.LogFiltered(Level::kInfo, "already", {String("k", "v")});
  // Still the ten calls of the first record: the one logged through LogFiltered adds none.
  EXPECT_EQ(filterCalls, 10);
  for (const auto& out : {first, second}) {
    const std::string text = out->str();
    // The search starts at the space after the time field and runs to the newline, so everything
    // but the time is pinned. The group's key and its inner key were filtered separately and then
    // joined by the dot.
    EXPECT_NE(text.find(" level=INFO msg=ONE K=V LAZY=COUNTED ERROR=BOOM G.IN=X\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" level=INFO msg=already k=v\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tarvix::log

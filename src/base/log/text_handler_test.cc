/*
 * Pins the exact text that TextHandler writes, and what FilterHandler changes on the way to it.
 * Most cases call Handle directly with a default time, which leaves out the time field and makes
 * whole lines comparable. Cases that go through Logger carry the current time and search for the
 * rest of the line instead. The last test writes from several threads through handlers that share
 * one writer.
 */
#include "base/log/text_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "base/log/logger.h"
#include "base/text/rfc3339.h"

namespace tarvix::log {
namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Hides its secret the way API messages do in logs.
class Credentials : public LogValuer {
 public:
  // Returns a group, so one attribute named creds is written as two dotted keys, creds.type and
  // creds.value.
  Value LogValue() const override { return GroupValue({String("type", "token"), String("value", "**HIDDEN**")}); }
};

class Loop : public LogValuer {
 public:
  // Each call returns a new valuer, so the chain has no end and only the step limit in
  // Value::Resolve stops it.
  Value LogValue() const override { return AnyValue(std::make_shared<Loop>()); }
};

// Renders one record without a time, so the line is fixed.
std::string Line(const std::vector<Attr>& attrs, std::string msg = "m", Level level = Level::kInfo) {
  auto out = std::make_shared<io::StringWriter>();
  // Handle does not check the level itself, so this helper also renders levels below the minimum,
  // such as -5.
  TextHandler h(out, Level::kDebug);
  Error err = h.Handle(Record{text::TimePoint(), level, std::move(msg), attrs});
  // An Error tests true when it holds an error, so false means the write succeeded.
  EXPECT_FALSE(err) << err.Message();
  return out->str();
}

TEST(TextHandlerTest, Values) {
  // The expected text for this time comes from the same formatter, because the output depends on
  // the local offset of the machine.
  const auto t = text::TimePoint(nanoseconds(1136214245123456789));
  struct Case {
    const char* name;
    Attr attr;
    std::string want;  // the text after "level=INFO msg=m"
  };
  // The rows cover each kind of value and each reason for quoting. An invalid byte is written as
  // an escape, while an encoded replacement character gets quotes but keeps its bytes. The literal
  // with the unicode space is split before "b" because b is a hex digit and would otherwise be
  // read as part of the \xA0 escape.
  const Case cases[] = {
      {"plain string", String("k", "v"), " k=v"},
      {"empty string", String("k", ""), R"( k="")"},
      {"space", String("k", "a b"), R"( k="a b")"},
      {"equals sign", String("k", "a=b"), R"( k="a=b")"},
      {"double quote", String("k", "say \"x\""), R"( k="say \"x\"")"},
      {"backslash needs no quotes", String("k", R"(C:\dir)"), R"( k=C:\dir)"},
      {"del needs no quotes", String("k", "\x7F"), " k=\x7F"},
      {"tab", String("k", "a\tb"), R"( k="a\tb")"},
      {"newline", String("k", "two\nlines"), R"( k="two\nlines")"},
      {"unicode kept", String("k", "h\xC3\xA9llo"), " k=h\xC3\xA9llo"},
      {"unicode space", String("k", "a\xC2\xA0" "b"), R"( k="a\u00a0b")"},
      {"invalid utf-8", String("k", "\xFF"), R"( k="\xff")"},
      {"encoded replacement char", String("k", "\xEF\xBF\xBD"), " k=\"\xEF\xBF\xBD\""},
      {"key quoted", String("a key", "v"), R"( "a key"=v)"},
      {"empty key", String("", "v"), R"( ""=v)"},
      {"int", Int("n", -42), " n=-42"},
      {"uint", Uint64("n", std::numeric_limits<uint64_t>::max()), " n=18446744073709551615"},
      {"float", Float64("f", 1.5), " f=1.5"},
      {"large float", Float64("f", 1e6), " f=1e+06"},
      {"bool", Bool("b", true), " b=true"},
      {"duration", Duration("timeout", seconds(90)), " timeout=1m30s"},
      {"micro duration", Duration("d", nanoseconds(1500)), " d=1.5\xC2\xB5s"},
      {"zero duration", Duration("d", nanoseconds(0)), " d=0s"},
      {"time", Time("at", t), " at=" + text::FormatRFC3339Millis(t)},
      {"error", Err(errors::New(R"(unknown command "x")")), R"( error="unknown command \"x\"")"},
      {"error with key", Err("cause", errors::New("boom")), " cause=boom"},
      {"nil error", Err(Error()), " error=<nil>"},
      {"empty value", Attr{"k", Value()}, " k=<nil>"},
      {"empty attr dropped", Attr{}, ""},
      {"lazy log value", Any("creds", std::make_shared<Credentials>()), " creds.type=token creds.value=**HIDDEN**"},
      {"eager log value", Any("creds", Credentials()), " creds.type=token creds.value=**HIDDEN**"},
      {"null log valuer", Any("obj", std::shared_ptr<const LogValuer>()), " obj=<nil>"},
      {"endless log value", Any("x", std::make_shared<Loop>()), R"( x="LogValue called too many times")"},
      {"group", Group("profile", {String("name", "dev"), Int("n", 1)}), " profile.name=dev profile.n=1"},
      {"nested group", Group("a", {Group("b", {Bool("c", false)})}), " a.b.c=false"},
      {"empty group dropped", Group("g", {}), ""},
      {"inline group", Group("", {String("x", "1"), String("y", "2")}), " x=1 y=2"},
      {"group key quoted whole", Group("a b", {String("c", "d")}), R"( "a b.c"=d)"},
  };
  for (const Case& c : cases) {
    // Each expected text brings its own leading space, so a dropped attribute is simply the empty
    // string and the line ends right after the message.
    EXPECT_EQ(Line({c.attr}), "level=INFO msg=m" + c.want + "\n") << c.name;
  }
}

TEST(TextHandlerTest, RecordHeader) {
  struct Case {
    const char* name;
    Level level;
    std::string msg, want;
  };
  // Levels without a name take the distance from the name of their range: -2 is 2 above -4 and
  // gives DEBUG+2, 12 is 4 above 8 and gives ERROR+4. Below the lowest name the distance turns
  // negative: -5 gives DEBUG-1.
  const Case cases[] = {
      {"debug", Level::kDebug, "CLI command failed", R"(level=DEBUG msg="CLI command failed")"},
      {"info", Level::kInfo, "ok", "level=INFO msg=ok"},
      {"warn", Level::kWarn, "w", "level=WARN msg=w"},
      {"error", Level::kError, "e", "level=ERROR msg=e"},
      {"between levels", static_cast<Level>(-2), "x", "level=DEBUG+2 msg=x"},
      {"above error", static_cast<Level>(12), "x", "level=ERROR+4 msg=x"},
      {"below debug", static_cast<Level>(-5), "x", "level=DEBUG-1 msg=x"},
      {"empty message", Level::kInfo, "", R"(level=INFO msg="")"},
  };
  for (const Case& c : cases) EXPECT_EQ(Line({}, c.msg, c.level), c.want + "\n") << c.name;

  auto out = std::make_shared<io::StringWriter>();
  TextHandler h(out, Level::kDebug);
  const auto t = text::TimePoint(nanoseconds(1136214245123456789));
  // With a real time the line starts with the time field; the rest keeps the same order.
  ASSERT_FALSE(h.Handle(Record{t, Level::kDebug, "m", {Int("n", 1)}}));
  EXPECT_EQ(out->str(), "time=" + text::FormatRFC3339Millis(t) + " level=DEBUG msg=m n=1\n");
}

TEST(TextHandlerTest, LevelsAndDerivedHandlers) {
  auto out = std::make_shared<io::StringWriter>();
  auto base = std::make_shared<TextHandler>(out);  // info and up by default
  EXPECT_FALSE(base->Enabled(Level::kDebug));
  EXPECT_TRUE(base->Enabled(Level::kInfo));
  EXPECT_TRUE(base->Enabled(Level::kError));

  // The value with spaces is quoted and the group flattened while deriving, so both are ready text
  // before any record arrives.
  auto derived = base->WithAttrs({String("command", "compute instance get"), Group("g", {Int("n", 2)})});
  auto twice = derived->WithAttrs({String("k", "v")});
  // A derived handler keeps the minimum level of its base.
  EXPECT_FALSE(derived->Enabled(Level::kDebug));
  ASSERT_FALSE(twice->Handle(Record{text::TimePoint(), Level::kInfo, "m", {Bool("last", true)}}));
  // Written after the derived handlers were used, to show that base gained none of their
  // attributes. Both lines land in the same writer.
  ASSERT_FALSE(base->Handle(Record{text::TimePoint(), Level::kInfo, "plain", {}}));
  EXPECT_EQ(out->str(),
            "level=INFO msg=m command=\"compute instance get\" g.n=2 k=v last=true\n"
            "level=INFO msg=plain\n");
}

// Drops every "s": a filter that can make a text need quotes or not.
std::string dropS(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != 's') out += c;
  }
  return out;
}

TEST(FilterHandlerTest, EveryTextPassesTheFilterBeforeItIsQuoted) {
  auto out = std::make_shared<io::StringWriter>();
  auto base = std::make_shared<FilterHandler>(std::make_shared<TextHandler>(out, Level::kDebug), dropS);
  // Attributes given to WithAttrs pass the filter too: "sset" becomes et, "as b" becomes "a b" and
  // still needs quotes, and the group's inner key shrinks to nothing, leaving "g." as the whole
  // key.
  auto derived = base->WithAttrs({String("sset", "as b"), Group("sg", {String("s", "s")})});
  // The message "s s" shrinks to a single space and is quoted for it. The error keeps only its
  // double quote, which is then escaped; filtering after quoting would have worked on the escaped
  // text instead.
  ASSERT_FALSE(derived->Handle(Record{text::TimePoint(), Level::kInfo, "s s",
                                      {Err(errors::New("s\"s")), Any("creds", Credentials()), Int("n", 5)}}));
  EXPECT_EQ(out->str(),
            "level=INFO msg=\" \" et=\"a b\" g.=\"\" error=\"\\\"\" cred.type=token cred.value=**HIDDEN** n=5\n");
}

// In the scope of quoted texts the code's own words pass as they are: a
// message written as a literal and every key, of the record, of a group and
// of WithAttrs. Values, errors and a message made at run time pass the
// filter.
TEST(FilterHandlerTest, TheCodesOwnWordsPassAsTheyAreInTheScopeOfQuotedTexts) {
  auto out = std::make_shared<io::StringWriter>();
  // Under this scope dropS leaves literals and keys alone, so an "s" that survives in the output
  // marks a text that was not filtered.
  Logger logger(std::make_shared<FilterHandler>(std::make_shared<TextHandler>(out, Level::kDebug), dropS,
                                                FilterScope::kQuotedText));
  logger = logger.With(String("set", "as b"));
  // Held in a variable, this text binds to Message's std::string constructor, so it does not count
  // as fixed and loses its "s" letters.
  const std::string made = "its message";
  logger.Info("this message", String("keys", "values"), Err(errors::New("s\"s")), Group("gs", {String("s", "s")}));
  logger.Info(made, String("k", "s"));
  // A string_view is not fixed either, even though it was made from a literal: only a character
  // array passed directly is.
  logger.Info(std::string_view("view s"));
  // The same literal and key without the scope argument: here both are filtered, giving "thi
  // meage" and key. This logger is built anew on the same writer, so the set attribute is absent.
  Logger(std::make_shared<FilterHandler>(std::make_shared<TextHandler>(out, Level::kDebug), dropS))
      .Info("this message", String("keys", "values"));
  const std::string text = out->str();
  for (const std::string want : {
           " level=INFO msg=\"this message\" set=\"a b\" keys=value error=\"\\\"\" gs.s=\"\"\n",
           " level=INFO msg=\"it meage\" set=\"a b\" k=\"\"\n",
           " level=INFO msg=\"view \" set=\"a b\"\n",
           " level=INFO msg=\"thi meage\" key=value\n",
       }) {
    // The lines begin with a time that varies, so each expected text starts at the space behind it
    // and ends with the newline.
    EXPECT_NE(text.find(want), std::string::npos) << want << " in:\n" << text;
  }
}

// Counts Write calls and notices two of them running at once.
class CheckingWriter : public io::Writer {
 public:
  Error Write(std::string_view data) override {
    // fetch_add returns the count before the increment, so anything but zero means another Write
    // had not finished yet.
    if (active_.fetch_add(1) != 0) overlapped_ = true;
    // Gives up the processor while active_ is raised, which makes an overlap more likely to show
    // if the lock were missing.
    std::this_thread::yield();
    text_.append(data);
    ++writes_;
    active_.fetch_sub(1);
    return Error();
  }
  bool overlapped() const { return overlapped_; }
  int writes() const { return writes_; }
  const std::string& text() const { return text_; }

 private:
  std::atomic<int> active_{0};
  std::atomic<bool> overlapped_{false};
  // Neither this counter nor text_ is atomic: they rely on the handlers' shared lock while the
  // threads run, and on the joins before the test reads them.
  int writes_ = 0;
  std::string text_;
};

TEST(TextHandlerTest, OneWritePerRecordAndNoInterleaving) {
  auto out = std::make_shared<CheckingWriter>();
  auto base = std::make_shared<TextHandler>(out, Level::kDebug);
  // Derived handlers share the base's lock.
  std::vector<std::shared_ptr<Handler>> handlers = {base, base->WithAttrs({String("worker", "a")}),
                                                    base->WithAttrs({String("worker", "b")})};
  constexpr int kPerThread = 200;
  std::vector<std::thread> threads;
  for (auto& h : handlers) {
    // Captures the shared pointer by value, so each thread holds its own reference to its handler.
    threads.emplace_back([h] {
      for (int i = 0; i < kPerThread; ++i) {
        (void)h->Handle(Record{text::TimePoint(), Level::kDebug, "tick", {Int("i", i)}});
      }
    });
  }
  // The joins must come before the checks, since they make all writes of the threads visible here.
  for (auto& t : threads) t.join();
  EXPECT_FALSE(out->overlapped());
  // Three handlers with 200 records each make 600 calls; a handler that wrote a line in pieces
  // would exceed that.
  EXPECT_EQ(out->writes(), 3 * kPerThread);
  size_t lines = 0;
  for (char c : out->text()) lines += c == '\n';
  // No text in these records contains a newline, so the count of newlines equals the count of
  // finished lines.
  EXPECT_EQ(lines, 3u * kPerThread);
}

}  // namespace
}  // namespace tarvix::log

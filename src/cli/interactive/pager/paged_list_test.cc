/*
 * Checks the paged list from the inside out: the cropping functions on plain text, then the model,
 * then the running view. The model tests hand messages straight to Update and look at the Cmd it
 * returns, the public fields and View(), so they need neither a terminal nor a thread. Fetch
 * commands are not run there: the tests play the answer themselves with a loaded message. The last
 * tests run the view on a pipe, a buffer and a pseudo-terminal and look at its errors and at the
 * bytes it writes.
 */
#include "cli/interactive/pager/paged_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "base/iobuf/testing_pipe.h"
#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"
#include "testing/pty/pseudo_terminal.h"

namespace tarvix::interactive {
namespace {

using namespace pagedlist;

Msg key(std::string_view bytes) { return rawterm::DecodeKey(bytes, true).key; }
// Takes the text before the token, while pageLoadedMsg holds the token first; both are strings, so
// a swap would still compile. The error stays empty: a failed load is built by hand.
Msg loaded(int page, std::string text, std::string next) { return pageLoadedMsg{page, std::move(next), std::move(text), {}}; }

std::string lines(int n, const std::string& prefix) {
  std::string out;
  for (int i = 0; i < n; ++i) out += prefix + std::to_string(i) + "\n";
  return out;
}

TEST(PagedListCropTest, CropsSideways) {
  struct Case {
    std::string name;
    std::string text;
    int width, xOffset;
    std::string want;
  };
  // Each wanted line ends in "\n", also where the text has none at its end. With width 3 and
  // offset 2, "abcdef" gives "cde", while "xy" has nothing left at column 2 and gives a bare "\n",
  // so the lines below it keep their rows.
  const Case cases[] = {
      {"window of each line", "abcdef\nxy\n", 3, 1, "bcd\ny\n"},
      {"line scrolled away stays a line", "abcdef\nxy\n", 3, 2, "cde\n\n"},
      {"negative offset counts as 0", "abcdef", 2, -5, "ab\n"},
      {"crlf", "ab\r\ncd\r\n", 5, 0, "ab\ncd\n"},
      {"empty lines kept", "a\n\nb", 5, 0, "a\n\nb\n"},
      {"characters, not bytes", "\u00e9\u00e8\u00ea\u00eb", 2, 1, "\u00e8\u00ea\n"},
      {"width below 1", "abc", 0, 0, ""},
      {"empty text", "", 5, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cropHorizontal(c.text, c.width, c.xOffset), c.want) << c.name;
  }
  EXPECT_EQ(computeMaxXOffset(std::string(100, 'x') + "\nshort\n", 80), 20);
  EXPECT_EQ(computeMaxXOffset("short", 80), 0);
  EXPECT_EQ(computeMaxXOffset("abc", 0), 0);
  // Three characters at width 1 leave 2; counted in bytes, three for each character, it would be
  // 8.
  EXPECT_EQ(computeMaxXOffset("\u2713\u2713\u2713", 1), 2);

  // A line beyond 1 MiB ends the text: it and the rest are not shown.
  std::string huge = "first\n" + std::string((1 << 20) + 1, 'x') + "\nlast\n";
  EXPECT_EQ(cropHorizontal(huge, 10, 0), "first\n");
  // Measuring stops at the same line as cropping does: just "first" counts, 5 - 1 = 4.
  EXPECT_EQ(computeMaxXOffset(huge, 1), 4);
}

TEST(PagedListModelTest, StartsAndLoads) {
  model m = newModel("start-token");
  EXPECT_EQ(m.View(), "\n  Initializing\u2026\n");
  Cmd init = m.Init();
  EXPECT_EQ(init.kind, Cmd::Fetch);
  EXPECT_EQ(init.token, "start-token");
  EXPECT_EQ(init.page, 0);

  m.Update(WindowSizeMsg{5, 3});
  EXPECT_EQ(m.vp.Width, 10) << "a tiny first size is raised";
  EXPECT_EQ(m.vp.Height, 3);
  EXPECT_EQ(m.View(), "\n  Loading\u2026\n");

  m.Update(WindowSizeMsg{40, 6});
  EXPECT_EQ(m.vp.Width, 40);
  // Of the 6 rows, one goes to the empty line on top and one to the footer, which leaves 4 for the
  // text. The 3 rows of the first size would leave 1, but the height is raised to 3.
  EXPECT_EQ(m.vp.Height, 4);
  m.Update(loaded(0, "a\nb\n", "t2"));
  EXPECT_EQ(m.View(), std::string("\na\nb\n\n\npage 1") + kHelp);
}

TEST(PagedListModelTest, MovesBetweenPages) {
  model m = newModel("");
  m.Update(WindowSizeMsg{80, 12});
  m.Update(loaded(0, lines(30, "first "), "t2"));
  m.Update(key("j"));
  EXPECT_EQ(m.vp.YOffset, 1);

  // Enter on the last loaded page asks for the next one with the token the loaded message brought.
  // From here until loaded(1, ...) arrives the model is loading, and the page keys do nothing.
  Cmd next = m.Update(key("\r"));
  EXPECT_EQ(next.kind, Cmd::Fetch);
  EXPECT_EQ(next.token, "t2");
  EXPECT_EQ(next.page, 1);
  EXPECT_EQ(m.Update(key("\r")).kind, Cmd::None) << "a second Enter while loading fetches nothing";
  EXPECT_EQ(m.Update(key("\x1b[C")).kind, Cmd::None);
  m.Update(key("\x1b[D"));
  EXPECT_EQ(m.currPage, 0) << "no going back while loading";

  m.Update(loaded(1, "second\n", ""));
  EXPECT_EQ(m.currPage, 1);
  // Page 0 was left one line down; the new page must not take over that position.
  EXPECT_EQ(m.vp.YOffset, 0);
  EXPECT_EQ(m.Update(key("\r")).kind, Cmd::None) << "last page";
  EXPECT_EQ(m.currPage, 1);

  m.Update(key("\x1b[D"));
  EXPECT_EQ(m.currPage, 0);
  EXPECT_EQ(m.vp.YOffset, 0) << "a page is shown from its top";
  m.Update(key("\x1b[D"));
  EXPECT_EQ(m.currPage, 0) << "first page";
  EXPECT_EQ(m.Update(key("\x1b[C")).kind, Cmd::None) << "a stored page is not fetched again";
  EXPECT_EQ(m.currPage, 1);
}

TEST(PagedListModelTest, BlankPages) {
  model m = newModel("");
  m.Update(WindowSizeMsg{80, 5});
  m.Update(loaded(0, " \n\t\n", "t2"));
  EXPECT_EQ(m.View(), std::string("\n\n\n\npage 1") + kHelp);
  // The text is dropped but its token "t2" is kept; otherwise the list would end at a blank page
  // that has more behind it.
  EXPECT_TRUE(m.pages.empty());
  Cmd next = m.Update(key("\r"));
  EXPECT_EQ(next.kind, Cmd::Fetch);
  EXPECT_EQ(next.token, "t2");
  m.Update(loaded(1, "\n", ""));
  // The view does not move to the blank second page, yet its empty token is taken over and ends
  // the list.
  EXPECT_EQ(m.currPage, 0);
  EXPECT_EQ(m.Update(key("\r")).kind, Cmd::None) << "no further page";
}

// The keys over pages that came back blank: a blank page is never stored,
// so going back to it shows an empty page under its own number, never the
// text of the page shown before.
TEST(PagedListModelTest, KeysOverBlankPages) {
  const std::string wide = std::string(100, 'w') + "\n";
  // Puts the empty top line and the footer around the rows of the viewport. The page number counts
  // from 1 here, while currPage counts from 0.
  auto screen = [](const std::string& text, int page) {
    return "\n" + text + "\npage " + std::to_string(page) + kHelp;
  };
  const std::string empty = "\n\n";  // an empty viewport of 3 rows

  // A blank first page, then a page with text.
  model m = newModel("");
  m.Update(WindowSizeMsg{80, 5});
  m.Update(loaded(0, "  \n", "t1"));
  EXPECT_EQ(m.View(), screen(empty, 1));
  ASSERT_EQ(m.Update(key("\r")).token, "t1");
  // The blank page 0 was not stored, so pages now holds just index 1, and the way back below leads
  // to an index without an entry.
  m.Update(loaded(1, wide, "t2"));
  EXPECT_EQ(m.currPage, 1);
  m.Update(key("d"));
  EXPECT_EQ(m.xOffset, 4);
  m.Update(key("\x1b[D"));
  EXPECT_EQ(m.currPage, 0);
  EXPECT_EQ(m.View(), screen(empty, 1)) << "page 1 holds nothing, not page 2's text";
  EXPECT_EQ(m.xOffset, 0);
  EXPECT_EQ(m.maxXOffset, 0);
  m.Update(key("d"));
  EXPECT_EQ(m.xOffset, 0) << "an empty page does not scroll sideways";
  m.Update(WindowSizeMsg{60, 5});
  EXPECT_EQ(m.View(), screen(empty, 1)) << "a resize keeps the empty page empty";
  EXPECT_EQ(m.Update(key("\x1b[C")).kind, Cmd::None) << "page 2 is stored";
  EXPECT_EQ(m.currPage, 1);
  EXPECT_EQ(m.View(), screen(std::string(60, 'w') + "\n\n", 2));
  EXPECT_EQ(m.Update(key("\r")).token, "t2");

  // A blank page after a stored one leaves that page on the screen; the next
  // Enter fetches with the token the blank page gave.
  model n = newModel("");
  n.Update(WindowSizeMsg{80, 5});
  n.Update(loaded(0, "first\n", "t1"));
  n.Update(key("\r"));
  n.Update(loaded(1, "\n\n", "t2"));
  EXPECT_EQ(n.currPage, 0);
  EXPECT_EQ(n.View(), screen("first\n\n", 1));
  Cmd again = n.Update(key("\x1b[C"));
  EXPECT_EQ(again.kind, Cmd::Fetch);
  EXPECT_EQ(again.token, "t2");
  // Index 1 is asked for again, as the blank page took none; the token alone has moved on, from
  // "t1" to "t2".
  EXPECT_EQ(again.page, 1);
  n.Update(loaded(1, "second\n", ""));
  EXPECT_EQ(n.View(), screen("second\n\n", 2));
  n.Update(key("\x1b[D"));
  EXPECT_EQ(n.View(), screen("first\n\n", 1));
}

TEST(PagedListModelTest, ScrollsSideways) {
  model m = newModel("");
  m.Update(WindowSizeMsg{80, 10});
  m.Update(loaded(0, std::string(100, 'x') + "\n" + std::string(90, 'y') + "\n", ""));
  EXPECT_EQ(m.maxXOffset, 20);
  struct Step {
    std::string keys;
    int want;
  };
  // The steps run one after another on the same model: the four d go to 8, 12, 16 and 20, D stays
  // at the limit, then a and A go back by 4 each. Upper and lower case do the same.
  const Step steps[] = {{"a", 0}, {"d", 4}, {"dddd", 20}, {"D", 20}, {"a", 16}, {"A", 12}};
  for (const Step& s : steps) {
    for (char c : s.keys) m.Update(key(std::string(1, c)));
    EXPECT_EQ(m.xOffset, s.want) << "after " << s.keys;
  }
  // At width 95 the limit is 100 - 95 = 5, below the offset of 12 reached so far.
  m.Update(WindowSizeMsg{95, 10});
  EXPECT_EQ(m.maxXOffset, 5);
  EXPECT_EQ(m.xOffset, 5) << "a wider terminal pulls the offset back";
  EXPECT_EQ(m.vp.View().substr(0, 3), "xxx");
}

TEST(PagedListModelTest, QuitsAndFails) {
  for (std::string k : {"q", "Q", "\x1b", "\x03"}) {
    model m = newModel("");
    m.Update(WindowSizeMsg{80, 10});
    m.Update(loaded(0, "x\n", ""));
    EXPECT_EQ(m.Update(key(k)).kind, Cmd::Quit) << "key " << k;
    EXPECT_FALSE(m.err);
  }
  model m = newModel("");
  m.Update(WindowSizeMsg{80, 10});
  Error failure = errors::New("list instances: unavailable");
  EXPECT_EQ(m.Update(pageLoadedMsg{0, "", "", failure}).kind, Cmd::Quit);
  EXPECT_EQ(m.err, failure);
}

// The loop itself, on a pipe and a buffer.
TEST(RunPagedListTest, EndsOnQuitEndOfInputOrFailure) {
  struct Case {
    std::string name;
    std::string keys;      // written before the view starts
    bool closeInput;
    bool fetchFails;
    std::string wantErr;
  };
  const Case cases[] = {
      {"q during a fetch that waits", "q", false, false, ""},
      {"ctrl-c", "\x03", false, false, ""},
      {"input ends", "", true, false, ""},
      {"failed fetch", "", false, true, "list instances: unavailable"},
  };
  for (const Case& c : cases) {
    io::TestPipe in;
    // The keys wait in the pipe before the view starts, so no second thread has to type them. The
    // failing fetch gets neither keys nor an end of input: its pipe stays open, and the error
    // alone has to end the view.
    ASSERT_TRUE(in.put(c.keys));
    if (c.closeInput) in.closeWrite();
    auto out = std::make_shared<io::StringWriter>();
    Streams s{std::make_shared<io::FdReader>(in.readFd), out, false};
    // Set inside the fetch, which runs while the view still reads keys, hence atomic. It is read
    // after RunOn has returned.
    std::atomic<bool> cancelled{false};
    Error failure = errors::New("list instances: unavailable");
    auto fetch = [&](const Context& ctx, const std::string&) -> Result<Page> {
      if (c.fetchFails) return failure;
      // A slow call that only ends with its context.
      ctx.WaitDone(std::chrono::hours(1));
      // Reached once the context ends. The wait of an hour above would hang the test if leaving
      // the view did not end it.
      cancelled = true;
      // This error only follows from leaving, so it must not surface: the cases with an empty
      // wantErr expect no error.
      return errors::Wrap(ctx.Err(), "list instances");
    };
    Error err = pagedlist::RunOn(Context::Background(), fetch, "", s);
    if (c.wantErr.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
      EXPECT_TRUE(cancelled) << c.name << ": the running fetch was told to stop";
    } else {
      EXPECT_EQ(err, failure) << c.name << ": the fetch's error comes back unchanged";
    }
    std::string o = out->str();
    EXPECT_EQ(o.rfind("\x1b[?1049h", 0), 0u) << c.name;
    EXPECT_EQ(o.substr(o.size() - 8), "\x1b[?1049l") << c.name << ": the alternate screen is left last";
    EXPECT_NE(o.find("Loading"), std::string::npos) << c.name;
    EXPECT_EQ(o.find("Error:"), std::string::npos) << c.name << ": an error is never drawn";
  }
}

TEST(RunPagedListTest, InputWithoutDescriptorIsAnInternalError) {
  Streams s{std::make_shared<io::StringReader>("q"), std::make_shared<io::StringWriter>(), false};
  Error err = RunPagedList(
      Context::Background(), [](const Context&, const std::string&) -> Result<Page> { return Page{}; }, "", s);
  ASSERT_TRUE(err);
  EXPECT_NE(errors::As<clierrors::InternalError>(err), nullptr);
}

// The viewer draws on its output and reads keys from its input: where
// either is no terminal it cannot run, and says which, before it fetches a
// page or writes a byte.
TEST(RunPagedListTest, WithoutATerminalTheViewerCannotRun) {
  testing::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok()) << "no pseudo-terminal";
  io::TestPipe pipe;
  ASSERT_TRUE(pipe.put("q"));
  const auto terminalIn = std::make_shared<io::FdReader>(pty.tty);
  const auto pipeIn = std::make_shared<io::FdReader>(pipe.readFd);
  const auto terminalOut = std::make_shared<io::FdWriter>(pty.tty);
  struct Case {
    std::string name;
    std::shared_ptr<io::Reader> in;
    bool outIsTerminal;
    std::string want;
  };
  const Case cases[] = {
      {"output to a file or a pipe", terminalIn, false, "the paged list needs a terminal: standard output is not a terminal"},
      {"keys from a pipe", pipeIn, true, "the paged list needs a terminal: standard input is not a terminal"},
      {"neither", pipeIn, false,
       "the paged list needs a terminal: standard input and standard output are not terminals"},
      {"input without a descriptor", std::make_shared<io::StringReader>("q"), true,
       "the paged list needs a terminal: standard input is not a terminal"},
  };
  for (const Case& c : cases) {
    auto buffer = std::make_shared<io::StringWriter>();
    // The buffer stands in where the output must not be a terminal. With terminalOut it stays
    // empty by itself, and the read at the end of the test covers that case.
    Streams s{c.in, c.outIsTerminal ? std::shared_ptr<io::Writer>(terminalOut) : buffer, false};
    int fetches = 0;
    Error err = RunPagedList(
        Context::Background(),
        [&](const Context&, const std::string&) -> Result<Page> {
          ++fetches;
          return Page{};
        },
        "", s);
    ASSERT_TRUE(err) << c.name;
    EXPECT_NE(errors::As<clierrors::InternalError>(err), nullptr) << c.name;
    EXPECT_EQ(err.Message(), c.want) << c.name;
    EXPECT_EQ(clierrors::ExitCode(err), 5) << c.name;
    EXPECT_EQ(fetches, 0) << c.name;
    EXPECT_EQ(buffer->str(), "") << c.name;
  }
  // Nothing was drawn on the terminal either.
  ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  char byte;
  // The master side was set non-blocking above, so a read with nothing written returns -1 at once,
  // where a blocking one would wait. A drawn byte would make it return 1.
  EXPECT_EQ(::read(pty.master, &byte, 1), -1);
}

}  // namespace
}  // namespace tarvix::interactive

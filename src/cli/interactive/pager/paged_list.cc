#include "cli/interactive/pager/paged_list.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/context/on_cancel.h"
#include "base/iobuf/buffered_reader.h"
#include "base/rawterm/key_reader.h"
#include "base/rawterm/resize.h"
#include "base/rawterm/chars.h"
#include "base/term/terminal.h"
#include "base/text/utf8.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/pager/events.h"
#include "cli/interactive/pager/screen.h"

namespace tarvix::interactive {
namespace pagedlist {

using rawterm::Key;
using rawterm::KeyType;

namespace {

// A line longer than this ends the text shown.
constexpr size_t kMaxLineBytes = 1 << 20;

// Calls fn for every line of text, without its line feed and a carriage
// return before it, until fn returns false or a line is too long.
template <class Fn>
void forEachLine(std::string_view text, Fn fn) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    if (end - start > kMaxLineBytes) return;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fn(line);
    start = next;
  }
}

}  // namespace

Cmd fetchPageCmd(std::string token, int page) { return Cmd{Cmd::Fetch, std::move(token), page}; }

namespace {
Cmd quitCmd() { return Cmd{Cmd::Quit, "", 0}; }
}  // namespace

std::string cropHorizontal(std::string_view text, int width, int xOffset) {
  if (width < 1) return "";
  std::string out;
  size_t start = static_cast<size_t>(std::max(xOffset, 0));
  forEachLine(text, [&](std::string_view line) {
    if (start < text::RuneCount(line)) out.append(rawterm::RuneSlice(line, start, static_cast<size_t>(width)));
    out += '\n';
  });
  return out;
}

int computeMaxXOffset(std::string_view text, int width) {
  if (width <= 0) return 0;
  size_t longest = 0;
  forEachLine(text, [&](std::string_view line) { longest = std::max(longest, text::RuneCount(line)); });
  return std::max(0, static_cast<int>(longest) - width);
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

model newModel(std::string pageToken) {
  model m;
  m.pageToken = std::move(pageToken);
  m.loading = true;
  return m;
}

void model::recrop() {
  // A page that came back blank is never stored: it shows as empty, not as
  // whatever page was on the screen before.
  auto it = pages.find(currPage);
  const std::string_view text = it == pages.end() ? std::string_view() : std::string_view(it->second);
  maxXOffset = computeMaxXOffset(text, vp.Width);
  xOffset = std::clamp(xOffset, 0, maxXOffset);
  vp.SetContent(cropHorizontal(text, vp.Width, xOffset));
}

void model::show(int page) {
  currPage = page;
  xOffset = 0;
  recrop();
  vp.GotoTop();
}

Cmd model::nextPage() {
  if (loading) return {};
  if (pages.count(currPage + 1) != 0) {
    show(currPage + 1);
    return {};
  }
  if (pageToken.empty()) return {};
  loading = true;
  err = Error();
  return fetchPageCmd(pageToken, currPage + 1);
}

Cmd model::onKey(const Key& key) {
  switch (key.type) {
    case KeyType::Escape:
      return quitCmd();
    case KeyType::Ctrl:
      if (key.rune == U'c') return quitCmd();
      break;
    case KeyType::Enter:
    case KeyType::Right:
      return nextPage();
    case KeyType::Left:
      if (!loading && currPage > 0) show(currPage - 1);
      return {};
    case KeyType::Rune:
      if (key.alt) break;
      switch (key.rune) {
        case U'a':
        case U'A':
          if (xOffset >= 1) {
            xOffset = std::max(xOffset - kSidewaysStep, 0);
            recrop();
          }
          return {};
        case U'd':
        case U'D':
          if (xOffset < maxXOffset) {
            xOffset = std::min(xOffset + kSidewaysStep, maxXOffset);
            recrop();
          }
          return {};
        case U'q':
        case U'Q':
          return quitCmd();
        default:
          break;
      }
      break;
    default:
      break;
  }
  vp.Update(key);
  return {};
}

Cmd model::Update(const Msg& msg) {
  if (auto* size = std::get_if<WindowSizeMsg>(&msg)) {
    if (!ready) {
      ready = true;
      vp = viewport(std::max(size->cols, 10), std::max(size->rows - 2, 3));
    } else {
      vp.Width = size->cols;
      vp.Height = std::max(size->rows - 2, 0);
    }
    recrop();
    return {};
  }
  if (auto* loaded = std::get_if<pageLoadedMsg>(&msg)) {
    loading = false;
    err = loaded->err;
    if (err) return quitCmd();
    if (!isBlank(loaded->text)) {
      pages[loaded->page] = loaded->text;
      pageToken = loaded->nextPageToken;
      show(loaded->page);
    } else {
      pageToken = loaded->nextPageToken;
    }
    return {};
  }
  return onKey(std::get<Key>(msg));
}

std::string model::View() const {
  if (!ready) return "\n  Initializing\u2026\n";
  if (loading) return "\n  Loading\u2026\n";
  if (err) return "\n  Error: " + err.Message() + "\n";
  std::string out = "\n";
  out += vp.View();
  out += "\npage " + std::to_string(currPage + 1);
  out += kHelp;
  return out;
}

}  // namespace pagedlist

namespace {

using pagedlist::Cmd;

// Runs one fetch at a time in a task of its own and hands its result over.
class Fetcher {
 public:
  Fetcher(const Context& ctx, FetchNewPage fetch, EventWaiter& waiter) : fetch_(std::move(fetch)), waiter_(waiter) {
    auto [c, cancel] = ctx.WithCancel();
    ctx_ = c;
    cancel_ = cancel;
  }
  ~Fetcher() { Stop(); }

  void Start(std::string token, int page) {
    if (thread_.joinable()) thread_.join();  // its result was taken already
    thread_ = std::thread([this, token = std::move(token), page] {
      auto r = fetch_(ctx_, token);
      pagedlist::pageLoadedMsg msg;
      msg.page = page;
      if (r.ok()) {
        msg.text = std::move(r->text);
        msg.nextPageToken = std::move(r->nextPageToken);
      } else {
        msg.err = r.error();
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        done_ = std::move(msg);
      }
      waiter_.Wake();
    });
  }

  std::optional<pagedlist::pageLoadedMsg> Take() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(done_, std::nullopt);
  }

  // Ends the context of a running fetch and waits for it.
  void Stop() {
    cancel_();
    if (thread_.joinable()) thread_.join();
  }

 private:
  FetchNewPage fetch_;
  EventWaiter& waiter_;
  Context ctx_;
  CancelFunc cancel_;
  std::thread thread_;
  std::mutex mu_;
  std::optional<pagedlist::pageLoadedMsg> done_;
};

// The loop over the model: returns when the model quits, the input ends or
// the context ends; a failure of the loop itself is its error.
Error runLoop(const Context& ctx, pagedlist::model& m, FetchNewPage fetch, const Streams& s) {
  if (s.in->Fd() < 0) return errors::New("the paged list needs an input with a file descriptor");
  auto waiter = EventWaiter::Make();
  if (!waiter.ok()) return waiter.error();
  auto resize = rawterm::ResizeWatch::Start();  // none when another view watches already
  int resizeFd = resize.ok() ? (*resize)->Fd() : -1;
  auto screen = FullScreen::Open(s.in, s.out, true);
  if (!screen.ok()) return screen.error();
  FullScreen& scr = **screen;

  Fetcher fetcher(ctx, std::move(fetch), **waiter);
  std::atomic<bool> contextDone{false};
  // Let go of before contextDone and the waiter: an interrupt may be
  // running it on its own thread.
  OnCancel wakeOnCancel(ctx, [&contextDone, w = waiter->get()] {
    contextDone = true;
    w->Wake();
  });
  rawterm::KeyReader keys(io::Buffered(s.in));

  Error loopErr;
  bool quit = false;
  auto run = [&](const Cmd& cmd) {
    if (cmd.kind == Cmd::Quit) quit = true;
    if (cmd.kind == Cmd::Fetch) fetcher.Start(cmd.token, cmd.page);
  };
  auto size = scr.Size();
  run(m.Update(pagedlist::WindowSizeMsg{size.cols, size.rows}));
  run(m.Init());
  while (!quit) {
    // Keys read ahead by an earlier user of the input come first.
    while (!quit) {
      auto key = keys.NextBuffered(false);
      if (!key) break;
      run(m.Update(*key));
    }
    if (quit) break;
    if (Error err = scr.Render(m.View())) {
      loopErr = err;
      break;
    }
    int timeout = keys.Incomplete() ? static_cast<int>(keys.EscapeWait().count()) : -1;
    auto ready = (*waiter)->Wait(s.in->Fd(), resizeFd, timeout);
    if (!ready.ok()) {
      loopErr = ready.error();
      break;
    }
    if (ready->resized) {
      (*resize)->Drain();
      auto now = scr.Size();
      run(m.Update(pagedlist::WindowSizeMsg{now.cols, now.rows}));
    }
    if (ready->woken) {
      if (auto loaded = fetcher.Take()) run(m.Update(*loaded));
      if (contextDone) break;
    }
    if (ready->input) {
      auto more = keys.Fill();
      if (!more.ok()) {
        loopErr = more.error();
        break;
      }
      if (!*more) break;  // nothing can be typed any more
    }
    // The rest of an escape sequence did not come: take what is there.
    bool timedOut = !ready->input && !ready->woken && !ready->resized;
    if (timedOut) {
      while (!quit) {
        auto key = keys.NextBuffered(true);
        if (!key) break;
        run(m.Update(*key));
      }
    }
  }
  wakeOnCancel.Release();
  Error closeErr = scr.Close();
  // The terminal is back before waiting for a fetch that still runs.
  fetcher.Stop();
  return loopErr ? loopErr : closeErr;
}

}  // namespace

namespace {

// Why the viewer cannot run on the streams: it draws on the output and
// reads keys from the input, and each must be a terminal; empty when both
// are. Drawn into a file or a pipe, the view would leave screen codes and
// no item; with keys from elsewhere, it would wait for one nobody types.
std::string missingTerminal(const Streams& s) {
  const bool in = s.in && term::IsTerminal(s.in->Fd());
  const bool out = s.out && term::IsTerminal(s.out->Fd());
  if (in && out) return "";
  if (!in && !out) return "standard input and standard output are not terminals";
  return in ? "standard output is not a terminal" : "standard input is not a terminal";
}

}  // namespace

Error RunPagedList(const Context& ctx, FetchNewPage fetch, std::string pageToken, const Streams& s) {
  if (const std::string missing = missingTerminal(s); !missing.empty()) {
    return clierrors::NewInternalError(errors::New("the paged list needs a terminal: " + missing));
  }
  return pagedlist::RunOn(ctx, std::move(fetch), std::move(pageToken), s);
}

namespace pagedlist {

Error RunOn(const Context& ctx, FetchNewPage fetch, std::string pageToken, const Streams& s) {
  model m = newModel(std::move(pageToken));
  if (Error err = runLoop(ctx, m, std::move(fetch), s)) return clierrors::NewInternalError(err);
  return m.err;
}

}  // namespace pagedlist

}  // namespace tarvix::interactive

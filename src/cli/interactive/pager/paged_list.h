// A paginated list shown one page at a time on the terminal's alternate
// screen: Enter or → loads and shows the next page, ← goes back to a page
// already loaded, the text scrolls up and down (viewport keys, the mouse
// wheel) and sideways (a, d), and q, Esc or Ctrl+C leave.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/rawterm/keys.h"
#include "cli/interactive/pager/viewport.h"
#include "cli/interactive/prompt/streams.h"

namespace tarvix::interactive {

struct Page {
  std::string text;           // the page in the chosen output format
  std::string nextPageToken;  // empty: no further page
};

// Fetches the page of a token. The context ends when the view ends while a
// fetch still runs; the view waits for the fetch to return.
using FetchNewPage = std::function<Result<Page>(const Context& ctx, const std::string& pageToken)>;

// Shows the pages from the one of pageToken on (empty: the first). Leaving
// is no error; a failed fetch ends the view at once with that error; a
// failure of the terminal loop itself is an internal error. The view runs
// only where its input and its output are terminals: otherwise it cannot,
// and the internal error names the stream that is not one, before any page
// is fetched or anything written.
Error RunPagedList(const Context& ctx, FetchNewPage fetch, std::string pageToken, const Streams& s);

namespace pagedlist {

// The view on any streams, terminals or not (the input needs a file
// descriptor): what RunPagedList runs once it has found its terminals.
Error RunOn(const Context& ctx, FetchNewPage fetch, std::string pageToken, const Streams& s);

// Messages of the loop.
struct WindowSizeMsg {
  int cols = 0;
  int rows = 0;
};
struct pageLoadedMsg {
  int page = 0;
  std::string nextPageToken;
  std::string text;
  Error err;
};
using Msg = std::variant<WindowSizeMsg, rawterm::Key, pageLoadedMsg>;

// What the model asks of the loop after a message.
struct Cmd {
  enum Kind { None, Quit, Fetch };
  Kind kind = None;
  std::string token;  // Fetch: the page token
  int page = 0;       // Fetch: the index the page gets
};
Cmd fetchPageCmd(std::string token, int page);

inline constexpr const char* kHelp =
    " \u2022 \u2190/\u2192 pages \u2022 \u2191/\u2193 scroll \u2022 A/D = horizontal scroll \u2022 q/Esc exit "
    "\u2022 Enter = next page";
inline constexpr int kSidewaysStep = 4;

class model {
 public:
  int currPage = 0;                // the page shown
  std::string pageToken;           // the token of the page after the last one loaded
  std::map<int, std::string> pages;
  bool loading = true;
  Error err;
  int xOffset = 0;     // first column shown
  int maxXOffset = 0;  // largest useful xOffset for the page and width
  viewport vp;
  bool ready = false;  // a size has arrived and the viewport exists

  Cmd Init() const { return fetchPageCmd(pageToken, 0); }
  Cmd Update(const Msg& msg);
  std::string View() const;

 private:
  Cmd onKey(const rawterm::Key& key);
  Cmd nextPage();
  void show(int page);
  void recrop();
};

model newModel(std::string pageToken);

// The lines of text with their characters [xOffset, xOffset + width), each
// ended by "\n"; empty for a width below 1.
std::string cropHorizontal(std::string_view text, int width, int xOffset);
// The longest line's characters beyond the width; 0 when none.
int computeMaxXOffset(std::string_view text, int width);
// Nothing but white space.
bool isBlank(std::string_view text);

}  // namespace pagedlist
}  // namespace tarvix::interactive

/*
 * Replays scripted pages through PageWalk and compares the error text of the whole walk. One test
 * covers the two limits and repeated tokens, the other how a long token is cut in the message. The
 * full messages are compared, so a change of wording in the walk has to be matched here.
 */
#include "sdk/services/paging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvix::services {
namespace {

struct Page {
  size_t bytes;
  std::string next;  // empty: the last page
};

// Walks the pages as the list walkers do; the first error, "" for none.
std::string walkPages(const std::string& first, PageLimits limits, const std::vector<Page>& pages) {
  PageWalk walk(first, limits);
  for (const Page& p : pages) {
    // Received comes first and also for the last page, so its bytes count although no token
    // follows. An empty token ends the walk here and never reaches Next.
    if (Error err = walk.Received(p.bytes)) return err.Message();
    if (p.next.empty()) return "";
    if (Error err = walk.Next(p.next)) return err.Message();
  }
  return "";
}

// n pages of the given size, each naming a fresh token, the last none.
std::vector<Page> freshPages(size_t n, size_t bytes) {
  std::vector<Page> pages;
  // freshPages(3, 1) names "t0", "t1" and then nothing. With n = 0 there are no pages, and the
  // walk ends without an error.
  for (size_t i = 0; i < n; ++i) pages.push_back({bytes, i + 1 == n ? "" : "t" + std::to_string(i)});
  return pages;
}

TEST(PageWalk, EndsOnARepeatedTokenOrPastItsLimits) {
  const std::string kPagesLimit = "list: the service offers more than 3 pages; stopping at the limit of one listing";
  const std::string kBytesLimit =
      "list: the service's pages add up to more than 30 bytes; stopping at the limit of one listing";
  std::vector<Page> fourPages = freshPages(4, 1);
  // Pages of zero bytes, so that only the limit of pages can end this walk: the token on page
  // 100,000 is refused.
  std::vector<Page> endless = freshPages(100001, 0);
  endless.back().next = "one more";
  struct Case {
    std::string name;
    std::string first;
    PageLimits limits;
    std::vector<Page> pages;
    std::string error;
  };
  // The limits are tested at their edges. 10 + 20 bytes meet the limit of 30 and pass, 10 + 21 do
  // not. Three pages under a limit of 3 pass as long as the third names no token. With a limit of
  // 1, the first page's token is refused for the page count before it could be repeated.
  const std::vector<Case> cases = {
      {"fresh tokens within the limits", "", {3, 30}, {{10, "a"}, {10, "b"}, {10, ""}}, ""},
      {"a token again", "", {10, 100}, {{1, "a"}, {1, "b"}, {1, "a"}},
       "list: the service returned page token \"a\" again; stopping to avoid an endless loop"},
      {"the first token counts as sent", "start", {10, 100}, {{1, "start"}},
       "list: the service returned page token \"start\" again; stopping to avoid an endless loop"},
      {"as many pages as the limit", "", {3, 100}, freshPages(3, 1), ""},
      {"a token after as many pages as the limit", "", {3, 100}, fourPages, kPagesLimit},
      {"a repeated token past the limit of pages", "", {1, 100}, {{1, "a"}, {1, "a"}},
       "list: the service offers more than 1 pages; stopping at the limit of one listing"},
      {"as many bytes as the limit", "", {10, 30}, {{10, "a"}, {20, ""}}, ""},
      {"a byte more on the last page", "", {10, 30}, {{10, "a"}, {21, ""}}, kBytesLimit},
      {"one page past the limit of bytes", "", {10, 30}, {{31, "a"}}, kBytesLimit},
      {"the default limit of bytes, named in MiB", "", {}, {{size_t{128} << 20, "a"}, {(size_t{128} << 20) + 1, ""}},
       "list: the service's pages add up to more than 256 MiB; stopping at the limit of one listing"},
      {"the default limit of pages", "", {}, freshPages(100000, 0), ""},
      {"a token after the default limit of pages", "", {}, endless,
       "list: the service offers more than 100000 pages; stopping at the limit of one listing"},
  };
  for (const Case& c : cases) EXPECT_EQ(walkPages(c.first, c.limits, c.pages), c.error) << c.name;
}

// Takes a string because a character such as "\xc3\xa9" is two bytes long, which the fill
// constructor of std::string cannot repeat.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A token the service repeats is shown in the message, cut when long.
TEST(PageWalk, ShowsALongRepeatedTokenCut) {
  struct Case {
    std::string name;
    std::string token;
    std::string shown;
  };
  // The cut allows 40 bytes of quoted text, not counting the quotes. "\x01" is written with four
  // characters, so 10 fit; the two-byte character is written as itself, so 20 fit. The size in
  // parentheses is that of the raw token: 50 characters of two bytes make 100.
  const std::vector<Case> cases = {
      {"40 characters, shown whole", repeated("x", 40), "\"" + repeated("x", 40) + "\""},
      {"1,000 characters", repeated("x", 1000), "\"" + repeated("x", 40) + "\"... (1000 bytes)"},
      {"cut between escapes, not inside one", repeated("\x01", 100),
       "\"" + repeated("\\x01", 10) + "\"... (100 bytes)"},
      {"cut between characters, not inside one", repeated("\xc3\xa9", 50),
       "\"" + repeated("\xc3\xa9", 20) + "\"... (100 bytes)"},
  };
  for (const Case& c : cases) {
    // The first page's token is recorded and the second page's is refused as a repeat; the default
    // limits are far from reached.
    EXPECT_EQ(walkPages("", {}, {{1, c.token}, {1, c.token}}),
              "list: the service returned page token " + c.shown + " again; stopping to avoid an endless loop")
        << c.name;
  }
}

}  // namespace
}  // namespace tarvix::services

/*
 * Implements Client on top of the libcurl table from Curl(). Do runs a loop in which perform sends
 * one request and NextRequest decides whether its response leads to another; curl itself never
 * follows redirects. What a transfer collects lives in a Transfer on perform's stack, which the
 * callbacks reach through their user pointer. Between requests the easy handles wait in a small
 * idle list, the state that calls change and share, guarded by a mutex.
 */
#include "base/http/curl_client.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "base/http/curl_api.h"
#include "base/http/redirect.h"
#include "base/http/url.h"

namespace tarvix::http {
namespace {

// The free function is itself a loaded pointer, so the deleter has to carry the table. A null list
// never reaches it, since unique_ptr skips the deleter then.
struct SlistDeleter {
  const CurlApi* api = nullptr;
  void operator()(curl_slist* l) const { api->slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// What one transfer collects through curl's callbacks.
struct Transfer {
  const Context* ctx = nullptr;
  Response response;
  std::vector<Header::Field> fields;  // of the last header block
  size_t bodyLimit = 0;
  bool bodyCut = false;  // the limit was reached and reading stopped
  int uploadFd = -1;
  int64_t uploadLeft = 0;
  // The two upload fields record why onUpload aborted; curl's own code for an abort would not tell
  // a read error from a short file.
  int uploadErrno = 0;
  bool uploadShort = false;
};

// Returning fewer bytes than were offered makes curl fail with a write error, which perform turns
// back into success when bodyCut is set. With a limit of 10, 8 bytes held and 5 arriving, 2 are
// appended and the transfer stops. A body of exactly 10 bytes ends normally with bodyCut still
// false.
size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t take = size * n;
  if (t->bodyLimit > 0 && t->response.body.size() + take > t->bodyLimit) {
    take = t->bodyLimit - t->response.body.size();
    t->response.body.append(data, take);
    t->bodyCut = true;
    return 0;  // stops the transfer
  }
  t->response.body.append(data, take);
  return take;
}

// Feeds the request body from the file, never more than its stated length.
size_t onUpload(char* buf, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t want = static_cast<size_t>(std::min<int64_t>(t->uploadLeft, static_cast<int64_t>(size * n)));
  // Zero tells curl that the upload is complete. With 10 bytes left and a larger buffer, one call
  // reads up to 10, and once none are left the next call ends here without touching the file.
  if (want == 0) return 0;
  ssize_t got;
  while ((got = ::read(t->uploadFd, buf, want)) < 0 && errno == EINTR) {
  }
  if (got < 0) {
    t->uploadErrno = errno;
    return CURL_READFUNC_ABORT;
  }
  if (got == 0) {
    // The file ended before its stated length: the server would wait for
    // bytes that never come.
    t->uploadShort = true;
    return CURL_READFUNC_ABORT;
  }
  t->uploadLeft -= got;
  return static_cast<size_t>(got);
}

// Also strips the line end, because curl hands header lines over with their CR and LF.
std::string_view trimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// Called once per header line. "Content-Type: text/html" is stored as the name "Content-Type" and
// the value "text/html"; lines without a name before a colon, such as the blank line that ends a
// block, are ignored. Every path returns the full size, as anything less would abort the transfer.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: interim (1xx) answers and proxy replies come first;
    // only the last block belongs to the response.
    t->fields.clear();
    return size * n;
  }
  if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
    // An obsolete folded line continues the previous field's value.
    if (!t->fields.empty()) t->fields.back().second += " " + std::string(trimSpace(line));
    return size * n;
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    t->fields.emplace_back(trimSpace(line.substr(0, colon)), trimSpace(line.substr(colon + 1)));
  }
  return size * n;
}

// A nonzero result aborts the transfer. This is how cancelling the context interrupts a request
// that is already running; perform then reports the context's error.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->ctx->Done() ? 1 : 0;
}

// Rejects spaces, control characters, colons and bytes outside ASCII, since the name is pasted
// into a "Name: value" line.
bool validHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c <= ' ' || c >= 0x7f || c == ':') return false;
  }
  return true;
}

// A CR or LF in a value would begin a new header line, so control characters other than tab are
// refused. Bytes from 0x80 up pass, and so does an empty value.
bool validHeaderValue(std::string_view value) {
  for (unsigned char c : value) {
    if ((c < ' ' && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

// curl adds these unless told not to; a caller that wants one sets it.
constexpr std::string_view kSuppressedDefaults[] = {"Accept", "Expect", "Content-Type"};

class CurlClient : public Client {
 public:
  // The library is loaded here rather than by the first request, so that
  // loading never eats into a request's time limit.
  explicit CurlClient(CurlClientOptions options) : options_(std::move(options)), loaded_(Curl()) {
    if (loaded_.ok()) api_ = *loaded_;
    // curl keeps its own default bundle and does not read the variable.
    if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0') caFile_ = file;
  }

  ~CurlClient() override {
    for (CURL* h : idle_) api_->easy_cleanup(h);  // only a loaded library has idle handles
  }

  Result<Response> Do(const Context& ctx, const Request& request) override {
    // A failed load does not fail the constructor; it surfaces here, on every request.
    if (api_ == nullptr) return errors::Wrap(loaded_.error(), request.method);
    Request req = request;
    Result<URL> parsed = ParseURL(req.url);
    if (!parsed.ok()) return errors::Wrap(parsed.error(), req.method);
    URL original = *parsed;
    URL url = original;

    std::optional<Clock::time_point> limit;
    // Set once, before the loop, so the whole chain of redirects shares one time limit. A timeout
    // of zero sets none.
    if (options_.timeout.count() > 0) limit = Clock::now() + options_.timeout;

    for (int hops = 0;; ++hops) {
      Result<Response> resp = perform(ctx, req, url, limit);
      if (!resp.ok()) return errors::Wrap(resp.error(), fmt::format("{} {}", req.method, url.Redacted()));
      if (!options_.follow_redirects || req.noRedirects) return resp;
      Result<std::optional<Request>> next = NextRequest(original, req, url, *resp);
      if (!next.ok()) return errors::Wrap(next.error(), fmt::format("{} {}", req.method, url.Redacted()));
      if (!next->has_value()) return resp;
      // Tested only when there is a further redirect to follow. With max_redirects at 2, up to
      // three requests are sent, and a third response that redirects again gives the error instead
      // of a response.
      if (hops >= options_.max_redirects) {
        return errors::New(fmt::format("{} {}: stopped after {} redirects", request.method, original.Redacted(),
                                       options_.max_redirects));
      }
      req = std::move(**next);
      Result<URL> to = ParseURL(req.url);
      if (!to.ok()) return errors::Wrap(to.error(), req.method);
      url = *to;
    }
  }

 private:
  Result<Response> perform(const Context& ctx, const Request& req, const URL& url,
                           std::optional<Clock::time_point> limit) {
    // A context that is already done ends the call before any connection is opened.
    if (Error err = ctx.Err()) return err;
    if (url.scheme != "http" && url.scheme != "https") {
      return errors::New(fmt::format("unsupported protocol scheme \"{}\"", url.scheme));
    }

    // The earlier of the client's limit and the context's deadline.
    if (auto deadline = ctx.Deadline()) limit = limit ? std::min(*limit, *deadline) : *deadline;
    long timeout_ms = 0;
    if (limit) {
      // Rounded up, so that a context deadline has passed when curl gives up.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*limit - Clock::now()).count();
      // This must not fall through: curl reads a timeout of 0 as no limit at all.
      if (left <= 0) {
        if (Error err = ctx.Err()) return err;
        return errors::New("request timed out");
      }
      timeout_ms = static_cast<long>(std::min<long long>(left, LONG_MAX));
    }

    Slist headers(nullptr, SlistDeleter{api_});
    {
      curl_slist* list = nullptr;
      auto append = [&](const std::string& line) {
        // On failure slist_append returns null and leaves the old list intact, so the old head is
        // kept and can still be freed.
        curl_slist* grown = api_->slist_append(list, line.c_str());
        if (grown) list = grown;
        return grown != nullptr;
      };
      bool ok = true;
      for (const auto& [name, value] : req.headers.Fields()) {
        if (!validHeaderName(name)) {
          // The list is not owned by headers until the reset at the end of the block, so each
          // early return frees it by hand.
          api_->slist_free_all(list);
          return errors::New(fmt::format("invalid header field name \"{}\"", name));
        }
        if (!validHeaderValue(value)) {
          api_->slist_free_all(list);
          return errors::New(fmt::format("invalid header field value for \"{}\"", name));
        }
        // "Name;" is curl's way of sending a header with an empty value.
        ok = ok && append(value.empty() ? name + ";" : name + ": " + value);
      }
      for (std::string_view name : kSuppressedDefaults) {
        // A name followed by a bare colon tells curl to leave that header out.
        if (!req.headers.Has(name)) ok = ok && append(std::string(name) + ":");
      }
      if (!ok) {
        api_->slist_free_all(list);
        return errors::New("out of memory");
      }
      headers.reset(list);
    }

    CURL* h = acquire();
    if (h == nullptr) return errors::New("out of memory");
    Transfer t;
    t.ctx = &ctx;
    t.bodyLimit = req.bodyLimit;
    // Zeroed so that an empty buffer after a failure means curl gave no detail beyond its error
    // code.
    char errbuf[CURL_ERROR_SIZE] = {0};
    std::string target = url.String();

    api_->easy_setopt(h, CURLOPT_URL, target.c_str());
    api_->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects come back as plain responses, so that Do can apply noRedirects, the hop limit and
    // NextRequest to them.
    api_->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which would affect the whole process and its
    // other threads.
    api_->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    api_->easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    if (!caFile_.empty()) api_->easy_setopt(h, CURLOPT_CAINFO, caFile_.c_str());
    api_->easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    api_->easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    api_->easy_setopt(h, CURLOPT_WRITEDATA, &t);
    api_->easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    api_->easy_setopt(h, CURLOPT_HEADERDATA, &t);
    // Progress reporting is off by default, and onProgress would never be called without this.
    api_->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    api_->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    api_->easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    // curl's own connect limit (300 s) would be a timeout the caller did not
    // ask for.
    api_->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms > 0 ? timeout_ms : static_cast<long>(INT_MAX));
    api_->easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
    // Like the platform's usual proxy rule, loopback requests never go
    // through a proxy from the environment.
    if (url.IsLoopback()) api_->easy_setopt(h, CURLOPT_NOPROXY, "*");
    if (!options_.user_agent.empty() && !req.headers.Has("User-Agent")) {
      api_->easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
    }
    // An open file takes precedence over req.body. Upload mode sends PUT by itself, so other
    // methods only replace the method's name.
    if (req.bodyFd >= 0) {
      t.uploadFd = req.bodyFd;
      t.uploadLeft = req.bodyLength;
      api_->easy_setopt(h, CURLOPT_UPLOAD, 1L);
      api_->easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(req.bodyLength));
      api_->easy_setopt(h, CURLOPT_READFUNCTION, onUpload);
      api_->easy_setopt(h, CURLOPT_READDATA, &t);
      if (req.method != "PUT") api_->easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    } else if (req.method == "GET" && req.body.empty()) {
      api_->easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (req.method == "HEAD") {
      api_->easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
      // curl does not copy the body, so req must outlive the transfer. The explicit size lets the
      // body contain zero bytes. A GET with a body and methods such as DELETE also come this way,
      // as a POST under another name.
      api_->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
      api_->easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
      if (req.method != "POST") api_->easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }

    // Blocks until the transfer ends and runs the callbacks on this thread, so Transfer needs no
    // lock.
    CURLcode rc = api_->easy_perform(h);
    long status = 0;
    // Read before release, after which another thread may take and reset the handle.
    api_->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    release(h);

    if (rc == CURLE_WRITE_ERROR && t.bodyCut) rc = CURLE_OK;
    if (rc != CURLE_OK) {
      // The context's error comes first, because a cancellation or a passed deadline otherwise
      // shows up only as curl's abort or timeout. The upload causes follow, as they are more exact
      // than curl's message.
      if (Error err = ctx.Err()) return err;
      if (t.uploadErrno != 0) return errors::New(fmt::format("read request body: {}", std::strerror(t.uploadErrno)));
      if (t.uploadShort) return errors::New("read request body: the file ended before its stated length");
      std::string detail = errbuf[0] ? fmt::format("{}: {}", api_->easy_strerror(rc), trimSpace(errbuf))
                                     : std::string(api_->easy_strerror(rc));
      return errors::New(detail);
    }
    t.response.status = static_cast<int>(status);
    t.response.headers = Header(std::move(t.fields));
    return std::move(t.response);
  }

  // An easy handle, reused when one is idle so its connections are reused.
  CURL* acquire() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!idle_.empty()) {
        CURL* h = idle_.back();
        idle_.pop_back();
        // Clears the previous request's options, including pointers into a finished perform call,
        // but keeps the open connections.
        api_->easy_reset(h);
        return h;
      }
    }
    return api_->easy_init();
  }

  // Takes the handle back after failures too. When kMaxIdle handles are already waiting, this one
  // is destroyed along with its connections.
  void release(CURL* h) {
    std::lock_guard<std::mutex> lock(mu_);
    if (idle_.size() < kMaxIdle) {
      idle_.push_back(h);
      return;
    }
    api_->easy_cleanup(h);
  }

  static constexpr size_t kMaxIdle = 4;
  CurlClientOptions options_;
  std::string caFile_;
  // Guards idle_ only. A handle in use is off the list and belongs to the one call that acquired
  // it.
  std::mutex mu_;
  std::vector<CURL*> idle_;
  // Holds the load error for Do to report; api_ stays null exactly when loading failed.
  Result<const CurlApi*> loaded_;
  const CurlApi* api_ = nullptr;
};

}  // namespace

std::shared_ptr<Client> NewCurlClient(CurlClientOptions options) {
  return std::make_shared<CurlClient>(std::move(options));
}

// One client for the whole process, created on the first call with default options, so its callers
// share idle handles and their connections.
std::shared_ptr<Client> DefaultClient() {
  static const std::shared_ptr<Client> client = NewCurlClient();
  return client;
}

}  // namespace tarvix::http

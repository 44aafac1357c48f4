/*
 * Builds a client: checks the server URL, then the security source, fills in the default HTTP
 * client and instrumentation, and lets the options overwrite them.
 */
#include "o11y/lokiapi/client.h"

#include "base/http/curl_client.h"

namespace tarvix::lokiapi {

ClientOption WithClient(std::shared_ptr<http::Client> client) {
  return ClientOption([client = std::move(client)](clientConfig& cfg) {
    if (client) cfg.Client = client;
  });
}

ClientOption WithInstrumentation(std::shared_ptr<Instrumentation> instrumentation) {
  return ClientOption([instrumentation = std::move(instrumentation)](clientConfig& cfg) {
    if (instrumentation) cfg.instrumentation = instrumentation;
  });
}

Result<std::shared_ptr<Client>> NewClient(std::string_view serverURL, std::shared_ptr<SecuritySource> sec,
                                          std::vector<ClientOption> options) {
  Result<http::URL> url = http::ParseURL(serverURL);
  if (!url.ok()) return url.error();
  if (!sec) return errors::New("log API client: no security source");
  // Operation paths are appended to the server's path.
  while (!url->path.empty() && url->path.back() == '/') url->path.pop_back();

  clientConfig cfg;
  cfg.Client = http::DefaultClient();
  cfg.instrumentation = NoopInstrumentation();
  // Options run in list order after the defaults, so the last non-null WithClient wins.
  for (const ClientOption& opt : options) opt.applyClient(cfg);
  // The constructor is private to this friend, which rules out make_shared.
  return std::shared_ptr<Client>(new Client(std::move(*url), std::move(sec), std::move(cfg)));
}

}  // namespace tarvix::lokiapi

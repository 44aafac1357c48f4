// JSONPath templates (--format jsonpath=...) run on result documents. The
// input is the template up to the first line break, then the document; a
// document that is not JSON is replaced by a fixed one like a list result.
#include <nlohmann/json.hpp>

#include <string>

#include "base/jsonpath/jsonpath.h"
#include "testing/fuzz/check.h"

namespace {

using json = nlohmann::json;

const json& fallbackDocument() {
  static const json doc = json::parse(R"({
    "items": [
      {"metadata": {"id": "computeinstance-e00a", "name": "web-1", "labels": {"app.tier": "frontend"}},
       "spec": {"cpu": 4, "disks": [{"id": "disk-1", "size_gib": 50}, {"id": "disk-2", "size_gib": 200}]},
       "status": {"state": "RUNNING", "ready": true, "load": 0.75}},
      {"metadata": {"id": "computeinstance-e00b", "name": "web-2"},
       "spec": {"cpu": 2, "disks": []}, "status": {"state": "STOPPED", "ready": false, "note": null}}
    ],
    "counts": [3, 1, 4, 1, 5, 9], "big": 12345678901234567890, "tiny": 1.5e-7,
    "tags": ["a", "b\"c"], "empty": {}, "text": "l\u00ednea\tuno"
  })");
  return doc;
}

// Result documents are messages in their JSON form, whose nesting the
// message decoder bounds (100 levels); deeper input is not a document the
// printer can be given.
bool shallow(std::string_view text) {
  int depth = 0;
  for (char c : text) {
    if (c == '[' || c == '{') {
      if (++depth > 100) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  const std::string_view input = fuzz::AsText(data, size);
  const size_t newline = input.find('\n');
  const std::string_view text = input.substr(0, newline);
  auto tmpl = jsonpath::Template::Parse("fuzz", text);
  if (!tmpl.ok()) return 0;

  json parsed;
  const json* doc = &fallbackDocument();
  if (newline != std::string_view::npos) {
    const std::string_view rest = input.substr(newline + 1);
    if (shallow(rest)) {
      parsed = json::parse(rest, nullptr, false);
      if (!parsed.is_discarded()) doc = &parsed;
    }
  }
  (void)tmpl->ExecuteToString(*doc);
  tmpl->AllowMissingKeys(true);
  (void)tmpl->ExecuteToString(*doc);
  return 0;
}

// The events refuse a document where it nests deeper than the limit, and
// nowhere else: a text read with the limit is read as it is read without
// one up to its first collection past the limit, which is refused at its
// node, however the collections are written (flows, blocks, properties,
// scalars that hold brackets). A small limit lets short inputs reach it.
#include <string>

#include "base/yaml/parser.h"
#include "base/yaml/reader_text.h"
#include "testing/fuzz/check.h"

namespace {

constexpr int kLimit = 4;

// The events of text to its end or its first refusal, and the place of
// the first collection opened past the limit (line 0 for none).
struct Reading {
  size_t events = 0;
  std::string fault;
  tarvix::yamldoc::Place tooDeep;
};

Reading readWithout(std::string_view text) {
  using tarvix::yamldoc::Event;
  Reading out;
  tarvix::yamldoc::EventReader reader(text, 1'000'000);
  Event event;
  for (;;) {
    if (tarvix::Error err = reader.Next(event)) {
      out.fault = err.Message();
      return out;
    }
    if (event.kind == Event::Kind::kStreamEnd) return out;
    const bool opens = event.kind == Event::Kind::kSequenceStart || event.kind == Event::Kind::kMappingStart;
    if (opens && reader.Depth() > static_cast<size_t>(kLimit) && out.tooDeep.line == 0) out.tooDeep = event.place;
    if (out.tooDeep.line == 0) ++out.events;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  using yamldoc::Event;
  const std::string text(fuzz::AsText(data, size));
  // The events are read from text the text check passes.
  if (yamldoc::CheckDocumentText(text)) return 0;
  const Reading without = readWithout(text);
  yamldoc::EventReader reader(text, kLimit);
  Event event;
  size_t events = 0;
  for (;;) {
    const Error err = reader.Next(event);
    fuzz::Check(reader.Depth() <= static_cast<size_t>(kLimit), "the events passed the limit");
    if (err) {
      if (without.tooDeep.line != 0 && events == without.events) {
        fuzz::Check(err.Message() == yamldoc::FaultAt(without.tooDeep, "the document nests too deeply").Message(),
                    "refused otherwise than at the collection past the limit: " + err.Message());
      } else {
        fuzz::Check(err.Message() == without.fault, "refused what is read without the limit: " + err.Message());
      }
      return 0;
    }
    if (event.kind == Event::Kind::kStreamEnd) break;
    ++events;
  }
  fuzz::Check(without.tooDeep.line == 0 && without.fault.empty() && events == without.events,
              "read to the end a text nested past the limit");
  return 0;
}

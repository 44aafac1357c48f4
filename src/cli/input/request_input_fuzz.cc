// Request documents (JSON or YAML from --file, standard input or the
// argument) decoded into a request message with every kind of field, with
// the mask of the paths they set; and JSON values of repeated message flags,
// of plain messages and of Anys.
// The input is standard input, read as the command reads it.
#include <string>

#include "base/io/io.h"
#include "cli/input/decode/input.h"
#include "cli/input/request_input.h"
#include "marshaltest/marshal_test.pb.h"
#include "testing/fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  const std::string_view text = fuzz::AsText(data, size);
  {
    io::StringReader in{std::string(text)};
    marshaltest::Rich message;
    (void)input::UnmarshalInputWithMask(in, "-", &message);
  }
  for (const char* field : {"items", "anys"}) {
    marshaltest::Rich message;
    message.set_id("kept");
    (void)inputdecode::UnmarshalJSONFlag(&message, field, field, text);
  }
  return 0;
}

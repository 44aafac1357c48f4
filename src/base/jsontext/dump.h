// The JSON text of a document the CLI built, as a value: the JSON library
// throws when a text in the document is not UTF-8, and an exception that
// nobody catches ends the process.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/errors/errors.h"

namespace tarvix::jsontext {

// The library's message without its "[json.exception.type_error.316] ".
std::string ExceptionMessage(const nlohmann::json::exception& e);

// The compact JSON text of doc; an error ("invalid UTF-8 byte at index 3:
// 0xE9") where the library refuses to write it.
template <class Json>
Result<std::string> Dump(const Json& doc) {
  try {
    return doc.dump();
  } catch (const nlohmann::json::exception& e) {
    return errors::New(ExceptionMessage(e));
  }
}

}  // namespace tarvix::jsontext

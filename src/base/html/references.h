// HTML's named character references ("&ouml;" for U+00F6): the names of
// HTML 4, which hold every character of Latin-1, the Greek letters, the
// symbols and the punctuation a page's writer names, and "&apos;", each
// with the character today's HTML reads it as ("&lang;" is U+27E8); and
// the few HTML reads in capitals too ("&AMP;", "&COPY;"). Read with their
// semicolon, as a writer writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvix::html {

struct NamedReference {
  std::string_view name;  // without "&" and ";"
  uint32_t codePoint;
};

// Every name, in the order of their bytes.
std::span<const NamedReference> NamedReferences();

// The longest name.
inline constexpr size_t kLongestReferenceName = 8;

// The character name stands for ("ouml" for U+00F6), if it is a name.
std::optional<uint32_t> ReferenceNamed(std::string_view name);

// The name a writer writes the character cp by, if it has one (each has
// one: "amp", not "AMP").
std::optional<std::string_view> ReferenceNameOf(uint32_t cp);

// Whether HTML reads name without its semicolon too, as pages written
// before HTML 4 have them ("&ouml" before any byte is "ö", "&copyright"
// "©right"): the names of Latin-1's characters (U+00A0 to U+00FF) and of
// the four HTML's own syntax uses ("&amp", "&lt", "&gt", "&quot"), in
// capitals too ("&AMP", "&COPY"). The others it reads with their semicolon
// only ("&notin" is "¬in").
bool ReadWithoutSemicolon(std::string_view name);

}  // namespace tarvix::html

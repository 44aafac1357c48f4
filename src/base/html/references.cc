/*
 * Maps HTML character names to code points and back, starting from two constant tables. These are
 * merged, sorted and checked at compile time, and the merged list fills the hash table that
 * lookups by name probe. The way back uses a list sorted by code point, made at its first use from
 * the first table alone, so that a character is written by one spelling. A name added to either
 * table reaches the name lookup by itself, and the build stops if it is a duplicate or too long.
 */
#include "base/html/references.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvix::html {
namespace {

// Each character's name, as a writer of HTML 4's entities writes it.
constexpr NamedReference kWritten[] = {
    {"AElig", 0xc6}, {"Aacute", 0xc1}, {"Acirc", 0xc2}, {"Agrave", 0xc0}, {"Alpha", 0x391}, {"Aring", 0xc5},
    {"Atilde", 0xc3}, {"Auml", 0xc4}, {"Beta", 0x392}, {"Ccedil", 0xc7}, {"Chi", 0x3a7}, {"Dagger", 0x2021},
    {"Delta", 0x394}, {"ETH", 0xd0}, {"Eacute", 0xc9}, {"Ecirc", 0xca}, {"Egrave", 0xc8}, {"Epsilon", 0x395},
    {"Eta", 0x397}, {"Euml", 0xcb}, {"Gamma", 0x393}, {"Iacute", 0xcd}, {"Icirc", 0xce}, {"Igrave", 0xcc},
    {"Iota", 0x399}, {"Iuml", 0xcf}, {"Kappa", 0x39a}, {"Lambda", 0x39b}, {"Mu", 0x39c}, {"Ntilde", 0xd1},
    {"Nu", 0x39d}, {"OElig", 0x152}, {"Oacute", 0xd3}, {"Ocirc", 0xd4}, {"Ograve", 0xd2}, {"Omega", 0x3a9},
    {"Omicron", 0x39f}, {"Oslash", 0xd8}, {"Otilde", 0xd5}, {"Ouml", 0xd6}, {"Phi", 0x3a6}, {"Pi", 0x3a0},
    {"Prime", 0x2033}, {"Psi", 0x3a8}, {"Rho", 0x3a1}, {"Scaron", 0x160}, {"Sigma", 0x3a3}, {"THORN", 0xde},
    {"Tau", 0x3a4}, {"Theta", 0x398}, {"Uacute", 0xda}, {"Ucirc", 0xdb}, {"Ugrave", 0xd9}, {"Upsilon", 0x3a5},
    {"Uuml", 0xdc}, {"Xi", 0x39e}, {"Yacute", 0xdd}, {"Yuml", 0x178}, {"Zeta", 0x396}, {"aacute", 0xe1},
    {"acirc", 0xe2}, {"acute", 0xb4}, {"aelig", 0xe6}, {"agrave", 0xe0}, {"alefsym", 0x2135}, {"alpha", 0x3b1},
    {"amp", 0x26}, {"and", 0x2227}, {"ang", 0x2220}, {"apos", 0x27}, {"aring", 0xe5}, {"asymp", 0x2248},
    {"atilde", 0xe3}, {"auml", 0xe4}, {"bdquo", 0x201e}, {"beta", 0x3b2}, {"brvbar", 0xa6}, {"bull", 0x2022},
    {"cap", 0x2229}, {"ccedil", 0xe7}, {"cedil", 0xb8}, {"cent", 0xa2}, {"chi", 0x3c7}, {"circ", 0x2c6},
    {"clubs", 0x2663}, {"cong", 0x2245}, {"copy", 0xa9}, {"crarr", 0x21b5}, {"cup", 0x222a}, {"curren", 0xa4},
    {"dArr", 0x21d3}, {"dagger", 0x2020}, {"darr", 0x2193}, {"deg", 0xb0}, {"delta", 0x3b4}, {"diams", 0x2666},
    {"divide", 0xf7}, {"eacute", 0xe9}, {"ecirc", 0xea}, {"egrave", 0xe8}, {"empty", 0x2205}, {"emsp", 0x2003},
    {"ensp", 0x2002}, {"epsilon", 0x3b5}, {"equiv", 0x2261}, {"eta", 0x3b7}, {"eth", 0xf0}, {"euml", 0xeb},
    {"euro", 0x20ac}, {"exist", 0x2203}, {"fnof", 0x192}, {"forall", 0x2200}, {"frac12", 0xbd}, {"frac14", 0xbc},
    {"frac34", 0xbe}, {"frasl", 0x2044}, {"gamma", 0x3b3}, {"ge", 0x2265}, {"gt", 0x3e}, {"hArr", 0x21d4},
    {"harr", 0x2194}, {"hearts", 0x2665}, {"hellip", 0x2026}, {"iacute", 0xed}, {"icirc", 0xee}, {"iexcl", 0xa1},
    {"igrave", 0xec}, {"image", 0x2111}, {"infin", 0x221e}, {"int", 0x222b}, {"iota", 0x3b9}, {"iquest", 0xbf},
    {"isin", 0x2208}, {"iuml", 0xef}, {"kappa", 0x3ba}, {"lArr", 0x21d0}, {"lambda", 0x3bb}, {"lang", 0x27e8},
    {"laquo", 0xab}, {"larr", 0x2190}, {"lceil", 0x2308}, {"ldquo", 0x201c}, {"le", 0x2264}, {"lfloor", 0x230a},
    {"lowast", 0x2217}, {"loz", 0x25ca}, {"lrm", 0x200e}, {"lsaquo", 0x2039}, {"lsquo", 0x2018}, {"lt", 0x3c},
    {"macr", 0xaf}, {"mdash", 0x2014}, {"micro", 0xb5}, {"middot", 0xb7}, {"minus", 0x2212}, {"mu", 0x3bc},
    {"nabla", 0x2207}, {"nbsp", 0xa0}, {"ndash", 0x2013}, {"ne", 0x2260}, {"ni", 0x220b}, {"not", 0xac},
    {"notin", 0x2209}, {"nsub", 0x2284}, {"ntilde", 0xf1}, {"nu", 0x3bd}, {"oacute", 0xf3}, {"ocirc", 0xf4},
    {"oelig", 0x153}, {"ograve", 0xf2}, {"oline", 0x203e}, {"omega", 0x3c9}, {"omicron", 0x3bf}, {"oplus", 0x2295},
    {"or", 0x2228}, {"ordf", 0xaa}, {"ordm", 0xba}, {"oslash", 0xf8}, {"otilde", 0xf5}, {"otimes", 0x2297},
    {"ouml", 0xf6}, {"para", 0xb6}, {"part", 0x2202}, {"permil", 0x2030}, {"perp", 0x22a5}, {"phi", 0x3c6},
    {"pi", 0x3c0}, {"piv", 0x3d6}, {"plusmn", 0xb1}, {"pound", 0xa3}, {"prime", 0x2032}, {"prod", 0x220f},
    {"prop", 0x221d}, {"psi", 0x3c8}, {"quot", 0x22}, {"rArr", 0x21d2}, {"radic", 0x221a}, {"rang", 0x27e9},
    {"raquo", 0xbb}, {"rarr", 0x2192}, {"rceil", 0x2309}, {"rdquo", 0x201d}, {"real", 0x211c}, {"reg", 0xae},
    {"rfloor", 0x230b}, {"rho", 0x3c1}, {"rlm", 0x200f}, {"rsaquo", 0x203a}, {"rsquo", 0x2019}, {"sbquo", 0x201a},
    {"scaron", 0x161}, {"sdot", 0x22c5}, {"sect", 0xa7}, {"shy", 0xad}, {"sigma", 0x3c3}, {"sigmaf", 0x3c2},
    {"sim", 0x223c}, {"spades", 0x2660}, {"sub", 0x2282}, {"sube", 0x2286}, {"sum", 0x2211}, {"sup", 0x2283},
    {"sup1", 0xb9}, {"sup2", 0xb2}, {"sup3", 0xb3}, {"supe", 0x2287}, {"szlig", 0xdf}, {"tau", 0x3c4},
    {"there4", 0x2234}, {"theta", 0x3b8}, {"thetasym", 0x3d1}, {"thinsp", 0x2009}, {"thorn", 0xfe}, {"tilde", 0x2dc},
    {"times", 0xd7}, {"trade", 0x2122}, {"uArr", 0x21d1}, {"uacute", 0xfa}, {"uarr", 0x2191}, {"ucirc", 0xfb},
    {"ugrave", 0xf9}, {"uml", 0xa8}, {"upsih", 0x3d2}, {"upsilon", 0x3c5}, {"uuml", 0xfc}, {"weierp", 0x2118},
    {"xi", 0x3be}, {"yacute", 0xfd}, {"yen", 0xa5}, {"yuml", 0xff}, {"zeta", 0x3b6}, {"zwj", 0x200d},
    {"zwnj", 0x200c},
};

// The names in capitals HTML reads too, as pages written before HTML 4
// have them: those of its own syntax's characters, of the copyright and the
// registered sign.
constexpr NamedReference kCapitals[] = {{"AMP", 0x26}, {"COPY", 0xa9}, {"GT", 0x3e},
                                        {"LT", 0x3c},  {"QUOT", 0x22}, {"REG", 0xae}};

// Every name, in the order of their bytes.
constexpr auto kReferences = [] {
  std::array<NamedReference, std::size(kWritten) + std::size(kCapitals)> all{};
  std::copy(std::begin(kWritten), std::end(kWritten), all.begin());
  std::copy(std::begin(kCapitals), std::end(kCapitals), all.begin() + std::size(kWritten));
  // Byte order puts capitals before small letters, so "AMP" comes ahead of "Aacute" and far ahead
  // of "amp".
  std::sort(all.begin(), all.end(), [](const NamedReference& a, const NamedReference& b) { return a.name < b.name; });
  return all;
}();

// After the sort equal names stand side by side, so comparing neighbours finds a name listed
// twice, within one table or across both.
static_assert(std::adjacent_find(kReferences.begin(), kReferences.end(), [](const NamedReference& a, const NamedReference& b) {
                return a.name == b.name;
              }) == kReferences.end());
// The limit is what lets a name fit the 64-bit key; a ninth byte would push the first one out.
static_assert(std::all_of(kReferences.begin(), kReferences.end(),
                          [](const NamedReference& r) { return r.name.size() <= kLongestReferenceName; }));

// A name's bytes as one number (a name has eight bytes at most), and the
// names by those numbers, in a table of open addressing: a text dense in
// references looks each up in a step or two.
constexpr uint64_t keyOf(std::string_view name) {
  // The first byte ends up highest: "lt" gives 0x6c74. The cast keeps a byte above 0x7f from being
  // sign-extended over the bytes already shifted in.
  uint64_t key = 0;
  for (const char c : name) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}
// Ten bits give 1024 slots, of which the names fill about a quarter. Probing stays short that way,
// and it needs free slots in order to end.
constexpr size_t kSlotBits = 10;
// The product wraps at 64 bits and its top ten bits are the slot, 0 to 1023, so a change in any
// byte of the name can move it.
constexpr size_t slotOf(uint64_t key) { return static_cast<size_t>((key * 0x9e3779b97f4a7c15u) >> (64 - kSlotBits)); }
// A key of 0 marks a free slot. No listed name packs to 0, as none is empty or holds a zero byte.
struct Slot {
  uint64_t key = 0;  // no name's
  uint32_t codePoint = 0;
};
constexpr auto kSlots = [] {
  std::array<Slot, size_t{1} << kSlotBits> slots{};
  for (const NamedReference& r : kReferences) {
    // A name whose slot is taken goes to the next free one, from 1023 on to 0. The lookup has to
    // step in the same way to find it again.
    size_t at = slotOf(keyOf(r.name));
    while (slots[at].key != 0) at = (at + 1) % slots.size();
    slots[at] = {keyOf(r.name), r.codePoint};
  }
  return slots;
}();

}  // namespace

// The span and the names in it refer to constants, so they stay valid for the whole run.
std::span<const NamedReference> NamedReferences() { return kReferences; }

std::optional<uint32_t> ReferenceNamed(std::string_view name) {
  // Both checks guard the key. An empty name would pack to 0 and match a free slot, and a name of
  // nine bytes would lose its first, so that "xthetasym" would be read as "thetasym".
  if (name.empty() || name.size() > kLongestReferenceName) return std::nullopt;
  const uint64_t key = keyOf(name);
  for (size_t at = slotOf(key);; at = (at + 1) % kSlots.size()) {
    if (kSlots[at].key == key) return kSlots[at].codePoint;
    // A free slot ends the search, since the name would have been put here had it been listed.
    // This holds only while nothing is taken out of the table.
    if (kSlots[at].key == 0) return std::nullopt;
  }
}

bool ReadWithoutSemicolon(std::string_view name) {
  const auto cp = ReferenceNamed(name);
  // The character decides, not the spelling: "COPY" passes as 0xa9 lies in the range, "apos" fails
  // as 0x27 is neither in it nor among the four.
  return cp && ((*cp >= 0xa0 && *cp <= 0xff) || *cp == '&' || *cp == '<' || *cp == '>' || *cp == '"');
}

std::optional<std::string_view> ReferenceNameOf(uint32_t cp) {
  // Made once, at the first call, and safely so if several threads call together. Leaving out the
  // capitals is what makes '&' come back as "amp".
  static const auto byCodePoint = [] {
    std::array<std::pair<uint32_t, std::string_view>, std::size(kWritten)> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = {kWritten[i].codePoint, kWritten[i].name};
    std::sort(out.begin(), out.end());
    return out;
  }();
  // An empty name sorts before any other, so the search lands on the entry of cp itself if there
  // is one, and otherwise on the next higher code point or the end.
  const auto* at = std::lower_bound(byCodePoint.begin(), byCodePoint.end(), std::pair<uint32_t, std::string_view>{cp, {}});
  if (at == byCodePoint.end() || at->first != cp) return std::nullopt;
  return at->second;
}

}  // namespace tarvix::html

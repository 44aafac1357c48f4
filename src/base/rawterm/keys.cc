/*
 * Decodes the first key in a run of terminal input bytes and tells how many bytes it took.
 * DecodeKey branches on the byte after ESC: "[" and "O" lead to the sequence decoders, most others
 * to a plain key with Alt. A size of 0 asks the caller for more bytes, and final says that none
 * will come, so a cut sequence then gives up its ESC as Escape. No state is kept between calls.
 */
#include "base/rawterm/keys.h"

#include <charconv>
#include <vector>

#include "base/rawterm/chars.h"
#include "base/text/utf8.h"

namespace tarvix::rawterm {

namespace {

Key typed(KeyType t) {
  Key k;
  k.type = t;
  return k;
}

Key ctrl(char32_t c) {
  Key k;
  k.type = KeyType::Ctrl;
  k.rune = c;
  return k;
}

// A single byte below 0x20 or DEL.
Key controlByte(unsigned char b) {
  switch (b) {
    case 0x08:
    case 0x7F:
      return typed(KeyType::Backspace);
    case 0x09:
      return typed(KeyType::Tab);
    case 0x0A:
    case 0x0D:
      return typed(KeyType::Enter);
    case 0x00:
      return ctrl('@');
    case 0x1C:
      return ctrl('\\');
    case 0x1D:
      return ctrl(']');
    case 0x1E:
      return ctrl('^');
    case 0x1F:
      return ctrl('_');
    default:
      // 0x01 gives 'a', 0x03 'c' and 0x1A 'z'. ESC (0x1B) does not get here, since DecodeKey
      // handles it first.
      return ctrl(U'a' + (b - 1));
  }
}

// Splits at each ";", with 0 for a part that is empty or does not parse: "1;5" gives {1, 5} and ""
// gives {0}. The result thus has at least one element, which lets decodeCSI read v[0] unchecked.
std::vector<int> params(std::string_view p) {
  std::vector<int> out;
  size_t start = 0;
  for (;;) {
    size_t end = p.find(';', start);
    std::string_view part = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    int v = 0;
    std::from_chars(part.data(), part.data() + part.size(), v);
    out.push_back(v);
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// Modifier parameter m of "CSI 1;m X": 1 + (shift 1, alt 2, ctrl 4).
void applyModifiers(Key& k, int m) {
  if (m < 2) return;
  // For example, m = 6 gives bits 5, which is shift and ctrl.
  int bits = m - 1;
  k.shift = bits & 1;
  k.alt = bits & 2;
  k.ctrl = bits & 4;
}

Key mouseKey(int cb, int x, int y, bool release) {
  Key k = typed(KeyType::Mouse);
  MouseEvent& m = k.mouse;
  m.x = x;
  m.y = y;
  bool motion = cb & 32;
  bool wheel = cb & 64;
  // The low two bits index both button tables, so the index stays within 0..3. For example, 65 is
  // 64 + 1, the wheel turned down, and 20 is 16 + 4 + 0, the left button with ctrl and shift.
  int button = cb & 3;
  k.shift = cb & 4;
  k.alt = cb & 8;
  k.ctrl = cb & 16;
  if (wheel) {
    static const MouseEvent::Button wheels[] = {MouseEvent::Button::WheelUp, MouseEvent::Button::WheelDown,
                                                MouseEvent::Button::WheelLeft, MouseEvent::Button::WheelRight};
    m.button = wheels[button];
    m.action = MouseEvent::Action::Press;
    return k;
  }
  static const MouseEvent::Button buttons[] = {MouseEvent::Button::Left, MouseEvent::Button::Middle,
                                               MouseEvent::Button::Right, MouseEvent::Button::None};
  m.button = buttons[button];
  // Motion is tested before button 3, because code 35 (32 + 3) is movement with no button held,
  // not a release.
  if (motion) {
    m.action = MouseEvent::Action::Motion;
  } else if (release || button == 3) {
    m.action = MouseEvent::Action::Release;
  } else {
    m.action = MouseEvent::Action::Press;
  }
  return k;
}

// ESC "[" ...: in starts with the two bytes.
DecodedKey decodeCSI(std::string_view in) {
  // Old-style mouse report: ESC [ M and three bytes offset by 32.
  if (in.size() >= 3 && in[2] == 'M') {
    if (in.size() < 6) return {Key{}, 0};
    // The cast to unsigned char comes first, so bytes from 0x80 up give large coordinates and not
    // negative ones. Releases arrive here as button 3, hence the false passed below.
    auto b = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(in[i])) - 32; };
    return {mouseKey(b(3), b(4), b(5), false), 6};
  }
  size_t i = 2;
  while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x20 && static_cast<unsigned char>(in[i]) <= 0x3F) ++i;
  // Only parameter bytes so far: the final byte is still to come.
  if (i >= in.size()) return {Key{}, 0};
  auto fin = static_cast<unsigned char>(in[i]);
  if (fin < 0x40 || fin > 0x7E) {
    // Not a well-formed sequence: the ESC stands alone.
    return {typed(KeyType::Escape), 1};
  }
  size_t size = i + 1;
  std::string_view p = in.substr(2, i - 2);
  // "\x1b[<0;10;5M" gives {0, 10, 5}, a left press at x 10, y 5; with a final "m" it is the
  // release, and the button is still known.
  if (!p.empty() && p[0] == '<' && (fin == 'M' || fin == 'm')) {
    auto v = params(p.substr(1));
    if (v.size() == 3) return {mouseKey(v[0], v[1], v[2], fin == 'm'), size};
    // The whole sequence is consumed, so its parameters do not turn up as typed characters.
    return {typed(KeyType::Unknown), size};
  }
  auto v = params(p);
  Key k;
  switch (fin) {
    case 'A': k = typed(KeyType::Up); break;
    case 'B': k = typed(KeyType::Down); break;
    case 'C': k = typed(KeyType::Right); break;
    case 'D': k = typed(KeyType::Left); break;
    case 'H': k = typed(KeyType::Home); break;
    case 'F': k = typed(KeyType::End); break;
    case 'Z': k = typed(KeyType::BackTab); break;
    case '~':
      switch (v[0]) {
        case 1: case 7: k = typed(KeyType::Home); break;
        case 2: k = typed(KeyType::Insert); break;
        case 3: k = typed(KeyType::Delete); break;
        case 4: case 8: k = typed(KeyType::End); break;
        case 5: k = typed(KeyType::PageUp); break;
        case 6: k = typed(KeyType::PageDown); break;
        default: k = typed(KeyType::Unknown); break;
      }
      break;
    default:
      k = typed(KeyType::Unknown);
  }
  // "\x1b[1;5C" has the parameters {1, 5}, so it is Right with ctrl.
  if (v.size() >= 2) applyModifiers(k, v[1]);
  return {k, size};
}

// ESC "O" X: the application-mode cursor keys.
DecodedKey decodeSS3(std::string_view in) {
  // The caller has made sure that a third byte is there.
  switch (in[2]) {
    case 'A': return {typed(KeyType::Up), 3};
    case 'B': return {typed(KeyType::Down), 3};
    case 'C': return {typed(KeyType::Right), 3};
    case 'D': return {typed(KeyType::Left), 3};
    case 'H': return {typed(KeyType::Home), 3};
    case 'F': return {typed(KeyType::End), 3};
    default: return {typed(KeyType::Unknown), 3};
  }
}

DecodedKey decodePlain(std::string_view in, bool final) {
  auto b = static_cast<unsigned char>(in[0]);
  if (b < 0x20 || b == 0x7F) return {controlByte(b), 1};
  // A character cut short waits for its other bytes, unless none will come; then it is decoded as
  // it stands.
  if (!final && !FullRune(in)) return {Key{}, 0};
  text::DecodedRune r = text::DecodeRune(in);
  Key k = typed(KeyType::Rune);
  k.rune = r.rune;
  // A real U+FFFD takes three bytes; one byte decoded so is no character.
  if (r.rune == text::kRuneError && r.size == 1) k.invalidByte = b;
  return {k, r.size};
}

}  // namespace

DecodedKey DecodeKey(std::string_view in, bool final) {
  if (in.empty()) return {Key{}, 0};
  if (in[0] != '\x1b') return decodePlain(in, final);
  // A lone ESC may be the Escape key or the start of a sequence, and only the caller's final can
  // settle it.
  if (in.size() == 1) return final ? DecodedKey{typed(KeyType::Escape), 1} : DecodedKey{Key{}, 0};
  if (in[1] == '[') {
    DecodedKey d = decodeCSI(in);
    // Only the ESC is taken, so the "[" and what follows are decoded as keys of their own by later
    // calls.
    if (d.size == 0 && final) return {typed(KeyType::Escape), 1};
    return d;
  }
  if (in[1] == 'O') {
    if (in.size() >= 3) return decodeSS3(in);
    if (!final) return {Key{}, 0};
    return {typed(KeyType::Escape), 1};
  }
  // ESC before another control byte is taken as two keys: Esc pressed
  // before Enter, Ctrl+C and the like matters more than Alt with them.
  if (static_cast<unsigned char>(in[1]) < 0x20) return {typed(KeyType::Escape), 1};
  // ESC before a key: that key with Alt.
  DecodedKey rest = decodePlain(in.substr(1), final);
  // The ESC stays unconsumed as well, so the next attempt sees it again and Alt is not lost.
  if (rest.size == 0) return rest;
  rest.key.alt = true;
  rest.size += 1;
  return rest;
}

}  // namespace tarvix::rawterm

#include "base/yaml/emit.h"

#include <yaml.h>

#include <algorithm>
#include <new>

#include "base/yaml/plain_scalar.h"
#include "base/yaml/quoted.h"

namespace tarvix::yamldoc {
namespace {

yaml_char_t* chars(std::string_view text) {
  return reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data()));
}

// libyaml takes its texts NUL-terminated.
struct CString {
  explicit CString(std::string_view text) : text(text) {}
  yaml_char_t* get() { return text.empty() ? nullptr : chars(text.c_str()); }
  std::string text;
};

yaml_scalar_style_t emittedStyle(ScalarStyle style) {
  switch (style) {
    case ScalarStyle::kPlain:
      return YAML_PLAIN_SCALAR_STYLE;
    case ScalarStyle::kSingleQuoted:
      return YAML_SINGLE_QUOTED_SCALAR_STYLE;
    case ScalarStyle::kDoubleQuoted:
      return YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    case ScalarStyle::kLiteral:
      return YAML_LITERAL_SCALAR_STYLE;
    case ScalarStyle::kFolded:
      return YAML_FOLDED_SCALAR_STYLE;
  }
  return YAML_ANY_SCALAR_STYLE;
}

// The prefixes the handles "!" and "!!" stand for in a document written
// with verbatim tags: no tag starts with them but one of this writer's
// own making, so the emitter writes each tag verbatim.
constexpr char kNoLocalPrefix[] = "tag:tarvix.invalid,2000:local:";
constexpr char kNoSchemaPrefix[] = "tag:tarvix.invalid,2000:schema:";

}  // namespace

struct Writer::Emitter {
  yaml_emitter_t emitter;
  Emitter() {
    if (!yaml_emitter_initialize(&emitter)) throw std::bad_alloc();
  }
  ~Emitter() { yaml_emitter_delete(&emitter); }
};

bool IsWritableAnchor(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
  });
}

bool NeedsVerbatimTag(std::string_view tag) {
  constexpr std::string_view kSchema = "tag:yaml.org,2002:";
  std::string_view suffix;
  if (tag.starts_with(kSchema)) {
    suffix = tag.substr(kSchema.size());
  } else if (tag.starts_with('!')) {
    suffix = tag.substr(1);
  } else {
    return false;
  }
  return suffix.find_first_of(",[]") != std::string_view::npos;
}

Writer::Writer(Options options) : emitter_(std::make_unique<Emitter>()) {
  yaml_emitter_t& e = emitter_->emitter;
  out_.limit = options.sizeLimit;
  // Room for the text up to a byte past the limit, taken at once: memory is
  // touched only as the text fills it, and the text is never copied to grow.
  if (out_.limit != 0) out_.text.reserve(out_.limit + 1);
  // The emitter hands its text over a buffer at a time; the output keeps a
  // byte past the limit at most and then refuses, which stops the emitter.
  const auto writeOut = [](void* data, unsigned char* buffer, size_t size) -> int {
    auto& out = *static_cast<Output*>(data);
    if (out.cut) return 0;
    if (out.limit != 0 && size > out.limit - out.text.size()) {
      size = out.limit + 1 - out.text.size();
      out.cut = true;
    }
    out.text.append(reinterpret_cast<const char*>(buffer), size);
    return out.cut ? 0 : 1;
  };
  yaml_emitter_set_output(&e, writeOut, &out_);
  yaml_emitter_set_unicode(&e, 1);
  // No line is folded: a long text stays on its line as it was.
  yaml_emitter_set_width(&e, -1);
  yaml_emitter_set_indent(&e, options.indent);
  yaml_emitter_set_break(&e, YAML_LN_BREAK);
  yaml_event_t event;
  Emit(yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING), &event);
  if (options.verbatimTags) {
    yaml_tag_directive_t directives[] = {{chars("!"), chars(kNoLocalPrefix)}, {chars("!!"), chars(kNoSchemaPrefix)}};
    Emit(yaml_document_start_event_initialize(&event, nullptr, directives, directives + 2, 0), &event);
  } else {
    Emit(yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1), &event);
  }
}

Writer::~Writer() = default;

void Writer::Emit(bool made, void* raw) {
  auto* event = static_cast<yaml_event_t*>(raw);
  // libyaml makes no event of a text that is no UTF-8.
  if (!made) {
    if (!fault_) fault_ = errors::New("write YAML: a text that is no UTF-8");
    return;
  }
  // Past the limit the events are still made, so that a text that is no
  // UTF-8 is refused wherever it stands, but none is written.
  if (fault_ || out_.cut) {
    yaml_event_delete(event);
    return;
  }
  // The emitter takes the event and frees it, whether it writes it or not.
  if (!yaml_emitter_emit(&emitter_->emitter, event) && !out_.cut) {
    const yaml_emitter_t& e = emitter_->emitter;
    fault_ = e.error == YAML_MEMORY_ERROR ? errors::OutOfMemory("the document")
                                          : errors::New(std::string("write YAML: ") +
                                                        (e.problem != nullptr ? e.problem : "the emitter failed"));
  }
}

void Writer::Advance() {
  if (!open_.empty() && open_.back().map) open_.back().key = !open_.back().key;
}

void Writer::Begin(bool map, bool flow, std::string_view tag, std::string_view anchor) {
  Advance();
  CString t(tag == "!" ? std::string_view() : tag), a(anchor);
  const int implicit = t.get() == nullptr;
  yaml_event_t event;
  const bool made =
      map ? yaml_mapping_start_event_initialize(&event, a.get(), t.get(), implicit,
                                                flow ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE)
          : yaml_sequence_start_event_initialize(&event, a.get(), t.get(), implicit,
                                                 flow ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE);
  Emit(made, &event);
  open_.push_back({flow || (!open_.empty() && open_.back().flow), map, false});
}

void Writer::End(bool map) {
  yaml_event_t event;
  Emit(map ? yaml_mapping_end_event_initialize(&event) : yaml_sequence_end_event_initialize(&event), &event);
  if (!open_.empty()) open_.pop_back();
}

void Writer::BeginMapping(bool flow, std::string_view tag, std::string_view anchor) {
  Begin(true, flow, tag, anchor);
}

void Writer::EndMapping() { End(true); }

void Writer::BeginSequence(bool flow, std::string_view tag, std::string_view anchor) {
  Begin(false, flow, tag, anchor);
}

void Writer::EndSequence() { End(false); }

void Writer::Scalar(std::string_view text, ScalarStyle style, std::string_view tag, std::string_view anchor) {
  Advance();
  yaml_scalar_style_t written = emittedStyle(style);
  // The characters YAML writes only escaped stand only in double quotes;
  // the non-specific tag is what quotes say, but for "<<": every reader
  // takes "! <<" (and "! '<<'") for the merge key a plain "<<" is, and a
  // quoted one for a key like any other.
  if (HasOnlyEscaped(text)) written = YAML_DOUBLE_QUOTED_SCALAR_STYLE;
  const bool nonSpecific = tag == "!";
  if (nonSpecific && text == "<<") {
    written = YAML_PLAIN_SCALAR_STYLE;
  } else if (nonSpecific && written == YAML_PLAIN_SCALAR_STYLE) {
    written = YAML_SINGLE_QUOTED_SCALAR_STYLE;
  }
  CString t(nonSpecific ? std::string_view() : tag), a(anchor);
  const bool untagged = t.get() == nullptr;
  yaml_event_t event;
  Emit(yaml_scalar_event_initialize(&event, a.get(), t.get(), chars(text), static_cast<int>(text.size()),
                                    untagged && written == YAML_PLAIN_SCALAR_STYLE, untagged, written),
       &event);
}

void Writer::Null(std::string_view text, std::string_view tag, std::string_view anchor) {
  if (!tag.empty()) return Scalar(text, ScalarStyle::kPlain, tag, anchor);
  // An empty text reads as null only where the emitter writes it bare: in
  // a block collection, and not as a key.
  const bool bare = open_.empty() || (!open_.back().flow && !(open_.back().map && !open_.back().key));
  Scalar(text.empty() && !bare ? "null" : text, ScalarStyle::kPlain, {}, anchor);
}

void Writer::String(std::string_view text, std::string_view anchor) {
  ScalarStyle style = ScalarStyle::kPlain;
  if (ReadsAsNonString(text)) {
    style = ScalarStyle::kDoubleQuoted;
  } else if (text.find('\n') != std::string_view::npos) {
    // Lines, such as a key's PEM, as the lines they are.
    style = ScalarStyle::kLiteral;
  }
  Scalar(text, style, {}, anchor);
}

void Writer::Plain(std::string_view text) { Scalar(text, ScalarStyle::kPlain); }

void Writer::Alias(std::string_view anchor) {
  Advance();
  CString a(anchor);
  yaml_event_t event;
  Emit(yaml_alias_event_initialize(&event, a.get()), &event);
}

Result<std::string> Writer::Finish() {
  yaml_event_t event;
  Emit(yaml_document_end_event_initialize(&event, 1), &event);
  Emit(yaml_stream_end_event_initialize(&event), &event);
  if (fault_) return fault_;
  return std::move(out_.text);
}

}  // namespace tarvix::yamldoc

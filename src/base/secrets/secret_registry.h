// Secrets this process holds (the tokens it sends and receives, the
// assertions it signs, its private keys, the values of fields the API marks
// secret in requests and replies), hidden by their value wherever a text
// echoes them: a server's message, a warning, an HTTP error body, gRPC's
// trace lines, a log record. A secret may stand there inside any word and
// in any form an echo writes it in. A text goes through the gate in four
// steps, each a folder of its own:
//   held/      what is held of a value: the table of forms an echo writes it
//              in (forms.h), what an escape beside it leaves of it, the
//              anchors that let many values be searched by a few bytes;
//   readings/  the readings of a text: the stream of the bytes its escapes
//              stand for, without the line breaks an echo wrapped it at
//              (escapes.h), read loosely for white space; the texts inside
//              it, three levels deep (inside.h), among them a shell's
//              quoting, quoted-printable and CSV (readings.h), what base64
//              and hex decode to (decoded.h), the text without the
//              characters a reader does not see (unseen.h);
//   search/    one pass over a text and its readings for the held forms;
//   rules/     the rules applied inside every reading (rules.cc): a value
//              cut short (ends.h), a short word the user sent (words.h), a
//              value over kMaxFormBytes.
// Where a held value is found the whole run is hidden. It may stand only
// inside the CLI's own fixed text: its fixed wording, and the type word of
// a resource ID it writes there ("operation" of "computeoperation-e00..."),
// as the SDK's FixedText (sdk/proto/tokensanitizer/text_sanitizer.h) keeps
// apart what the CLI wrote from what it quotes; never inside text from
// elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarvix::secrets {

namespace internal {
struct ReadOutOf;
}  // namespace internal

// What stands in a text where a held secret stood.
inline constexpr std::string_view kHiddenSecret = "**HIDDEN**";

// Where held secrets stand in a text: runs [begin, end), in order, that
// neither overlap nor touch.
using SecretRuns = std::vector<std::pair<size_t, size_t>>;

// Where a text the CLI composed quotes texts from elsewhere (a server's
// message, each violation and warning it sends): spans [begin, end), in
// order, that do not overlap. Each begins and ends a text as the whole
// text does, so that a value cut short at the end of a server's message is
// cut there whatever the CLI writes after it.
using QuotedSpans = std::span<const std::pair<size_t, size_t>>;

// The secrets held at one moment, in every form they are found in, to
// search any number of texts with, while the registry they came from lives.
class HeldForms {
 public:
  // Where the held secrets stand in text, found in one pass over it
  // whatever their number, in every form of the table (held/forms.h). The stream reads "%XX" of a URL or a form, the escapes of a JSON
  // text (\/ \" \\ \b \f \n \r \t, \uXXXX for any character, surrogate
  // pairs too) and of C or Go quoting (\xNN, three octal digits,
  // \UXXXXXXXX, \a \v \'), a code point in braces (\u{a0}, \x{e9}),
  // YAML's names of the characters JSON has no
  // letter for (\_ \N \L \P), the character references of HTML and XML
  // ("&quot;", "&ouml;" and HTML 4's other names, "&AMP;" and the few in
  // capitals, Latin-1's and those without their semicolon too, "&#39;",
  // "&#x27;", also without it) and a quote doubled inside a quoted text
  // ("''"). Line breaks (CR, LF, also
  // escaped), with the blanks and tabs that indent the next line, are left
  // out of it, inside an escape too:
  // where an echo wraps a long token, and the error report indents the lines
  // of a server's message. Base64 is found alone or inside a longer encoded
  // text (the characters that depend on the secret's bytes alone), hex with
  // or without blanks between its bytes.
  // quoted are the places of the texts text quotes (see QuotedSpans).
  SecretRuns Find(std::string_view text, QuotedSpans quoted = {}) const;
  // text with each run that Find finds replaced by "**HIDDEN**".
  std::string Hide(std::string_view text, QuotedSpans quoted = {}) const;
  // Appends Hide(text, quoted) to out.
  void AppendHidden(std::string& out, std::string_view text, QuotedSpans quoted = {}) const;

  // The automaton of a set of held values; only the registry makes one.
  struct Matchers;
  using Levels = std::vector<std::shared_ptr<const Matchers>>;
  // The automaton of the values held by their anchors.
  struct Anchors;
  // The values held by their first and last bytes, to find one cut short
  // (ends.h), and the short values held as whole words (words.h).
  struct Ends;
  struct Words;

 private:
  friend class SecretRegistry;
  HeldForms(std::shared_ptr<const Levels> levels, std::shared_ptr<const Anchors> anchors,
            std::shared_ptr<const Ends> ends, std::shared_ptr<const Words> words, uint64_t stamp)
      : levels_(std::move(levels)),
        anchors_(std::move(anchors)),
        ends_(std::move(ends)),
        words_(std::move(words)),
        stamp_(stamp) {}

  // Adds to runs the forms text holds as the stream reads it; with inside,
  // where the texts inside it may begin (the least of what each automaton's
  // first scan tells, npos where none may). Whether an automaton of forms
  // read it.
  bool findForms(std::string_view text, SecretRuns& runs, size_t* inside = nullptr) const;
  // The same in the texts inside text from `from` on (inside.h), text
  // itself read at level.
  void findInside(std::string_view text, size_t from, size_t level, SecretRuns& runs) const;
  // The same in the readings the stream has no escape for (readings.h).
  // With outOf, text was read out of another (readings.h).
  void findOtherReadings(std::string_view text, size_t from, size_t level, SecretRuns& runs,
                         const internal::ReadOutOf* outOf = nullptr) const;
  // How many bytes of a text around an escape that begins another may hold
  // a form with it.
  size_t reachInside() const;
  // Every rule in text read at level (1 for the text itself): its forms and
  // the texts inside it (findForms, findInside), then applyRules.
  void searchText(std::string_view text, QuotedSpans quoted, size_t level, SecretRuns& runs) const;
  // Its body, inline in Find, which most texts' search is.
  void searchTextInline(std::string_view text, QuotedSpans quoted, size_t level, SecretRuns& runs) const;
  // The rules that read text as it stands (a value cut short, a short word,
  // a long value where asLong), in text and in each reading of it: its
  // escapes read one level (escapes from `escapes` on, npos where none
  // stand) and the base64 and hex it holds. A piece cut short where one of
  // forms stands is none.
  void applyRules(std::string_view text, QuotedSpans quoted, size_t level, size_t escapes, bool asLong,
                  const SecretRuns& forms, SecretRuns& runs) const;
  // The same in its readings alone, apart from what most texts need.
  void applyRulesInReadings(std::string_view text, QuotedSpans quoted, size_t level, size_t escapes,
                            const SecretRuns& forms, SecretRuns& runs) const;

  // The automata of the values held, each of a run of them in the order
  // they came (null when none are held), and that of the values held by
  // their anchors, which grows as more come (null when none are); the
  // same for the values held by their ends and the words, which grow too.
  std::shared_ptr<const Levels> levels_;
  std::shared_ptr<const Anchors> anchors_;
  std::shared_ptr<const Ends> ends_;
  std::shared_ptr<const Words> words_;
  // What the values held are at this moment, of every registry: another
  // stamp, other values (search/clean_texts.h).
  uint64_t stamp_;
};

class SecretRegistry {
 public:
  // Values with fewer bytes than this, blanks and line breaks not counted,
  // are no credential the platform issues, and hiding them would blank
  // ordinary words.
  static constexpr size_t kMinBytes = 8;
  // A value takes room in the automaton some thirty times its size, and
  // one of words some seventy (its forms, each a path of the automaton, and
  // those of the loose reading). A longer value (a document: a cloud-init
  // text, a file's payload) is found by a search of its own, as it stands
  // byte for byte and as its base64 (standard or URL-safe, alone, on one
  // line or wrapped), so that what the process holds stays in proportion to
  // what it was given.
  static constexpr size_t kMaxFormBytes = 4096;
  // A short value the user sent is held as a word from this many bytes
  // (blanks and line breaks not counted): a PIN of four digits is the
  // shortest secret a user picks.
  static constexpr size_t kMinWordBytes = 4;
  // A value's beginning or end where a text cuts it is hidden from this
  // many bytes, and half the value: shorter, ordinary text meets a piece of
  // a value of words by chance. Each piece of a beginning and an end around
  // an ellipsis has at least kCutPieceBytes.
  static constexpr size_t kCutBytes = 12;
  static constexpr size_t kCutPieceBytes = 4;

  // From now on the held forms hide secret.
  void Add(std::string_view secret);
  // The same for every one of secrets. A value is only kept here: the
  // automata that search the forms of the held values are built when a
  // text is first searched after values came. The values that came since
  // the last search get an automaton of their own, and automata of about
  // the same number of values are merged into one, so that the values that
  // came first are built again only a few times however many come after
  // them, and a text is searched by a few automata only. Every value stays
  // held for the rest of the process, however many there are: one let go
  // would be shown.
  void AddAll(std::span<const std::string_view> secrets);
  void AddAll(std::span<const std::string> secrets);
  // The same, each value found in the same forms, for a batch of many
  // values at once (the marked values of a page of a listing), whose forms
  // would take the automaton many times their size: of a value that has an
  // anchor (a run of letters and digits that no escape of it reaches, away
  // from its ends; or, of a value of short words, a window of them, kept as
  // it stands, form-encoded and read loosely) only the anchor is kept, in
  // one automaton that takes the anchors of each batch as they come, so
  // that a batch costs the same however many came before it; a text where
  // an anchor stands is searched again for the forms of its values, made
  // then. The others are held as AddAll holds them.
  void AddMany(std::span<const std::string> secrets);
  // The same for values the user sent in a field marked secret (a flag, an
  // argument, a request's document, a masked answer): a short one, of
  // kMinWordBytes to kMinBytes, is held too, as a whole word
  // (rules/words.h). A value only a reply or a token brought is never held
  // so: the service's short values (a state, a count) are no secret.
  void AddSent(std::string_view secret) { AddSent(std::span<const std::string_view>(&secret, 1)); }
  void AddSent(std::span<const std::string_view> secrets);
  void AddSent(std::span<const std::string> secrets);
  void AddManySent(std::span<const std::string> secrets);
  // value is one of the CLI's own words that it writes into a field marked
  // secret itself (the folder a job's artifacts are mounted at): no secret,
  // and named by the CLI's own messages, so it is never held.
  void Exempt(std::string_view value);
  // The secrets held now (the automaton is built here when values came).
  HeldForms Held() const;
  // Held().Find(text, quoted) and Held().Hide(text, quoted).
  SecretRuns Find(std::string_view text, QuotedSpans quoted = {}) const { return Held().Find(text, quoted); }
  std::string Hide(std::string_view text, QuotedSpans quoted = {}) const { return Held().Hide(text, quoted); }

  // How a value is held: by its forms, by its anchor (AddMany), as a whole
  // word (a short one the user sent), or no more (Exempt).
  enum class Kind : uint8_t { kForms, kAnchored, kWord, kExempt };

 private:
  // Builds the automaton for the values that came since the last search,
  // and merges it with those before it while they are few; mu_ is held.
  void refresh() const;
  // sent: the user sent them, so that a short one is held as a word.
  void add(std::span<const std::string_view> secrets, Kind kind, bool sent = false);

  mutable std::mutex mu_;
  // In the order they came, never erased: the views of known_ and of the
  // automata point here.
  std::deque<std::string> held_;
  std::unordered_set<std::string_view> known_;
  std::unordered_set<std::string> exempt_;
  std::vector<Kind> kinds_;  // of held_[i]
  // The values of held_ before taken_ are held by an automaton: by their
  // anchors in anchors_, or in levels_, where counts_ has the number each
  // automaton holds, in the same order; the values after came since.
  mutable size_t taken_ = 0;
  mutable std::vector<size_t> counts_;
  mutable std::shared_ptr<const HeldForms::Levels> levels_;
  mutable std::shared_ptr<HeldForms::Anchors> anchors_;
  mutable std::shared_ptr<HeldForms::Ends> ends_;
  mutable std::shared_ptr<HeldForms::Words> words_;
  // Changed whenever the values held by the automata change; no two
  // registries have one alike. 0 while none were ever held, where a search
  // is cheaper than asking whether the text was searched before.
  static uint64_t nextStamp();
  mutable uint64_t stamp_ = 0;
};

// The one registry of the process: every token, assertion and key the SDK
// holds is added to it.
SecretRegistry& HeldSecrets();

}  // namespace tarvix::secrets

// The YAML reader's events as YAML reads a text. Where the library reads a
// text otherwise than YAML does, every reader of our own gets YAML's
// reading through here: a reader hands its handler to ReaderEvents, which
// passes each event on, mended, and refuses what YAML refuses but the
// library takes or places elsewhere.
#pragma once

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::yamldoc {

// A refusal of ReaderEvents, at its place.
class ReaderFault : public YAML::ParserException {
 public:
  ReaderFault(const YAML::Mark& mark, const std::string& what) : YAML::ParserException(mark, what) {}
};

// Passes the events of a text (read as ReaderText gives it) on to reader,
// as YAML reads them:
// - a folded scalar that keeps its final line breaks (">+") keeps all of
//   them (MendedBlockScalar);
// - a scalar tagged with a tag of YAML's schemas is read by the tag:
//   "!!null yes" is null, "!!bool yes" true, "!!int 0o17" 15, "!!float 1"
//   a number, each passed on as the plain scalar of its meaning ("true",
//   "15", "1"), "!!str" a string, "!!binary" its base64 without the line
//   breaks and blanks it may be written with (tag kept); a value that is
//   none of what its tag says ("line 2, column 7: the value tagged !!int
//   is no integer"), a scalar's tag on a collection and a collection's on
//   what it does not tag ("...: the tag !!map stands on a sequence") are
//   refused at the node. A tag of the document's own on a value is passed
//   on as it is; on no value at all (a quote glued to a tag, as in
//   "!t'x'", is part of the tag) it is refused at the tag: "...: a tag
//   without a value (a tag ends at a blank: write one between it and its
//   value)"; and so is a tag of a handle that no %TAG directive declares
//   ("!a!b"), which the library keeps as it is written, and one that holds
//   a character no tag may (through a directive's prefix);
// - a key of a block mapping without its colon, which the library reads as
//   a key of no value where it ends the document, is refused at the key:
//   "line 3, column 3: a key without its colon";
// - a tab where YAML wants indentation is refused at the tab: "line 2,
//   column 1: a tab where YAML wants indentation (indent with spaces)":
//   before a node that begins its line in a block collection where the
//   spaces before the tab do not indent the node deeper than its
//   collection, or before a key or a block collection that begins its line
//   at all; where the library itself fails on a line that begins with
//   such a tab, the tab is named instead of what the library names;
// - where the library fails after a quoted scalar that the text does not
//   close (in a flow, which it reads to the end of the input), the quote
//   is named: "line 1, column 17: the quoted scalar that starts here has no
//   closing quote".
// Refusals are thrown as ReaderFault from HandleNextDocument.
class ReaderEvents : public YAML::EventHandler {
 public:
  ReaderEvents(std::string_view text, YAML::EventHandler& reader);

  // parser.HandleNextDocument with these events; the parser reads text.
  bool HandleNextDocument(YAML::Parser& parser);

  // A value mended for a node the library builds itself (YAML::Load),
  // at the position of its node: its scalar, or null, with the tag it
  // had.
  struct Mend {
    int pos = 0;
    bool null = false;
    std::string value;
    std::string tag;
  };
  // Keeps the mends of the first document, for Mends.
  void KeepMends() { keepMends_ = true; }
  const std::vector<Mend>& Mends() const { return mends_; }

  void OnDocumentStart(const YAML::Mark& mark) override;
  void OnDocumentEnd() override;
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override;
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override;
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override;
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value style) override;
  void OnSequenceEnd() override;
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value style) override;
  void OnMapEnd() override;

 private:
  struct Open {
    bool map;
    bool flow;
    int column;
    size_t children = 0;
    int lastKey = -1;  // the position of the key last read, in a mapping
  };
  // What the node at mark is to the collection around it.
  struct Place {
    bool key = false;
    bool inFlow = false;
    bool inBlockMap = false;
    int owner = -1;  // the column of the block collection around it; -1 for none
    int keyAt = -1;  // in a mapping, for a value: the position of its key
  };

  // Counts the node at mark in its collection and tells its place.
  Place Count(const YAML::Mark& mark);
  // Count, and checks the tabs before the node (and before its content at
  // content, when that begins elsewhere).
  Place Enter(const YAML::Mark& mark, size_t content, bool blockCollection);
  void CheckTab(size_t at, const Place& place, bool alwaysRefused) const;
  [[noreturn]] void Fail(size_t offset, const std::string& what) const;
  [[noreturn]] void Fail(const YAML::Mark& mark, const std::string& what) const { throw ReaderFault(mark, what); }
  size_t OffsetOf(const YAML::Mark& mark) const;
  void Collection(const YAML::Mark& mark, const std::string& tag, bool map);
  // Refuses the tag of the node whose properties begin at at where YAML
  // refuses it: of a handle no %TAG directive declares, or holding what no
  // tag may (a directive's prefix brings any character to the library).
  void CheckTag(size_t at, const std::string& tag) const;
  // Where the library fails, the fault YAML names; none when it names the
  // library's own.
  void Rethrow(const YAML::Exception& e) const;

  std::string_view text_;
  YAML::EventHandler& reader_;
  // The reader counts positions after a byte order mark.
  size_t origin_;
  std::vector<Open> open_;
  size_t document_ = 0;
  bool keepMends_ = false;
  std::vector<Mend> mends_;
  // Where the scalar read last in the text starts.
  YAML::Mark lastScalar_ = YAML::Mark::null_mark();
};

}  // namespace tarvix::yamldoc

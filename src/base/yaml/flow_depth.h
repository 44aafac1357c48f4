// How deep the flow collections of a YAML text nest, measured before the
// YAML reader sees the text. The reader reads a flow collection ahead to its
// end before it hands out the collection's first node, keeping every token it
// has read, so a text of a few megabytes of "[" takes gigabytes before the
// reader's own depth guard speaks.
#pragma once

#include <yaml-cpp/eventhandler.h>

#include <istream>
#include <memory>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::yamldoc {

// Refuses flow collections nested deeper than limit, before the reader
// reads them:
// - A flow one too deep is refused at its opening bracket: "line 1, column
//   1011: the document nests too deeply".
// - Brackets are flows where the reader finds flows: outside comments and
//   scalars, and in block context only where a node begins (right after a
//   tag too, as in "!t[[", and right after a quoted scalar or a flow, as in
//   "''[[").
// - Where the scan cannot tell where a scalar ends it ends it early, so that
//   every bracket the reader may read as a flow is counted: a block scalar
//   ends at its first line less indented than its text.
// - The brackets of text (a scalar's, a plain scalar's further lines too, a
//   comment's, a tag's) are text, however many.
// - Where more of them open than the limit (with the flows after them), the
//   reader reads the text once, and what it nests too deeply is refused at
//   its bracket.
// - While it reads, the reader holds at most 250,000 brackets of text it
//   may read as flows that it keeps (those the scan cannot show it reads as
//   text) after the last node it handed out; past them the text is refused
//   where its brackets of text first came to more than the limit.
// - A quote the text does not close is passed alone, and what follows it
//   scanned.
// - A flow that may be a key, which the reader reads ahead to its end
//   keeping every token, is refused at its bracket past a million tokens.
//   One that begins a line (or follows "-" or "?"): "line 2, column 3: the
//   flow collection that starts here is too long to begin a line; ...".
//   Inside a flow, one that begins an entry: "...: the flow collection that
//   starts here is too long to stand where a key may; ...".
Error CheckFlowDepth(std::string_view text, int limit);

// The one reading of a text whose brackets of text the reader must read
// behind the gate, left to a reader of its own: it reads the text from
// Stream(), hands its events to Events(handler), which passes them on to
// handler, and once it has read what it reads, Verdict() refuses what
// CheckFlowDepth refuses (before any fault of the reader's own: the gate
// may have ended its text early). The text must outlive the watch.
class FlowWatch {
 public:
  virtual ~FlowWatch() = default;
  virtual std::istream& Stream() = 0;
  virtual YAML::EventHandler& Events(YAML::EventHandler& handler) = 0;
  virtual Error Verdict() const = 0;
};

// CheckFlowDepth but for the reading: the scan's own refusal, or none, with
// watch set where the reader must read the text behind the gate.
Error ScanFlowDepth(std::string_view text, int limit, std::unique_ptr<FlowWatch>& watch);

// How deep the reader itself nests the flow collections of a text, read
// whole from its events, by which the scan is held to the reader. A mapping
// of one pair inside a flow sequence ("[a: b]", or one the reader supposes
// at a "[" it has not seen closed) has no bracket of its own and does not
// count.
struct ReaderFlowDepth {
  // The deepest nesting the reader reached, however far it got.
  int deepest = 0;
  // Where the first collection deeper than the limit asked for opens (its
  // bracket), or npos.
  size_t tooDeep = std::string_view::npos;
  // The collections open where the reader stopped.
  int open = 0;
  // Whether the reader read the text to its end without a fault.
  bool whole = true;
};
ReaderFlowDepth ReadFlowDepth(std::string_view text, int limit);

}  // namespace tarvix::yamldoc

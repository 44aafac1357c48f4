/*
 * Turns the warnings in a container's trailers into text on the command's error stream.
 * ProcessWarnings goes through collectWarnings, which copies, filters, cleans and splits them, and
 * then hands both lists to processWarnings. That renders summaries and details as liquid
 * templates, with one engine and one set of bindings for the whole run. Filtering comes before
 * cleaning, so warnings for other clients take no part in the search for repeats.
 */
#include "cli/warnings/warnings.h"

#include <set>
#include <tuple>

#include "cli/command/command.h"
#include "cli/core/deps.h"
#include "cli/globalflags/globalflags.h"
#include "cli/headers/container.h"
#include "cli/logs/logfile.h"
#include "cli/output/print/print.h"
#include "cli/warnings/bindings.h"
#include "cli/warnings/filters.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::warnings {
namespace {

using common::v1::Warning;

// The update check's own notice of a new release shares the deprecation
// code but is only a warning.
constexpr const char* kNewVersionAvailablePath = "tarvix.cli.new_version_available";

// A fallback equal to its text is noise; an empty text takes the fallback.
void moveFallback(std::string& text, std::string& fallback) {
  if (!text.empty()) {
    if (fallback == text) fallback.clear();
  } else {
    // clear() follows the move because a moved-from string has an unspecified value. With both
    // empty the text stays empty, which makes cleanWarnings drop a warning without a summary.
    text = std::move(fallback);
    fallback.clear();
  }
}

// Takes the default logger when the context holds no deps or the deps hold no logger, so template
// failures can still be logged.
log::Logger loggerFor(command::Command& cmd) {
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  if (deps.ok() && (*deps)->Logger) return *(*deps)->Logger;
  return cli::CreateDefaultLogger();
}

}  // namespace

WarningList filterWarnings(const WarningList& list) {
  WarningList out;
  for (const WarningPtr& w : list) {
    if (!w || w->target() != Warning::TARGET_CLI) continue;
    // Details alone pass here; cleanWarnings drops them later for want of a summary.
    if (w->summary().empty() && w->summary_fallback().empty() && w->details().empty() &&
        w->details_fallback().empty()) {
      continue;
    }
    out.push_back(w);
  }
  return out;
}

WarningList cleanWarnings(const WarningList& list) {
  WarningList out;
  std::set<std::tuple<std::string, std::string, std::string, int>> seen;
  for (const WarningPtr& w : list) {
    if (!w) continue;
    // The fallbacks move before the checks below: a summary that exists just as a fallback must
    // not be dropped, and details must give the same key whichever field they came in.
    moveFallback(*w->mutable_summary(), *w->mutable_summary_fallback());
    moveFallback(*w->mutable_details(), *w->mutable_details_fallback());
    if (w->summary().empty()) continue;
    // Summary and code are not in the key: of two warnings with equal path, target and details the
    // first wins, even if their summaries differ.
    if (!seen.emplace(w->path(), w->details(), w->details_fallback(), static_cast<int>(w->target())).second) {
      continue;
    }
    out.push_back(w);
  }
  return out;
}

std::pair<WarningList, WarningList> collectWarnings(const headers::Container& container) {
  WarningList all;
  for (const headers::Trailers& t : container.GetTrailers()) {
    if (!t.Warnings) continue;
    for (const Warning& w : t.Warnings->warnings()) all.push_back(std::make_shared<Warning>(w));
  }
  std::pair<WarningList, WarningList> out;
  // The loop keeps the returned list alive, so its pointers can be moved out.
  for (WarningPtr& w : cleanWarnings(filterWarnings(all))) {
    if (w->code() == Warning::CODE_DEPRECATED_TOOL_VERSION && w->path() != kNewVersionAvailablePath) {
      out.first.push_back(std::move(w));
    } else {
      out.second.push_back(std::move(w));
    }
  }
  return out;
}

std::string textWithIdent(std::string_view text, size_t width) {
  if (text.empty()) return "";
  const std::string indent(width, ' ');
  std::string out = indent;
  // The indentation goes in right after each line break, so a text that ends in one gets a last
  // line of blanks: "one\n" with width 3 gives "   one\n   ".
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

std::string applyTemplate(const log::Logger& logger, const std::string& tmpl, const std::string& fallback,
                          const liquid::Engine& engine, const liquid::Value& bindings) {
  if (tmpl.empty()) return fallback;
  auto parsed = engine.Parse(tmpl);
  if (!parsed.ok()) {
    logger.Error("Failed to parse warning template", log::String("template", tmpl), log::Err(parsed.error()));
    return fallback;
  }
  auto rendered = parsed->Render(bindings);
  if (!rendered.ok()) {
    logger.Error("Failed to render warning template", log::String("template", tmpl), log::Err(rendered.error()));
    return fallback;
  }
  return std::move(*rendered);
}

errors::QuotedText warningStringCommon(const log::Logger& logger, const Warning* warning, const liquid::Engine& engine,
                                       const liquid::Value& bindings, std::string_view prefix) {
  if (warning == nullptr || warning->target() != Warning::TARGET_CLI) return {};
  errors::QuotedText out;
  out.Add(prefix).Quote(applyTemplate(logger, warning->summary(), warning->summary_fallback(), engine, bindings));
  // Added even without details. It also stops the cutting of blanks below, so an empty summary
  // still gives the prefix with its own blank.
  out.Add("\n");
  out.Quote(textWithIdent(applyTemplate(logger, warning->details(), warning->details_fallback(), engine, bindings), 2));
  while (!out.text.empty() && out.text.back() == ' ') out.text.pop_back();
  // The blanks cut were the details' indentation.
  while (!out.quotes.empty() && out.quotes.back().second > out.text.size()) {
    // With prefix "Warning: " and summary "one" the details start at offset 13. Details "x\n"
    // indented make a quote of 13 to 19, cut to 17 with the last two blanks. Details of blanks
    // alone shrink to an empty quote, which is removed.
    out.quotes.back().second = out.text.size();
    if (out.quotes.back().first < out.quotes.back().second) break;
    out.quotes.pop_back();
  }
  return out;
}

errors::QuotedText warningString(const log::Logger& logger, const Warning* warning, const liquid::Engine& engine,
                                 const liquid::Value& bindings) {
  return warningStringCommon(logger, warning, engine, bindings, "Warning: ");
}

errors::QuotedText errorString(const log::Logger& logger, const Warning* warning, const liquid::Engine& engine,
                               const liquid::Value& bindings) {
  return warningStringCommon(logger, warning, engine, bindings, "Error: ");
}

bool processWarnings(command::Command& cmd, const WarningList& deprecations, const WarningList& others) {
  const log::Logger logger = loggerFor(cmd);
  liquid::Engine engine;
  registerFilters(engine, cmd);
  const liquid::Value bindings = buildBindings(cmd);

  tokensanitizer::FixedText warningsText;
  for (size_t i = 0; i < others.size(); ++i) {
    warningsText.Add(warningString(logger, others[i].get(), engine, bindings));
    // Also follows the last warning when deprecations come next, since those are printed by a
    // separate call. A warning without details already ends in a line break, so two blank lines
    // result instead of one.
    if (i + 1 < others.size() || !deprecations.empty()) warningsText.Fixed("\n\n");
  }
  tokensanitizer::FixedText errorsText;
  for (size_t i = 0; i < deprecations.size(); ++i) {
    if (i > 0) errorsText.Fixed("\n\n");
    errorsText.Add(errorString(logger, deprecations[i].get(), engine, bindings));
  }

  const bool color = cli::ColorEnabled();
  if (!warningsText.Text().empty()) output::PrintColoredLine(cmd, color, term::Color::kYellow, warningsText);
  if (!errorsText.Text().empty()) output::PrintColoredLine(cmd, color, term::Color::kRed, errorsText);
  return !errorsText.Text().empty();
}

bool ProcessWarnings(command::Command& cmd, const headers::Container* container) {
  if (container == nullptr) return false;
  auto [deprecations, others] = collectWarnings(*container);
  // Most runs get no warnings: no logger, engine or bindings for them.
  if (deprecations.empty() && others.empty()) return false;
  return processWarnings(cmd, deprecations, others);
}

}  // namespace tarvix::warnings

#include "base/log/handler.h"

namespace tarvix::log {
namespace {

Attr filtered(const Attr& attr, TextFilter filter, FilterScope scope, QuotedTextFilter quotedFilter) {
  Value v = attr.value.Resolve();
  switch (v.kind()) {
    case Value::Kind::kString:
      v = StringValue(filter(v.str()));
      break;
    case Value::Kind::kError:
      if (v.error()) {
        v = StringValue(quotedFilter != nullptr ? quotedFilter(v.error().QuotedMessage()) : filter(v.error().Message()));
      }
      break;
    case Value::Kind::kGroup: {
      std::vector<Attr> members;
      members.reserve(v.group().size());
      for (const Attr& a : v.group()) members.push_back(filtered(a, filter, scope, quotedFilter));
      v = GroupValue(std::move(members));
      break;
    }
    default:
      break;
  }
  return {scope == FilterScope::kEveryText ? filter(attr.key) : attr.key, std::move(v)};
}

}  // namespace

std::shared_ptr<Handler> DiscardHandler::WithAttrs(std::vector<Attr>) const {
  return std::make_shared<DiscardHandler>();
}

FanoutHandler::FanoutHandler(std::vector<std::shared_ptr<Handler>> handlers) {
  for (auto& h : handlers) {
    if (h) handlers_.push_back(std::move(h));
  }
}

bool FanoutHandler::Enabled(Level level) const {
  for (const auto& h : handlers_) {
    if (h->Enabled(level)) return true;
  }
  return false;
}

Error FanoutHandler::Handle(const Record& record) {
  std::vector<Error> errs;
  for (const auto& h : handlers_) {
    if (h->Enabled(record.level)) errs.push_back(h->Handle(record));
  }
  return errors::Join(std::move(errs));
}

std::shared_ptr<Handler> FanoutHandler::WithAttrs(std::vector<Attr> attrs) const {
  std::vector<std::shared_ptr<Handler>> derived;
  derived.reserve(handlers_.size());
  for (const auto& h : handlers_) derived.push_back(h->WithAttrs(attrs));
  return std::make_shared<FanoutHandler>(std::move(derived));
}

FilterHandler::FilterHandler(std::shared_ptr<Handler> next, TextFilter filter, FilterScope scope,
                             QuotedTextFilter quotedFilter)
    : next_(next ? std::move(next) : std::make_shared<DiscardHandler>()),
      filter_(filter),
      scope_(scope),
      quotedFilter_(quotedFilter) {}

bool FilterHandler::Enabled(Level level) const { return next_->Enabled(level); }

Error FilterHandler::Handle(const Record& record) {
  if (record.filtered || filter_ == nullptr) return next_->Handle(record);
  Record out;
  out.time = record.time;
  out.level = record.level;
  const bool ownWords = record.fixedMessage && scope_ == FilterScope::kQuotedText;
  out.message = ownWords ? record.message : filter_(record.message);
  out.fixedMessage = record.fixedMessage;
  out.attrs.reserve(record.attrs.size());
  for (const Attr& a : record.attrs) out.attrs.push_back(filtered(a, filter_, scope_, quotedFilter_));
  out.filtered = true;
  return next_->Handle(out);
}

std::shared_ptr<Handler> FilterHandler::WithAttrs(std::vector<Attr> attrs) const {
  if (filter_ == nullptr) {
    return std::make_shared<FilterHandler>(next_->WithAttrs(std::move(attrs)), filter_, scope_, quotedFilter_);
  }
  std::vector<Attr> out;
  out.reserve(attrs.size());
  for (const Attr& a : attrs) out.push_back(filtered(a, filter_, scope_, quotedFilter_));
  return std::make_shared<FilterHandler>(next_->WithAttrs(std::move(out)), filter_, scope_, quotedFilter_);
}

}  // namespace tarvix::log

#include "base/log/handler.h"

namespace tarvix::log {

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

}  // namespace tarvix::log

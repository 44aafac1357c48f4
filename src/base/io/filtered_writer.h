// A writer whose every write passes a filter first: standard error passes
// the secrets gate this way, whoever writes on it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/io/io.h"

namespace tarvix::io {

class FilteredWriter : public Writer {
 public:
  // What a write becomes before it reaches the writer below.
  using Filter = std::string (*)(std::string_view);

  FilteredWriter(std::shared_ptr<Writer> under, Filter filter) : under_(std::move(under)), filter_(filter) {}
  // Each write is filtered whole: a caller writes a line, a prompt or a
  // redrawn frame in one write, so that nothing the filter looks for is
  // split between two.
  Error Write(std::string_view data) override { return under_->Write(filter_(data)); }
  Error WriteGated(std::string_view data) override { return under_->WriteGated(data); }
  int Fd() const override { return under_->Fd(); }

 private:
  std::shared_ptr<Writer> under_;
  Filter filter_;
};

}  // namespace tarvix::io

// The managed Kubernetes area of the SDK: the accessors of its API versions,
// plain values over the same SDK.
#pragma once

#include <memory>

#include "sdk/iface/iface.h"
#include "sdk/services/tarvix/mk8s/v1/services.h"
#include "sdk/services/tarvix/mk8s/v1alpha1/services.h"

namespace tarvix::services::mk8s {

class Services {
 public:
  explicit Services(std::shared_ptr<iface::SDK> sdk) : sdk_(std::move(sdk)) {}

  v1::Services V1() const { return v1::Services(sdk_); }
  v1alpha1::Services V1Alpha1() const { return v1alpha1::Services(sdk_); }

 private:
  std::shared_ptr<iface::SDK> sdk_;
};

}  // namespace tarvix::services::mk8s

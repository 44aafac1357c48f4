// The DNS area: the record and zone groups of dns v1.
#pragma once

namespace tarvix::generated::dns {

void Register();

}  // namespace tarvix::generated::dns

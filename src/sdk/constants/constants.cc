/*
 * Keeps the endpoint macro behind a function call.
 */
#include "sdk/constants/constants.h"

namespace tarvix::constants {

// The view owns nothing, so the macro's text must outlive it.
std::string_view DefaultAPIEndpoint() { return TARVIX_DEFAULT_API_ENDPOINT; }

}  // namespace tarvix::constants

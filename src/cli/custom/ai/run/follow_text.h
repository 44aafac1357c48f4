// Texts of a followed job: the suffix that explains a terminal state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvix::airun {

// " (CODE: MESSAGE; QUOTA...)" from a job's state details and the texts of
// their quota violations; empty when there is nothing to say.
std::string stateDetailsSuffix(std::string_view code, std::string_view message,
                               const std::vector<std::string>& quotaDetails);

}  // namespace tarvix::airun

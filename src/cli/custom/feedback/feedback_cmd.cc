#include "cli/custom/feedback/feedback_cmd.h"

#include "cli/feedback/suggestion.h"
#include "cli/globalflags/globalflags.h"
#include "cli/logs/logfile.h"
#include "cli/output/printer/printer.h"
#include "sdk/browser/browser.h"

namespace tarvix::cli {

Error RunFeedbackCommand(const Context& ctx, const log::Logger* logger, std::shared_ptr<io::Writer> out,
                         bool noBrowser) {
  TARVIX_RETURN_IF_ERROR(feedback::MarkPrinted());
  if (!out) out = io::Stdout();
  const std::string url = feedback::FeedbackFormURL();
  TARVIX_RETURN_IF_ERROR(out->Write("Feedback form:\n" + url + "\n"));
  if (noBrowser) return Error();
  auto opener = browser::NewCommand(ctx, url);
  if (!opener.ok()) {
    if (logger != nullptr) logger->Debug("feedback browser command unavailable", log::Err(opener.error()));
    return Error();
  }
  if (Error err = browser::Run(ctx, nullptr, *opener)) {
    if (logger != nullptr) logger->Debug("open feedback form in browser failed", log::Err(err));
  }
  return Error();
}

command::CommandPtr NewFeedbackCommand() {
  auto cmd = command::Command::New();
  cmd->use = "feedback";
  cmd->shortDesc = "Send feedback about the Tarvix CLI, or disable feedback suggestions.";
  cmd->args = command::NoArgs();
  cmd->runE = [](command::Command& self, const command::Args&) -> Error {
    auto logger = CreateDefaultLogger();
    return RunFeedbackCommand(self.GetContext(), &logger, self.OutOrStdout(), GlobalFlags().NoBrowser);
  };

  auto disable = command::Command::New();
  disable->use = "disable";
  disable->shortDesc = "Disable Tarvix CLI feedback suggestions";
  disable->args = command::NoArgs();
  disable->runE = [](command::Command& self, const command::Args&) -> Error {
    TARVIX_RETURN_IF_ERROR(feedback::WriteState(true, {}, {}));
    return output::Println(self, "Feedback suggestions disabled.");
  };
  cmd->AddCommand(disable);
  return cmd;
}

}  // namespace tarvix::cli

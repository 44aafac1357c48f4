#include "cli/api/edit/edit.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/env/env.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/log/logger.h"
#include "base/text/quote.h"
#include "cli/core/deps.h"
#include "cli/editor/editor.h"
#include "cli/errors/kinds.h"
#include "cli/api/edit/field_flags.h"
#include "cli/api/opending/finish.h"
#include "cli/api/opending/service_calls.h"
#include "cli/api/preflightstep/preflight_step.h"
#include "cli/api/runhooks/request_log.h"
#include "cli/globalflags/globalflags.h"
#include "cli/input/decode/input.h"
#include "cli/input/positional_args.h"
#include "cli/interactive/prompt/confirm.h"
#include "cli/output/diff/confirm_update.h"
#include "cli/output/filters/filters.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/marshal/marshal.h"
#include "cli/output/marshal/proto_json.h"
#include "cli/output/print/print.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/operations/alphaops/alphaops.h"
#include "sdk/operations/operation.h"
#include "sdk/proto/redact/sanitize.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/service_shape.h"
#include "sdk/sdk.h"
#include "sdk/services/client.h"
#include "sdk/status/status.h"
#include "tarvix/common/v1/preflight_check.pb.h"

namespace tarvix::edit {
namespace {

using command::Args;
using command::Command;
using google::protobuf::Message;

constexpr char kEditorEnv[] = "TARVIX_EDITOR";
constexpr char kOperationType[] = "tarvix.common.v1.Operation";
constexpr char kAlphaOperationType[] = "tarvix.common.v1alpha1.Operation";

struct State {
  const google::protobuf::ServiceDescriptor* service = nullptr;
  const google::protobuf::MethodDescriptor* read = nullptr;
  const google::protobuf::MethodDescriptor* update = nullptr;
  bool byName = false;
  std::unique_ptr<Message> fetch;
  std::string editor;
  bool async = false;
  // The service's preflight check of the edited resource, when it has one.
  const google::protobuf::MethodDescriptor* preflight = nullptr;
  interactive::PreflightOptions preflightOptions;
};

const Message* subMessage(const Message& m, const char* name) {
  const auto* field = m.GetDescriptor()->FindFieldByName(name);
  if (field == nullptr || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE ||
      field->is_repeated() || !m.GetReflection()->HasField(m, field)) {
    return nullptr;
  }
  return &m.GetReflection()->GetMessage(m, field);
}

std::string stringField(const Message* m, const char* name) {
  if (m == nullptr) return "";
  const auto* field = m->GetDescriptor()->FindFieldByName(name);
  if (field == nullptr || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_STRING ||
      field->is_repeated()) {
    return "";
  }
  return m->GetReflection()->GetString(*m, field);
}

// The edit file's name prefix: the resource's ID, else its name, made safe
// for a file name, and "-"; empty without metadata.
std::string namePrefix(const Message& resource) {
  const Message* metadata = subMessage(resource, "metadata");
  if (metadata == nullptr) return "";
  std::string id = stringField(metadata, "id");
  if (id.empty()) id = stringField(metadata, "name");
  return editor::SafeFileNamePart(id) + "-";
}

// Clears the secrets the service reports (sensitive values that are output
// only, or inside an output-only message): the edit document is a file on
// disk, and they are never sent back. Secrets the user sets stay, so that
// the update still carries them.
void dropReportedSecrets(Message& m, bool inOutput) {
  using FD = google::protobuf::FieldDescriptor;
  const google::protobuf::Reflection* r = m.GetReflection();
  std::vector<const FD*> set;
  r->ListFields(m, &set);
  for (const FD* f : set) {
    const bool output = inOutput || filters::IsOutputOnly(f);
    if (output && redact::IsSecretField(*f)) {
      r->ClearField(&m, f);
      continue;
    }
    if (f->cpp_type() != FD::CPPTYPE_MESSAGE) continue;
    if (!f->is_repeated()) {
      dropReportedSecrets(*r->MutableMessage(&m, f), output);
      continue;
    }
    for (int i = 0; i < r->FieldSize(m, f); ++i) dropReportedSecrets(*r->MutableRepeatedMessage(&m, f, i), output);
  }
}

// The secret fields that only the service fills in resources of the type:
// every place the type reaches them (through messages, lists and map
// values) is output-only or under an output-only field. A secret field
// also reached where the user sets it is not one of them.
std::unordered_set<const google::protobuf::FieldDescriptor*> reportedOnlySecrets(
    const google::protobuf::Descriptor& resource) {
  using FD = google::protobuf::FieldDescriptor;
  using Reach = std::pair<const google::protobuf::Descriptor*, bool>;  // a type, and whether under output
  std::set<Reach> seen{{&resource, false}};
  std::vector<Reach> pending{{&resource, false}};
  std::unordered_set<const FD*> reported, userSet;
  while (!pending.empty()) {
    const auto [type, inOutput] = pending.back();
    pending.pop_back();
    for (int i = 0; i < type->field_count(); ++i) {
      const FD* f = type->field(i);
      const bool output = inOutput || filters::IsOutputOnly(f);
      if (redact::IsSecretField(*f)) (output ? reported : userSet).insert(f);
      // A map's entry type leads on to its values.
      const google::protobuf::Descriptor* next = f->message_type();
      if (next != nullptr && seen.insert({next, output}).second) pending.push_back({next, output});
    }
  }
  std::erase_if(reported, [&](const FD* f) { return userSet.contains(f); });
  return reported;
}

// A new update request holding the edited resource's metadata and spec.
std::unique_ptr<Message> updateRequest(const google::protobuf::MethodDescriptor& update, const Message& edited) {
  auto req = opending::NewMessage(update.input_type());
  for (const char* name : {"metadata", "spec"}) {
    const auto* to = req->GetDescriptor()->FindFieldByName(name);
    const Message* from = subMessage(edited, name);
    if (to == nullptr || from == nullptr || to->message_type() != from->GetDescriptor()) continue;
    req->GetReflection()->MutableMessage(req.get(), to)->CopyFrom(*from);
  }
  return req;
}

bool reopensEditor(const Error& err) {
  using status::Code;
  Code code = status::CodeFromError(err).value_or(Code::Unknown);
  switch (code) {
    case Code::InvalidArgument:
    case Code::NotFound:
    case Code::PermissionDenied:
    case Code::ResourceExhausted:
    case Code::FailedPrecondition:
    case Code::OutOfRange:
      return true;
    default:
      return false;
  }
}

const std::string& formatKind() {
  static const std::string yaml = "yaml";
  const auto& format = cli::GlobalFlags().Format;
  return format ? format->Kind() : yaml;
}

Error run(Command& cmd, const Args& args, State& st) {
  const Context& ctx = cmd.GetContext();
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();

  if (!st.byName) {
    std::string positional = args.size() == 1 ? args[0] : "";
    auto flag = cmd.Flags().Lookup("id");
    std::string flagID = flag ? flag->value->String() : "";
    // An empty ID is no error here: the read goes out with it, and the
    // service answers.
    auto id = input::GetResourceID(positional, flagID);
    if (!id.ok()) return id.error();
    if (!id->empty()) (void)cmd.Flags().Set("id", *id);
  }

  // The assistant's validate-only mode is not consulted: nothing goes out
  // before the user confirms the update, so an edit always reads the
  // resource and asks.
  auto madeClient = opending::ClientFromDeps(**deps, std::string(st.service->full_name()));
  if (!madeClient.ok()) return madeClient.error();
  const services::ServiceClient& client = *madeClient;
  const log::Logger logger = (*deps)->Logger ? *(*deps)->Logger : log::Logger::Discard();
  const bool color = cli::ColorEnabled();

  auto current = opending::Call(ctx, client, *st.read, *st.fetch);
  if (!current.ok()) return clierrors::NewExtraCallError(current.error());
  auto document = Document(**current, output::GlobalFormat());
  if (!document.ok()) return document.error();

  // --editor stands in for TARVIX_EDITOR in the editor's choice and in the
  // editor's own environment; the CLI's environment, which other threads
  // (the update check) read, is left as it is.
  std::map<std::string, std::string, std::less<>> editorVars;
  if (!st.editor.empty()) editorVars[kEditorEnv] = st.editor;
  const env::OverlayEnv editorEnv(env::ProcessEnv(), editorVars);
  // The document is read back in the form it was written in: only yaml and
  // json can be, so any other form is refused by the reader on every pass,
  // and the user decides when to stop.
  const std::string kind = formatKind();
  const std::string prefix = namePrefix(**current);
  editor::Launcher launcher(editor::ChooseEditor({kEditorEnv, "EDITOR"}, editorEnv), editorEnv, editorVars);
  const std::string currentID = stringField(subMessage(**current, "metadata"), "id");

  std::string path;
  std::shared_ptr<operations::Operation> op;
  std::shared_ptr<alphaops::Operation> alphaOp;
  std::unique_ptr<Message> plainResponse;
  std::unique_ptr<Message> sent;
  for (bool first = true;; first = false) {
    std::string content;
    if (first) {
      editor::Edited edited = launcher.LaunchTempFile(prefix, "-edit." + kind, *document);
      path = edited.path;
      if (edited.err) return KeptCopy(cmd, edited.err, path);
      content = std::move(edited.content);
    } else {
      if (Error err = launcher.Launch(path)) return KeptCopy(cmd, err, path);
      auto read = fs::ReadFile(path, io::kDocumentSizeLimit);
      if (!read.ok()) return KeptCopy(cmd, read.error(), path);
      content = std::move(*read);
    }

    std::string problem;
    auto resource = opending::NewMessage((*current)->GetDescriptor());
    inputdecode::Input in{content, "external editor", kind};
    if (Error err = in.Unmarshal(resource.get())) {
      problem = "edited resource is invalid: " + err.Message();
    } else if (stringField(subMessage(*resource, "metadata"), "id") != currentID) {
      problem = "edited resource is invalid: it is forbidden to change the resource id. Use the current one: " +
                text::Quote(currentID);
    } else {
      sent = updateRequest(*st.update, *resource);
      if (st.preflight != nullptr) {
        // The edited resource names its own parent: the check sees it as it
        // will be sent.
        auto proceed = st.preflightOptions.Run(
            ctx, cmd, *sent, common::v1::PreflightCheckContext::UPDATE,
            preflightstep::CheckFunc((*deps)->SDK, *st.preflight, *sent, nullptr));
        if (!proceed.ok()) return KeptCopy(cmd, proceed.error(), path);
        if (!*proceed) return KeptCopy(cmd, nullptr, path);
      }
      if (Error err = diff::ConfirmUpdate(ctx, cmd, **current, *sent, true, true)) return KeptCopy(cmd, err, path);
      logger.Debug("grpc request", runhooks::RequestAttr("data", *sent));
      Error callErr;
      const std::string updateOutput(st.update->output_type()->full_name());
      if (updateOutput == kOperationType) {
        auto started = client.InvokeOperation(ctx, opending::MethodPath(*st.update), *sent);
        if (started.ok()) op = *started;
        callErr = started.ok() ? Error() : started.error();
      } else if (updateOutput == kAlphaOperationType) {
        auto started = client.InvokeAlphaOperation(ctx, opending::MethodPath(*st.update), *sent);
        if (started.ok()) alphaOp = *started;
        callErr = started.ok() ? Error() : started.error();
      } else {
        auto response = opending::Call(ctx, client, *st.update, *sent);
        if (response.ok()) plainResponse = std::move(*response);
        callErr = response.ok() ? Error() : response.error();
      }
      if (!callErr) break;
      if (!reopensEditor(callErr)) return KeptCopy(cmd, callErr, path);
      problem = "service error: " + callErr.Message();
    }

    output::PrintWarnCMD(cmd, color, problem);
    interactive::Streams streams{cmd.InOrStdin(), cmd.OutOrStdout(), cli::GlobalFlags().Color};
    auto again = interactive::Confirm(streams, "Would you like to fix your input?", true);
    if (!again.ok() || !*again) {
      return KeptCopy(cmd, clierrors::NewCancelledByUserError(errors::New("edit cancelled")), path);
    }
  }

  ::unlink(path.c_str());
  if (plainResponse) {
    auto text = output::MarshalOutput(*plainResponse, false);
    if (!text.ok()) return text.error();
    return output::Println(cmd, *text);
  }
  if (st.byName) {
    // The read after the wait finds the resource under the name given in
    // the editor.
    const std::string newName = stringField(subMessage(*sent, "metadata"), "name");
    if (const auto* field = st.fetch->GetDescriptor()->FindFieldByName("name")) {
      st.fetch->GetReflection()->SetString(st.fetch.get(), field, newName);
    }
  }
  opending::Options options;
  options.async = st.async;
  options.reread = [&](const Context& c) { return opending::Call(c, client, *st.read, *st.fetch); };
  const opending::ServiceInfo service = opending::DescribeService(*st.service);
  if (alphaOp) return opending::Finish(ctx, cmd, logger, client, service, alphaOp, options);
  return opending::Finish(ctx, cmd, logger, client, service, op, options);
}

}  // namespace

Result<std::string> Document(const Message& resource, const cli::OutputFormat& format) {
  std::unique_ptr<Message> shown(resource.New());
  shown->CopyFrom(resource);
  dropReportedSecrets(*shown, false);
  const std::string& kind = format.Kind();
  if (kind != "json" && kind != "yaml") return output::MarshalOutput(*shown, true, format);
  // The forms that show unset fields leave out by name the secrets only the
  // service fills, rather than show them emptied.
  const auto reported = reportedOnlySecrets(*resource.GetDescriptor());
  const marshal::ProtoJSONOptions options{
      .emitUnpopulated = true,
      .leaveOut = [&reported](const google::protobuf::FieldDescriptor& f) { return reported.contains(&f); }};
  auto text = kind == "json" ? marshal::marshalJSON(*shown, options) : marshal::marshalYAML(*shown, options);
  if (!text.ok()) return clierrors::NewInternalError(text.error());
  return text;
}

Error KeptCopy(Command& cmd, const Error& err, const std::string& path) {
  if (path.empty()) return err;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) {
    output::PrintWarnCMD(cmd, cli::ColorEnabled(), "A copy of your changes has been stored to " + text::Quote(path));
  }
  return err;
}

command::CommandPtr NewEditCommand(const schemadocs::ServiceShape& service, bool byName,
                                   const std::vector<std::string>& skipped) {
  // Whether the service qualifies is known from its shape; the descriptors,
  // the request flags and the preflight check wait until the command is
  // used.
  const schemadocs::MethodShape* read = service.Method(byName ? "GetByName" : "Get");
  const schemadocs::MethodShape* update = service.Method("Update");
  if (read == nullptr || update == nullptr) return nullptr;
  const bool returnsOperation = update->outputType == kOperationType || update->outputType == kAlphaOperationType;
  if (!returnsOperation && update->outputType.find(".Operation") != std::string::npos) return nullptr;

  auto st = std::make_shared<State>();
  st->byName = byName;
  auto cmd = Command::New();
  if (byName) {
    cmd->use = "edit-by-name";
    cmd->args = command::NoArgs();
    cmd->shortDesc =
        "Edit resource via external text editor. Uses get-by-name command to receive the current state.";
  } else {
    cmd->use = "edit [id]";
    cmd->args = command::MaximumNArgs(1);
    cmd->shortDesc = "Edit resource via external text editor. Uses get command to receive the current state.";
  }
  cmd->runE = [st](Command& self, const Args& args) {
    self.EnsureInit();
    return run(self, args, *st);
  };
  const std::string serviceName = service.fullName;
  const std::string readName = read->name;
  cmd->SetLazyInit([st, serviceName, readName, returnsOperation, skipped](Command& self) {
    st->service = schemadocs::FindService(serviceName);
    if (st->service != nullptr) {
      st->read = st->service->FindMethodByName(readName);
      st->update = st->service->FindMethodByName("Update");
    }
    if (st->read != nullptr) st->fetch = opending::NewMessage(st->read->input_type());
    // The shape comes from the index of the schema that is linked in.
    if (st->update == nullptr || st->fetch == nullptr) {
      (void)io::Stderr()->Write("edit command of " + serviceName + " does not match the schema\n");
      std::abort();
    }
    command::FlagSet requestFlags("request");
    AddFieldFlags(requestFlags, st->fetch.get(), skipped);
    self.Flags().StringVar(&st->editor, "editor", "", "", "Editor to run for action. Default: vi");
    self.Flags().AddFlagSet(requestFlags);
    if (returnsOperation) {
      self.Flags().BoolVar(&st->async, "async", "", false,
                           "If set, returns operation id. Otherwise, waits for the operation to complete and returns "
                           "its resource.");
    }
    st->preflight = preflightstep::MethodFor(*st->service, *st->update->input_type());
    if (st->preflight != nullptr) st->preflightOptions.AddFlags(self);
  });
  return cmd;
}

}  // namespace tarvix::edit

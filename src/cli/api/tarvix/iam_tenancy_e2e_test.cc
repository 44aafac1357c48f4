// End-to-end tests of the iam v1 tenancy commands: the real binary against
// the fake cloud, with a profile that names both a parent (a project) and a
// tenant.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::iam_tenancy_e2e {
namespace {

using nlohmann::json;

// Each service prefix ends in a slash, so adding a method name gives the full path the fake cloud
// records: kGroup + "Create" is "/tarvix.iam.v1.GroupService/Create".
const std::string kGroup = "/tarvix.iam.v1.GroupService/";
const std::string kMembership = "/tarvix.iam.v1.GroupMembershipService/";
const std::string kInvitation = "/tarvix.iam.v1.InvitationService/";
const std::string kProject = "/tarvix.iam.v1.ProjectService/";
const std::string kTenant = "/tarvix.iam.v1.TenantService/";
const std::string kUserAccount = "/tarvix.iam.v1.TenantUserAccountService/";
const std::string kTenantID = "tenant-e00test";

// The deprecation test compares this text and kTenantWarning with stderr character by character,
// so a change of wording, date or spacing in the binary must be made here too.
const std::string kProjectWarning =
    "Warning: command project is deprecated and will be removed on 2027-03-31. Please use the 'iam v2 project' "
    "command instead. All projects remain accessible through the new command.";
const std::string kTenantWarning =
    "Warning: command tenant is deprecated and will be removed on 2027-03-31. Please use the 'iam v2 tenant' command "
    "instead. All tenants remain accessible through the new command.";

class IAMTenancyE2E : public GeneratedE2E {
 protected:
  // The tenant ID is added as an extra profile line. With both IDs in the profile, a test can tell
  // which of them filled a request, or that neither did.
  IAMTenancyE2E() : GeneratedE2E({.profileLines = {"tenant-id: " + kTenantID}}) {}

  // Stores a group straight in the fake cloud and returns its ID. The arguments are pasted into
  // the JSON unescaped, so they must hold no quotes or backslashes. Two labels are set so that an
  // update can remove one and keep the other.
  std::string addGroup(const std::string& parent, const std::string& name) {
    return add("tarvix.iam.v1.Group", R"({"metadata":{"parent_id":")" + parent + R"(","name":")" + name +
                                          R"(","labels":{"a":"1","b":"2"}},"spec":{}})");
  }
};

TEST_F(IAMTenancyE2E, GroupCreateReadAndList) {
  // The flags' parent, else the client's fill: the profile's parent ID wins
  // over its tenant ID.
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string parent;
  };
  const Case cases[] = {
      {"given parent", {"--parent-id", kTenantID}, kTenantID},
      {"parent from the profile", {}, kE2EProject},
  };
  // IDs in order of creation: ids[0] is g1 in the tenant, ids[1] is g2 in the profile's project.
  // The reads after the loop depend on that order.
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    // Without this the second pass would also count the first pass's Get, and the check for
    // exactly one would fail.
    cloud_->ClearJournal();
    // ids grows at the end of a pass, so its size of 0 gives "g1" in the first pass and 1 gives
    // "g2" in the second.
    const std::string name = "g" + std::to_string(ids.size() + 1);
    auto r = run(concat({"iam", "group", "create", "--name", name, "--format", "json"}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    // The whole request is compared, so an extra field fails the test just as a missing one does.
    EXPECT_EQ(lastRequest(kGroup + "Create"),
              json::parse(R"({"metadata":{"parent_id":")" + c.parent + R"(","name":")" + name + "\"}}"))
        << c.name << ": the spec, with no flags of its own, is not sent";
    // Progress goes to stderr, which leaves stdout as plain JSON for the parse below.
    EXPECT_TRUE(contains(r.err, "waiting for operation")) << c.name << ": " << r.err;
    EXPECT_FALSE(contains(r.err, "deprecated")) << c.name << ": " << r.err;
    json printed = json::parse(r.out);
    EXPECT_EQ(printed["metadata"]["name"], name) << c.name << ": the group read back: " << r.out;
    EXPECT_EQ(cloud_->CallsTo(kGroup + "Get").size(), 1u) << c.name;
    ids.push_back(printed["metadata"]["id"]);
  }

  // By ID, positional or flag; by name, the parent from the profile.
  for (const auto& args : std::vector<std::vector<std::string>>{{"iam", "group", "get", ids[0]},
                                                                {"iam", "v1", "group", "get", "--id", ids[0]}}) {
    EXPECT_EQ(runJSON(args)["metadata"]["name"], "g1") << joined(args);
  }
  cloud_->ClearJournal();
  // g2 was created without --parent-id, so it sits in the very project that the profile supplies
  // for this lookup; g1 sits in the tenant and would not fit.
  EXPECT_EQ(runJSON({"iam", "group", "get-by-name", "--name", "g2"})["metadata"]["id"], ids[1]);
  EXPECT_EQ(lastRequest(kGroup + "GetByName"),
            json::parse(R"({"parent_id":")" + std::string(kE2EProject) + R"(","name":"g2"})"));

  // The flag must win over the profile's parent here: the tenant holds g1 alone, while the project
  // holds g2.
  json listed = runJSON({"iam", "group", "list", "--parent-id", kTenantID});
  ASSERT_EQ(listed["items"].size(), 1u) << listed.dump();
  EXPECT_EQ(listed["items"][0]["metadata"]["id"], ids[0]);
}

TEST_F(IAMTenancyE2E, GroupUpdateEditAndDelete) {
  const std::string id = addGroup(kTenantID, "team");

  // The labels are edited from one read of the group; the group is read
  // again after the operation.
  json updated = runJSON({"iam", "group", "update", id, "--labels-add", "c=3", "--labels-remove", "a"});
  // The stored a=1 and b=2, less a and plus c=3, give b=2 and c=3. The request carries this merged
  // map, not the two edits.
  const json labels = json::parse(R"({"b":"2","c":"3"})");
  EXPECT_EQ(lastRequest(kGroup + "Update")["metadata"]["labels"], labels);
  // The new map in the body is not enough: the update's reset mask has to name the field as well.
  EXPECT_TRUE(contains(lastResetMask(kGroup + "Update"), "metadata.labels")) << lastResetMask(kGroup + "Update");
  EXPECT_EQ(cloud_->CallsTo(kGroup + "Get").size(), 2u);
  EXPECT_EQ(updated["metadata"]["labels"], labels) << updated.dump();
  cloud_->ClearJournal();
  // --labels gives the whole map while --labels-add edits the stored one, so the two cannot be
  // combined. The empty journal shows that the conflict is found even before the read a label edit
  // needs.
  auto exclusive = run({"iam", "group", "update", id, "--labels", "x=1", "--labels-add", "y=2"});
  EXPECT_NE(exclusive.exitCode, 0);
  EXPECT_TRUE(contains(exclusive.err, "[labels labels-add]")) << exclusive.err;
  EXPECT_TRUE(cloud_->Calls().empty()) << "refused before any call";

  cloud_->ClearJournal();
  // The script stands in for an interactive editor: it gets the document's path as $1 and changes
  // the name in place. Mode 0700 makes it executable, and the pattern relies on the document
  // showing the name as "name: team".
  const std::string editor = writeFile("editor.sh", "#!/bin/sh\nsed -i 's/name: team/name: crew/' \"$1\"\n", 0700);
  // The "y" on standard input answers the confirmation, and the environment variable selects the
  // script as the editor.
  auto edited = run({"iam", "group", "edit", id}, "y\n", {{"TARVIX_EDITOR", editor}});
  ASSERT_EQ(edited.exitCode, 0) << edited.err;
  EXPECT_EQ(lastRequest(kGroup + "Update")["metadata"]["name"], "crew");
  EXPECT_TRUE(contains(edited.out, "name: crew")) << edited.out;

  // In validate-only mode an update is checked and nothing is sent.
  cloud_->ClearJournal();
  const std::map<std::string, std::string> validateOnly = {
      {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};
  auto checked = run({"iam", "group", "update", id, "--parent-id", kTenantID, "--name", "other"}, "", validateOnly);
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  // A get with no ID must still fail, which shows that this mode really checks the input and does
  // not just accept every command.
  auto invalid = run({"iam", "group", "get"}, "", validateOnly);
  EXPECT_EQ(invalid.exitCode, 2) << invalid.err;
  EXPECT_TRUE(contains(invalid.err, "validation failed")) << invalid.err;
  // The journal was not cleared between the two runs, so this one check covers both the valid and
  // the invalid command.
  EXPECT_TRUE(cloud_->Calls().empty());

  cloud_->ClearJournal();
  // What is printed is the operation: its resource_id names the group, while its own id is what
  // the wait below takes.
  json deleted = runJSON({"iam", "group", "delete", id});
  EXPECT_EQ(deleted["resource_id"], id) << "the finished operation: " << deleted.dump();
  EXPECT_TRUE(cloud_->CallsTo(kGroup + "Get").empty()) << "a deleted group is not read again";
  // Waiting for a deletion again reads the group back: it is gone, so the
  // operation is the outcome.
  json waited = runJSON({"iam", "group", "operation", "wait", deleted["id"]});
  EXPECT_EQ(waited["id"], deleted["id"]) << waited.dump();
  // The journal still runs from before the deletion, which made no Get, so this single one belongs
  // to the wait.
  EXPECT_EQ(cloud_->CallsTo(kGroup + "Get").size(), 1u);
}

TEST_F(IAMTenancyE2E, InvitationCreateThenResend) {
  auto created = run({"iam", "invitation", "create", "--parent-id", kTenantID, "--email", "ann@example.com",
                      "--expires-in", "24h", "--no-send", "--format", "json"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  // The email goes into the spec, while the two options sit at the top level of the request. The
  // duration is sent in seconds: 24h is 24 * 3600 = 86400, hence "86400s".
  EXPECT_EQ(lastRequest(kInvitation + "Create"),
            json::parse(R"({"metadata":{"parent_id":")" + kTenantID +
                        R"("},"spec":{"email":"ann@example.com"},"no_send":true,"expires_in":"86400s"})"));
  json invitation = json::parse(created.out);
  EXPECT_EQ(invitation["spec"]["email"], "ann@example.com") << "the invitation read back";
  const std::string id = invitation["metadata"]["id"];

  // The create above read the invitation once already; clearing the journal makes the single Get
  // counted below the resend's own.
  cloud_->ClearJournal();
  auto resent = run({"iam", "invitation", "resend", id, "--format", "json"});
  ASSERT_EQ(resent.exitCode, 0) << resent.err;
  EXPECT_EQ(lastRequest(kInvitation + "Resend"), json::parse(R"({"id":")" + id + "\"}"));
  EXPECT_EQ(json::parse(resent.out)["metadata"]["id"], id) << "resend prints the invitation: " << resent.out;
  EXPECT_EQ(cloud_->CallsTo(kInvitation + "Get").size(), 1u);

  // Without --expires-in and --no-send neither is sent.
  cloud_->ClearJournal();
  ASSERT_EQ(run({"iam", "invitation", "create", "--email", "bob@example.com"}).exitCode, 0);
  json sent = lastRequest(kInvitation + "Create");
  // The test is for the key itself, so a default sent explicitly, such as false for no_send, would
  // fail too.
  EXPECT_FALSE(sent.contains("expires_in")) << sent.dump();
  EXPECT_FALSE(sent.contains("no_send")) << sent.dump();
}

// The membership lists are one call and one page each: no --all, and the
// group comes only from the flags or the document, never from the profile.
TEST_F(IAMTenancyE2E, ListMembersPrintsOnePage) {
  // The first answer carries a token and the second does not, so a command that followed tokens by
  // itself would show up as a second call.
  answerPages(kMembership + "ListMembers",
              {R"({"memberships":[{"metadata":{"id":"m1"}}],"next_page_token":"p2"})",
               R"({"memberships":[{"metadata":{"id":"m2"}}]})"});
  json page = runJSON({"iam", "group-membership", "list-members", "--parent-id", "group-e00g"});
  EXPECT_EQ(page["memberships"].size(), 1u) << page.dump();
  EXPECT_EQ(page["next_page_token"], "p2");
  EXPECT_EQ(cloud_->CallsTo(kMembership + "ListMembers").size(), 1u);
  EXPECT_EQ(runJSON({"iam", "group-membership", "list-members", "--parent-id", "group-e00g", "--page-token", "p2"})
                ["memberships"][0]["metadata"]["id"],
            "m2");

  // The flag is refused as a usage error with exit code 2, not ignored.
  EXPECT_EQ(run({"iam", "group-membership", "list-members", "--parent-id", "group-e00g", "--all"}).exitCode, 2);
  cloud_->ClearJournal();
  // A word read as an ID has no place in the request: the listing goes out
  // without it, and the service decides.
  auto word = run({"iam", "group-membership", "list-members", "group-e00g"});
  // The command's exit code is deliberately left open here. This must be an ASSERT, since the next
  // line needs a recorded request to look at.
  ASSERT_EQ(cloud_->CallsTo(kMembership + "ListMembers").size(), 1u) << word.err;
  EXPECT_EQ(lastRequest(kMembership + "ListMembers"), json::object()) << word.err;
}

TEST_F(IAMTenancyE2E, BlockReadsTheAccountAgain) {
  // One stored account serves the whole test: it is blocked, unblocked and then blocked again with
  // --async.
  const std::string id = add("tarvix.iam.v1.TenantUserAccount",
                             R"({"metadata":{"parent_id":")" + kTenantID + R"("},"status":{"state":"ACTIVE"}})");
  for (const char* verb : {"block", "unblock"}) {
    cloud_->ClearJournal();
    auto r = run({"iam", "tenant-user-account", verb, id, "--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << verb << ": " << r.err;
    // The verb is a char pointer, so it is made a string first; comparing it directly with the
    // literal would compare addresses, not text.
    const std::string method = std::string(verb) == "block" ? "Block" : "Unblock";
    EXPECT_EQ(lastRequest(kUserAccount + method), json::parse(R"({"id":")" + id + "\"}"));
    EXPECT_EQ(cloud_->CallsTo(kUserAccount + "Get").size(), 1u) << verb;
    EXPECT_EQ(json::parse(r.out)["metadata"]["id"], id) << verb << ": the account, not the operation: " << r.out;
    EXPECT_TRUE(contains(r.err, "waiting for operation")) << verb << ": " << r.err;
  }
  auto async = run({"iam", "tenant-user-account", "block", id, "--async"});
  ASSERT_EQ(async.exitCode, 0) << async.err;
  // Output must be one line: the first newline has to be the last character. For empty output both
  // sides of that comparison are npos and would match, so it is the "operation-" check that
  // rejects it.
  EXPECT_TRUE(contains(async.out, "operation-") && async.out.find('\n') == async.out.size() - 1) << async.out;
}

TEST_F(IAMTenancyE2E, WhoamiIsProfileGet) {
  answer("/tarvix.iam.v1.ProfileService/Get",
         R"({"user_profile":{"id":"useraccount-e00u","federation_info":{"federation_user_account_id":"ann",)"
         R"("federation_id":"federation-e00f"},"attributes":{"email":"ann@example.com"},)"
         R"("tenants":[{"tenant_id":"tenant-e00test","tenant_user_account_state":"BLOCKED"}]}})");
  // The fully spelled command gives the reference output, which each shorter form below must
  // reproduce byte for byte.
  const auto reference = run({"iam", "v1", "profile", "get"});
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  // Printed in full: only logs hide the sensitive attributes.
  EXPECT_TRUE(contains(reference.out, "federation_user_account_id: ann")) << reference.out;
  EXPECT_TRUE(contains(reference.out, "tenant_user_account_state: BLOCKED")) << reference.out;
  // The last form passes an empty document, which must act the same as passing none.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"iam", "whoami"}, {"iam", "v1", "whoami"}, {"iam", "profile", "get"}, {"iam", "profile", "get", "{}"}}) {
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    EXPECT_EQ(r.out, reference.out) << joined(args);
  }
  // Flags given to the alias reach the command.
  EXPECT_EQ(runJSON({"iam", "whoami"})["user_profile"]["id"], "useraccount-e00u");
  // The request has no fields: a document that names one is refused.
  EXPECT_EQ(run({"iam", "whoami", R"({"id":"x"})"}).exitCode, 2);
}

TEST_F(IAMTenancyE2E, TenantsAndProjects) {
  // The tenant list is not scoped: neither of the profile's IDs is sent.
  ASSERT_EQ(run({"iam", "tenant", "list"}).exitCode, 0);
  EXPECT_EQ(lastRequest(kTenant + "List"), json::object());

  // A container still being created has its own state number.
  const std::string id = add("tarvix.iam.v1.Container", R"({"metadata":{"parent_id":")" + kTenantID +
                                                             R"(","name":"p"},"status":{"container_state":1001}})");
  auto got = run({"iam", "project", "get", id});
  ASSERT_EQ(got.exitCode, 0) << got.err;
  // The state was stored as the number 1001 and has to be printed by its name.
  EXPECT_TRUE(contains(got.out, "container_state: CREATING")) << got.out;

  // --region belongs to the spec; the metadata's region comes from a
  // document only, and flags match by their exact names.
  cloud_->ClearJournal();
  const std::string doc = writeFile("project.json", R"({"metadata":{"region":"eu-west1","name":"doc"}})");
  // The flags are laid over the document: the name "doc" gives way to "p2", the document's
  // eu-west1 stays in the metadata, and eu-north1 lands in the spec without touching it.
  auto created = run({"iam", "project", "create", "--file", doc, "--name", "p2", "--region", "eu-north1",
                      "--parent-id", kTenantID});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(lastRequest(kProject + "Create"),
            json::parse(R"({"metadata":{"parent_id":")" + kTenantID +
                        R"(","name":"p2","region":"eu-west1"},"spec":{"region":"eu-north1"}})"));
  // The underscore spelling is not taken as --parent-id; the command stops with exit code 2 and
  // names the flag it did not accept.
  auto snake = run({"iam", "project", "create", "--parent_id", kTenantID});
  EXPECT_EQ(snake.exitCode, 2) << snake.err;
  EXPECT_TRUE(contains(snake.err, "parent_id")) << snake.err;
}

// The deprecated groups warn before each of their commands, the operation
// commands included, and never when only their help is shown.
TEST_F(IAMTenancyE2E, DeprecatedGroupsWarnBeforeTheirCommands) {
  const std::string project = add("tarvix.iam.v1.Container", R"({"metadata":{"parent_id":")" + kTenantID +
                                                                  R"(","name":"old"}})");
  // With --async the first line of output is the operation's ID, which the operation cases below
  // need as an argument.
  auto started = run({"iam", "project", "update", project, "--name", "newer", "--async"});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  const std::string operation = started.out.substr(0, started.out.find('\n'));
  // Tenants and projects are resources of one message: a tenant is one
  // whose ID says so.
  const std::string tenant =
      add("tarvix.iam.v1.Container", R"({"metadata":{"id":"tenant-e00warned","name":"t"}})");
  struct Case {
    std::vector<std::string> args;
    std::string warning;  // "" for none
  };
  const Case cases[] = {
      {{"iam", "project", "get", project}, kProjectWarning},
      {{"iam", "v1", "project", "list"}, kProjectWarning},
      {{"iam", "project", "operation", "get", operation}, kProjectWarning},
      {{"iam", "project", "operation", "wait", operation}, kProjectWarning},
      {{"iam", "project", "operation", "list", "--resource-id", project}, kProjectWarning},
      {{"iam", "tenant", "list"}, kTenantWarning},
      {{"iam", "tenant", "get", tenant}, kTenantWarning},
      {{"iam", "project"}, ""},
      {{"iam", "tenant"}, ""},
      {{"iam", "group", "list"}, ""},
      {{"iam", "group"}, ""},
  };
  for (const Case& c : cases) {
    const std::string name = joined(c.args);
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    if (c.warning.empty()) {
      // Both warning texts contain this word, so its absence rules out either of them.
      EXPECT_FALSE(contains(r.err, "deprecated")) << name << ": " << r.err;
    } else {
      // The warning and its newline must open stderr; other output may follow. If stderr is
      // shorter, substr returns what there is and the comparison fails without throwing.
      EXPECT_EQ(r.err.substr(0, c.warning.size() + 1), c.warning + "\n") << name << ": " << r.err;
    }
  }
}

// Sensitive request fields show as "**HIDDEN**" in the debug records and the
// log file, while the request sent carries them.
TEST_F(IAMTenancyE2E, DebugLogsHideSensitiveValues) {
  struct Case {
    std::vector<std::string> args;
    std::string method;
    std::string secret;
  };
  // The secret is the part that must not leak, not always the whole flag value: for
  // "email=secret-filter" it is "secret-filter".
  const Case cases[] = {
      {{"iam", "invitation", "create", "--parent-id", kTenantID, "--email", "secret-mail@example.com"},
       kInvitation + "Create", "secret-mail@example.com"},
      {{"iam", "invitation", "list", "--filter", "email=secret-filter"}, kInvitation + "List", "secret-filter"},
      {{"iam", "tenant-user-account", "list", "--filter", "secret-account-filter"}, kUserAccount + "List",
       "secret-account-filter"},
      {{"iam", "tenant-user-account-with-attributes", "list", "--filter", "secret-attribute-filter"},
       "/tarvix.iam.v1.TenantUserAccountWithAttributesService/List", "secret-attribute-filter"},
  };
  for (const Case& c : cases) {
    const std::string name = joined(c.args);
    cloud_->ClearJournal();
    // Records of an earlier case could otherwise supply the marker this case looks for. On a
    // directory that does not exist yet remove_all does nothing.
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    auto r = run(concat(c.args, {"--debug"}));
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
    const auto calls = cloud_->CallsTo(c.method);
    ASSERT_EQ(calls.size(), 1u) << name;
    // This is checked first because a secret that was never sent would be missing from the logs as
    // well, and the checks below would prove nothing.
    EXPECT_TRUE(contains(calls[0].requestJSON, c.secret)) << name << ": the request goes out whole";
    EXPECT_TRUE(contains(r.err, "grpc request")) << name << ": " << r.err;
    // The marker and the absence of the secret are needed together: the marker alone could stand
    // beside a leak, and absence alone would hold if nothing were logged.
    EXPECT_TRUE(contains(r.err, "**HIDDEN**")) << name << ": " << r.err;
    EXPECT_FALSE(contains(r.err, c.secret)) << name << ": " << r.err;
    // The log file is checked apart from stderr, since a value hidden in one could still appear in
    // the other.
    const std::string logged = logFiles();
    EXPECT_TRUE(contains(logged, "**HIDDEN**")) << name << ": " << logged;
    EXPECT_FALSE(contains(logged, c.secret)) << name << ": " << logged;
  }
}

}  // namespace
}  // namespace tarvix::iam_tenancy_e2e

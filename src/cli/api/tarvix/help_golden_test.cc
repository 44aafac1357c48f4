// Help listings of the real binary compared byte for byte with files under
// testdata/, as printed with the classic help template (whose flag listing
// is pre-rendered with fixed column widths) or with the default help. An
// area adds rows: its folder under testdata/ and its cases.
// TARVIX_UPDATE_GOLDEN=1 rewrites the files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "testing/process/process.h"

namespace tarvix {
namespace {

// One run of the binary: the arguments to give it and the file that its standard output must
// equal.
struct Case {
  std::string golden;  // the file name under testdata/<dir>
  std::vector<std::string> args;
  // True runs the command with TARVIX_OLD_HELP=1, false leaves that variable unset by the test.
  // The rows ending in --schema carry false.
  bool oldHelp;
};

// Rows that share a folder. The folder need not match the first argument: vaultcrate and keyhoard
// rows both live in secret_stores, and the v1alpha1 rows of mk8s have a folder of their own
// because their file names, such as cluster_create_old_help.golden, also occur under mk8s.
struct Area {
  // Written without slashes at either end; the loop adds the trailing one.
  std::string dir;  // below testdata/; "" for testdata/ itself
  // File names must be unique within the folder. Two rows naming one file would overwrite each
  // other in an update run, and the next comparison would fail for one of them if their outputs
  // differ.
  std::vector<Case> cases;
};

// Runs the rows one after another. A command that fails or a golden file that can't be read ends
// the whole test through ASSERT, while a differing listing is only recorded through EXPECT, so one
// run reports every listing that changed.
TEST(GeneratedHelpGolden, Listings) {
  // The arguments leave out the program itself, which RunProcess takes separately. To cover a
  // command in both templates, list it twice with different files, as disk-snapshot is:
  // disk_snapshot_old_help.golden with true and disk_snapshot_help.golden with false.
  const std::vector<Area> areas = {
      {"",  // compute: disks, snapshots, filesystems and images
       {
           {"disk_create_old_help.golden", {"compute", "disk", "create", "--help"}, true},
           {"image_list_public_old_help.golden", {"compute", "image", "list-public", "--help"}, true},
           {"disk_list_old_help.golden", {"compute", "disk", "list", "--help"}, true},
           {"disk_get_by_name_old_help.golden", {"compute", "disk", "get-by-name", "--help"}, true},
           {"image_create_old_help.golden", {"compute", "image", "create", "--help"}, true},
           {"disk_snapshot_old_help.golden", {"compute", "disk-snapshot", "--help"}, true},
           {"disk_snapshot_help.golden", {"compute", "disk-snapshot", "--help"}, false},
           {"filesystem_delete_help.golden", {"compute", "filesystem", "delete", "--help"}, false},
           {"instance_logs_help.golden", {"compute", "instance", "logs", "--help"}, false},
       }},
      {"logging",
       {
           {"query_help.golden", {"logging", "query", "--help"}, false},
           {"export_create_old_help.golden", {"logging", "export", "create", "--help"}, true},
           {"stream_create_old_help.golden", {"logging", "stream", "create", "--help"}, true},
       }},
      {"tunnel",
       {
           {"connect_help.golden", {"tunnel", "connect", "--help"}, false},
           {"ssh_config_help.golden", {"tunnel", "ssh-config", "--help"}, false},
       }},
      {"mk8s",
       {
           {"cluster_create_old_help.golden", {"mk8s", "cluster", "create", "--help"}, true},
           {"node_group_create_old_help.golden", {"mk8s", "node-group", "create", "--help"}, true},
           {"node_group_update_old_help.golden", {"mk8s", "node-group", "update", "--help"}, true},
           {"node_group_upgrade_old_help.golden", {"mk8s", "node-group", "upgrade", "--help"}, true},
           {"node_image_version_search_old_help.golden", {"mk8s", "node-image-version", "search", "--help"}, true},
           {"node_group_edit_help.golden", {"mk8s", "node-group", "edit", "--help"}, false},
       }},
      {"ai",
       {
           {"endpoint_get_old_help.golden", {"ai", "endpoint", "get", "--help"}, true},
           {"endpoint_get_by_name_old_help.golden", {"ai", "endpoint", "get-by-name", "--help"}, true},
           {"endpoint_list_aggregated_schema.golden", {"ai", "endpoint", "list-aggregated", "--schema"}, false},
       }},
      {"iam",
       {
           {"project_create_old_help.golden", {"iam", "project", "create", "--help"}, true},
           {"invitation_create_old_help.golden", {"iam", "invitation", "create", "--help"}, true},
           {"project_get_by_name_schema.golden", {"iam", "project", "get-by-name", "--schema"}, false},
           {"access_key_create_old_help.golden", {"iam", "access-key", "create", "--help"}, true},
           {"federation_update_old_help.golden", {"iam", "federation", "update", "--help"}, true},
           {"federation_certificate_update_bulk_old_help.golden",
            {"iam", "federation-certificate", "update-bulk", "--help"},
            true},
           {"session_management_revoke_old_help.golden", {"iam", "session-management", "revoke", "--help"}, true},
           {"federated_credentials_help.golden", {"iam", "federated-credentials", "--help"}, false},
       }},
      {"maintenance", {{"update_old_help.golden", {"maintenance", "v1alpha1", "maintenance", "update", "--help"}, true}}},
      {"registry", {{"image_help.golden", {"registry", "image", "--help"}, false}}},
      {"config",
       {
           {"set_help.golden", {"config", "set", "--help"}, false},
       }},
      {"kms",
       {
           {"symmetric_key_create_old_help.golden", {"kms", "symmetric-key", "create", "--help"}, true},
           {"asymmetric_key_update_old_help.golden", {"kms", "asymmetric-key", "update", "--help"}, true},
           {"symmetric_crypto_generate_data_key_old_help.golden",
            {"kms", "symmetric-crypto", "generate-data-key", "--help"}, true},
           {"symmetric_key_import_key_material_old_help.golden",
            {"kms", "symmetric-key", "import-key-material", "--help"}, true},
       }},
      {"secret_stores",
       {
           {"vaultcrate_secret_create_old_help.golden", {"vaultcrate", "secret", "create", "--help"}, true},
           {"vaultcrate_secret_version_create_old_help.golden", {"vaultcrate", "secret-version", "create", "--help"},
            true},
           {"keyhoard_secret_update_old_help.golden", {"keyhoard", "secret", "update", "--help"}, true},
           {"keyhoard_payload_get_by_key_old_help.golden", {"keyhoard", "payload", "get-by-key", "--help"}, true},
       }},
      {"mk8s_v1alpha1",
       {
           {"cluster_create_old_help.golden", {"mk8s", "v1alpha1", "cluster", "create", "--help"}, true},
           {"node_group_create_old_help.golden", {"mk8s", "v1alpha1", "node-group", "create", "--help"}, true},
       }},
      {"msp",
       {
           {"postgresql_cluster_create_old_help.golden", {"msp", "postgresql", "v1alpha1", "cluster", "create", "--help"},
            true},
           {"postgresql_cluster_update_old_help.golden", {"msp", "postgresql", "v1alpha1", "cluster", "update", "--help"},
            true},
           {"postgresql_cluster_restore_old_help.golden",
            {"msp", "postgresql", "v1alpha1", "cluster", "restore", "--help"},
            true},
           {"postgresql_backup_list_by_cluster_old_help.golden",
            {"msp", "postgresql", "v1alpha1", "backup", "list-by-cluster", "--help"},
            true},
           {"mlflow_cluster_create_old_help.golden", {"msp", "mlflow", "v1alpha1", "cluster", "create", "--help"}, true},
           {"mlflow_cluster_create_schema.golden", {"msp", "mlflow", "v1alpha1", "cluster", "create", "--schema"}, false},
       }},
      {"storage",
       {
           {"bucket_delete_old_help.golden", {"storage", "bucket", "delete", "--help"}, true},
           {"bucket_purge_help.golden", {"storage", "bucket", "purge", "--help"}, false},
           {"inventory_create_old_help.golden", {"storage", "inventory", "create", "--help"}, true},
           {"inventory_update_old_help.golden", {"storage", "inventory", "update", "--help"}, true},
           {"transfer_help.golden", {"storage", "transfer", "--help"}, false},
           {"v1alpha1_transfer_help.golden", {"storage", "v1alpha1", "transfer", "--help"}, false},
       }},
      {"billing",
       {
           {"pricing_policy_create_old_help.golden", {"billing", "pricing-policy", "create", "--help"}, true},
           {"one_time_export_create_old_help.golden",
            {"billing", "v1alpha1", "one-time-export", "create", "--help"},
            true},
           {"calculator_estimate_old_help.golden", {"billing", "v1alpha1", "calculator", "estimate", "--help"}, true},
           {"calculator_estimate_batch_old_help.golden",
            {"billing", "v1alpha1", "calculator", "estimate-batch", "--help"},
            true},
       }},
      {"capacity",
       {
           {"capacity_allowance_create_old_help.golden", {"capacity", "capacity-allowance", "create", "--help"}, true},
           {"capacity_block_group_get_by_resource_affinity_old_help.golden",
            {"capacity", "capacity-block-group", "get-by-resource-affinity", "--help"},
            true},
       }},
      {"vpc",
       {
           {"network_create_old_help.golden", {"vpc", "network", "create", "--help"}, true},
           {"allocation_create_old_help.golden", {"vpc", "allocation", "create", "--help"}, true},
           {"security_rule_create_old_help.golden", {"vpc", "security-rule", "create", "--help"}, true},
       }},
      {"dns",
       {
           {"record_create_old_help.golden", {"dns", "record", "create", "--help"}, true},
           {"zone_create_old_help.golden", {"dns", "zone", "create", "--help"}, true},
       }},
      {"audit",
       {
           {"audit_event_export_start_old_help.golden", {"audit", "v2", "audit-event-export", "start", "--help"},
            true},
           {"audit_event_list_old_help.golden", {"audit", "v2", "audit-event", "list", "--help"}, true},
       }},
  };
  // All rows share this one home directory, so a row must not depend on finding it untouched by
  // the rows before it.
  const std::string home = testing::MakeTempDir();
  // Null when the variable is unset. The checks below also treat an empty value as unset, but any
  // other text turns updating on, even "0".
  const char* update = std::getenv("TARVIX_UPDATE_GOLDEN");
  for (const Area& area : areas) {
    // Ends in a slash so that a file name can be appended directly: "mk8s" gives
    // .../testdata/mk8s/ and "" gives .../testdata/ with no doubled slash. The path starts at the
    // source directory, so an update rewrites the files there.
    const std::string root = std::string(TARVIX_SOURCE_DIR) + "/src/cli/api/tarvix/testdata/" +
                             (area.dir.empty() ? "" : area.dir + "/");
    for (const Case& c : area.cases) {
      testing::ProcessOptions opts;
      opts.args = c.args;
      // Built anew for each row, so that the variable set for a classic row doesn't carry over to
      // the next one.
      opts.env = testing::IsolatedEnv(home);
      if (c.oldHelp) opts.env["TARVIX_OLD_HELP"] = "1";
      auto r = testing::RunProcess(testing::TarvixBinary(), opts);
      // Checked before the update branch, so a command that fails can't replace a good golden file
      // with its partial output. Standard error is shown here only; it is not part of the
      // comparison.
      ASSERT_EQ(r.exitCode, 0) << area.dir << "/" << c.golden << ": " << r.err;
      if (update != nullptr && *update != '\0') {
        // The temporary stream truncates the file, writes it and closes it by the end of the
        // statement. Binary mode keeps the bytes as printed. A new file is created as needed, but
        // a new area's folder must already exist, since ofstream makes no directories.
        std::ofstream(root + c.golden, std::ios::binary) << r.out;
        // An update run compares nothing, so its passing says only that the commands exited with
        // 0. Run again without the variable to compare.
        continue;
      }
      // The result holds either the text or an error, so ok() has to be asserted before it is
      // dereferenced. A new row therefore stops the test here until its file has been written.
      Result<std::string> golden = fs::ReadFile(root + c.golden, io::kDocumentSizeLimit);
      ASSERT_TRUE(golden.ok()) << golden.error().Message();
      EXPECT_EQ(r.out, *golden) << area.dir << "/" << c.golden;
    }
  }
  testing::RemoveAll(home);
}

// The largest help listings in every form help takes: written to a pipe,
// shown through the pager on a terminal (what the pager is given), the
// structured documents and the classic template. The commands with the most
// flags and the deepest input structures exercise every part of the help.
TEST(GeneratedHelpGolden, LargestListingsInEveryForm) {
  // How the listing is obtained. kPipe and kTerminal run the same arguments and differ in what the
  // output is attached to; kJSON and kYAML are pipe runs with a --format flag added.
  enum class Form { kPipe, kTerminal, kJSON, kYAML };
  struct LargeCase {
    // Includes the folder, unlike Case::golden, as there is no Area here to supply it.
    std::string golden;  // below testdata/
    std::vector<std::string> args;
    Form form;
  };
  // Shared by the rows below, so that the forms of one command are all taken from the same
  // arguments.
  const std::vector<std::string> estimate = {"billing", "v1alpha1", "calculator", "estimate", "--help"};
  const std::vector<std::string> estimateBatch = {"billing", "v1alpha1", "calculator", "estimate-batch", "--help"};
  const std::vector<std::string> nodeGroupCreate = {"mk8s", "node-group", "create", "--help"};
  const std::vector<std::string> instanceCreate = {"compute", "instance", "create", "--help"};
  // Only node-group create appears in all four forms. No row sets TARVIX_OLD_HELP: the classic
  // listings of estimate, estimate-batch and node-group create are rows of the test above.
  const std::vector<LargeCase> cases = {
      {"billing/calculator_estimate_help.golden", estimate, Form::kPipe},
      {"billing/calculator_estimate_terminal_help.golden", estimate, Form::kTerminal},
      {"billing/calculator_estimate_batch_help.golden", estimateBatch, Form::kPipe},
      {"mk8s/node_group_create_help.golden", nodeGroupCreate, Form::kPipe},
      {"mk8s/node_group_create_terminal_help.golden", nodeGroupCreate, Form::kTerminal},
      {"mk8s/node_group_create_help_json.golden", nodeGroupCreate, Form::kJSON},
      {"mk8s/node_group_create_help_yaml.golden", nodeGroupCreate, Form::kYAML},
      {"instance_create_help.golden", instanceCreate, Form::kPipe},
      {"instance_create_help_json.golden", instanceCreate, Form::kJSON},
  };
  const std::string home = testing::MakeTempDir();
  // A pager that keeps what it is given.
  const std::string paged = home + "/paged";
  const std::string pager = home + "/pager.sh";
  // The script copies its standard input to the capture file, replacing what was there. The quotes
  // keep a path with spaces in one piece. The stream is a temporary, so the script is complete and
  // closed before it is run, and the chmod adds the execute permission that a newly written file
  // lacks.
  std::ofstream(pager) << "#!/bin/sh\ncat > '" << paged << "'\n";
  ::chmod(pager.c_str(), 0755);
  const char* update = std::getenv("TARVIX_UPDATE_GOLDEN");
  for (const LargeCase& c : cases) {
    const std::string path = std::string(TARVIX_SOURCE_DIR) + "/src/cli/api/tarvix/testdata/" + c.golden;
    std::string out;
    // The terminal form is judged by what the pager received, not by what appeared on the
    // terminal.
    if (c.form == Form::kTerminal) {
      std::map<std::string, std::string> env = testing::IsolatedEnv(home);
      env["TARVIX_PAGER"] = pager;
      // Drops the capture of the previous terminal case. Without this, a run that never started
      // the pager would be compared with the older text; with it, the file is missing, out stays
      // empty and the check after the branches fails. On the first case there is nothing to
      // remove, and the result is ignored.
      std::remove(paged.c_str());
      // What the terminal showed serves only as the failure message, since the listing itself goes
      // to the pager's file.
      auto [shown, code] = testing::RunOnTerminal(testing::TarvixBinary(), c.args, env);
      ASSERT_EQ(code, 0) << c.golden << ": " << shown;
      std::ifstream in(paged, std::ios::binary);
      std::stringstream buf;
      // Copies the whole file without translating line ends. If the file could not be opened,
      // nothing is inserted and the text is empty.
      buf << in.rdbuf();
      out = buf.str();
    } else {
      testing::ProcessOptions opts;
      opts.args = c.args;
      // Added to the copy in opts, so the shared argument lists stay as they are. The flag follows
      // --help: node-group create runs as "mk8s node-group create --help --format json".
      if (c.form == Form::kJSON) opts.args.insert(opts.args.end(), {"--format", "json"});
      if (c.form == Form::kYAML) opts.args.insert(opts.args.end(), {"--format", "yaml"});
      opts.env = testing::IsolatedEnv(home);
      auto r = testing::RunProcess(testing::TarvixBinary(), opts);
      ASSERT_EQ(r.exitCode, 0) << c.golden << ": " << r.err;
      out = r.out;
    }
    // Placed before the update branch so that an empty listing is never written as the expected
    // one, whichever form produced it.
    ASSERT_FALSE(out.empty()) << c.golden;
    if (update != nullptr && *update != '\0') {
      std::ofstream(path, std::ios::binary) << out;
      continue;
    }
    Result<std::string> golden = fs::ReadFile(path, io::kDocumentSizeLimit);
    ASSERT_TRUE(golden.ok()) << golden.error().Message();
    // Records the difference and goes on, so that the remaining forms are still compared.
    EXPECT_EQ(out, *golden) << c.golden;
  }
  testing::RemoveAll(home);
}

}  // namespace
}  // namespace tarvix

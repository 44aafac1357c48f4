/*
 * Pins down the text that MarshalPretty, SmartPrettyLabel and HumanDuration give: whole resources
 * against golden files, single rules against literals. Messages are written as JSON and turned
 * into protobuf messages by fromJSON, and each rendering gets the instant from now(), so the ages
 * in event tables do not move with the clock. The tests loop over tables of cases and pass the
 * case's name or input to the assertion, so a failure tells which row broke.
 */
#include "cli/custom/mk8s/pretty.h"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include "base/text/rfc3339.h"
#include "cli/output/table/golden_testing.h"
#include "tarvix/mk8s/v1/cluster.pb.h"
#include "tarvix/mk8s/v1/node_group.pb.h"

namespace tarvix::mk8s {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

const char* const kTestdata = "src/cli/custom/mk8s/testdata";

// Noon UTC, the instant the fixtures' event times are laid around: an event at 11:55 is 5m old.
// Moving it changes the golden files and the expected rows.
std::chrono::system_clock::time_point now() {
  // The cast brings the parsed time to the system clock's own tick, which differs between standard
  // libraries; without it a finer parsed time would not convert implicitly.
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      *text::ParseRFC3339("2026-03-01T12:00:00Z"));
}

template <class M>
M fromJSON(const std::string& json) {
  // A failed parse is a non-fatal failure: the message is still returned, perhaps partly filled,
  // and later comparisons may fail as well. With the default options an unknown field is an error,
  // so a field renamed in the schema shows up here first.
  M m;
  auto st = google::protobuf::util::JsonStringToMessage(json, &m);
  EXPECT_TRUE(st.ok()) << st.ToString();
  return m;
}

// A running cluster: flat metadata, maps with keys that sort as text, an
// empty message, a multi-line CA certificate and four events: one seen
// three times, a warning of seven lines, an error with its status, and one
// without a level or time.
::tarvix::mk8s::v1::Cluster fixtureCluster() {
  // In the raw string "\n" stays two characters, and it is the JSON parser that makes the line
  // break of it. The parser takes the schema's own field names besides the lowerCamelCase ones,
  // 64-bit integers as strings and enum values by name.
  return fromJSON<::tarvix::mk8s::v1::Cluster>(R"({
    "metadata": {"id": "mk8scluster-e00abc123", "parent_id": "project-e00test", "name": "prod",
                 "resource_version": "7", "created_at": "2026-02-27T10:04:05Z",
                 "labels": {"team": "ml", "10": "ten", "9": "nine"}},
    "spec": {"control_plane": {"version": "1.31", "subnet_id": "vpcsubnet-e00sub", "etcd_cluster_size": "3",
                               "endpoints": {"public_endpoint": {}}, "audit_logs": {}},
             "kube_network": {"service_cidrs": ["10.0.0.0/16"]}},
    "status": {"state": "RUNNING", "reconciling": true,
      "control_plane": {"version": "1.31.2",
                        "endpoints": {"public_endpoint": "https://203.0.113.7", "private_endpoint": "https://10.0.0.1"},
                        "auth": {"cluster_ca_certificate": "-----BEGIN CERTIFICATE-----\nMIIBdummy\n-----END CERTIFICATE-----\n"}},
      "events": [
        {"first_occurred_at": "2026-03-01T10:00:00Z", "occurrence_count": "3",
         "last_occurrence": {"occurred_at": "2026-03-01T11:55:00Z", "level": "INFO", "code": "NodeReady",
                             "message": "node is ready"}},
        {"first_occurred_at": "2026-03-01T11:00:00Z", "occurrence_count": "1",
         "last_occurrence": {"occurred_at": "2026-03-01T11:00:00Z", "level": "WARN", "code": "SlowStart",
                             "message": "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7"}},
        {"first_occurred_at": "2026-02-20T12:00:00Z", "occurrence_count": "12",
         "last_occurrence": {"occurred_at": "2026-02-28T09:00:00Z", "level": "ERROR", "code": "ReconcileFailed",
                             "message": "subnet lookup", "error": {"code": 5, "message": "subnet not found"}}},
        {"occurrence_count": "1", "last_occurrence": {"code": "Unknown"}}
      ]}
  })");
}

// A node group: a oneof count, lists of messages whose first field is a
// scalar, an empty message in a list, an empty-message item, a Duration and
// enums.
::tarvix::mk8s::v1::NodeGroup fixtureNodeGroup() {
  // The one event lies 90 seconds before now(), inside the range below two minutes that
  // HumanDuration gives in seconds alone. "600s" is the JSON form of a protobuf Duration.
  return fromJSON<::tarvix::mk8s::v1::NodeGroup>(R"({
    "metadata": {"id": "mk8snodegroup-e00ng", "parent_id": "mk8scluster-e00abc123", "name": "gpu",
                 "created_at": "2026-02-28T08:00:00Z"},
    "spec": {"version": "1.31", "fixed_node_count": "2",
      "template": {"metadata": {"labels": {"pool": "gpu"}},
                   "taints": [{"key": "gpu", "value": "true", "effect": "NO_SCHEDULE"}],
                   "resources": {"platform": "gpu-h100-sxm", "preset": "1gpu-16vcpu-200gb"},
                   "network_interfaces": [{"public_ip_address": {}, "subnet_id": "vpcsubnet-e00sub"}],
                   "cloud_init_user_data": "#cloud-config\nruncmd:\n  - echo hi\n"},
      "auto_repair": {"conditions": [{"type": "Ready", "status": "FALSE", "timeout": "600s"}]}},
    "status": {"state": "PROVISIONING", "version": "1.31.2", "target_node_count": "2", "node_count": "1",
      "events": [{"first_occurred_at": "2026-03-01T11:58:30Z", "occurrence_count": "1",
                  "last_occurrence": {"occurred_at": "2026-03-01T11:58:30Z", "level": "DEBUG", "code": "Scale",
                                     "message": "scaling up"}}]}
  })");
}

TEST(PrettyTest, Goldens) {
  struct Case {
    const char* golden;
    // Points to one of the fixtures below, which live until the loop is done.
    const google::protobuf::Message* message;
    int64_t limit;
    bool color;
  };
  const auto cluster = fixtureCluster();
  const auto nodeGroup = fixtureNodeGroup();
  // The cluster runs with limits 5 and 0 because its seven-line warning is cut by the first and
  // whole with the second; the node group's only event has one line, so one limit is enough.
  const Case cases[] = {
      {"cluster.golden", &cluster, 5, false},
      {"cluster_color.golden", &cluster, 5, true},
      {"cluster_whole_messages.golden", &cluster, 0, false},
      {"node_group.golden", &nodeGroup, 5, false},
      {"node_group_color.golden", &nodeGroup, 5, true},
  };
  for (const Case& c : cases) {
    const std::string got = MarshalPretty(*c.message, PrettyOptions{c.limit, c.color, now()});
    output::testing::ExpectMatchesGolden(kTestdata, c.golden, got);
    if (!c.color) {
      // The first byte starts a terminal escape sequence and the second occurs in no valid UTF-8,
      // so neither belongs in plain output. The check is apart from the comparison, since a golden
      // file recorded with such a byte would match it.
      EXPECT_EQ(got.find('\x1b'), std::string::npos) << c.golden;
      EXPECT_EQ(got.find('\xff'), std::string::npos) << c.golden;
    }
  }
}

TEST(PrettyTest, Labels) {
  struct Case {
    const char* name;
    const char* want;
  };
  // Some words get a spelling of their own, such as ID, IPv4 and GPU, while "ca" is treated as a
  // plain word. A run of capitals gives up its last letter to the next word, as in "HTTP Server",
  // yet "ABc" stays one word. Repeated or leading underscores leave no empty words.
  const Case cases[] = {
      {"parent_id", "Parent ID"},
      {"created_at", "Created At"},
      {"cluster_ca_certificate", "Cluster Ca Certificate"},
      {"ipv4_address", "IPv4 Address"},
      {"k8s_version", "K8s Version"},
      {"HTTPServer", "HTTP Server"},
      {"ABc", "Abc"},
      {"publicIPAddress", "Public IP Address"},
      {"max-surge", "Max Surge"},
      {"__double__under", "Double Under"},
      {"dotted.name", "dotted.name"},
      {"gpu_cluster", "GPU Cluster"},
  };
  for (const Case& c : cases) EXPECT_EQ(SmartPrettyLabel(c.name), c.want) << c.name;
}

TEST(PrettyTest, HumanDurations) {
  struct Case {
    std::chrono::nanoseconds d;
    const char* want;
  };
  // The cases sit on the borders where the form changes, and what is left over is dropped, not
  // rounded: 17519 hours are 729.96 days and give "729d", one hour more is 730 days and gives
  // "2y", a year being 365 days. -1.5s is cut towards zero to -1 second, which is not below -1s,
  // so it gives "0s".
  const Case cases[] = {
      {-seconds(2), "<invalid>"},
      {-std::chrono::milliseconds(1500), "0s"},
      {seconds(0), "0s"},
      {seconds(119), "119s"},
      {seconds(120), "2m"},
      {minutes(3) + seconds(20), "3m20s"},
      {minutes(9) + seconds(59), "9m59s"},
      {minutes(10) + seconds(30), "10m"},
      {hours(1) + minutes(55), "115m"},
      {hours(3), "3h"},
      {hours(5) + minutes(12), "5h12m"},
      {hours(47) + minutes(59), "47h"},
      {hours(48), "2d"},
      {hours(76), "3d4h"},
      {hours(192), "8d"},
      {hours(17519), "729d"},
      {hours(17520), "2y"},
      {hours(17520 + 15 * 24), "2y15d"},
      {hours(70080), "8y"},
  };
  for (const Case& c : cases) EXPECT_EQ(HumanDuration(c.d), c.want) << c.d.count();
}

// The age column and the cut of long messages, one event at a time.
TEST(PrettyTest, EventRows) {
  struct Case {
    const char* name;
    std::string event;  // one RecurrentResourceEvent as JSON
    int64_t limit;
    std::string wantRow;    // the event's line(s) of the table, indented
    bool wantInfo;
  };
  // In the first row the age is counted from the last occurrence, 11:55 to noon, so 5m, and "over"
  // spans the first to the last, 10:00 to 11:55, so 115m. For the cut, "1\n2\n" splits into three
  // pieces, the last one empty, which is over a limit of 2.
  const Case cases[] = {
      {"seen three times", R"({"first_occurred_at":"2026-03-01T10:00:00Z","occurrence_count":"3",
        "last_occurrence":{"occurred_at":"2026-03-01T11:55:00Z","level":"INFO","code":"R","message":"m"}})",
       5, "   Normal  R       5m (x3 over 115m)  m\n", false},
      {"seen once", R"({"first_occurred_at":"2026-03-01T11:55:00Z","occurrence_count":"1",
        "last_occurrence":{"occurred_at":"2026-03-01T11:55:00Z","level":"INFO","code":"R","message":"m"}})",
       5, "   Normal  R       5m   m\n", false},
      {"level 0 and no time", R"({"last_occurrence":{"code":"R","message":"m"}})", 5,
       "   <unknown>  R       <unknown>  m\n", false},
      {"exactly five lines are not cut", R"({"last_occurrence":{"level":"WARN","message":"1\n2\n3\n4\n5"}})", 5,
       "   Warning          <unknown>  1\n                               2\n                               3\n"
       "                               4\n                               5\n",
       false},
      {"a trailing line break counts", R"({"last_occurrence":{"level":"WARN","message":"1\n2\n"}})", 2,
       "   Warning          <unknown>  1\n                               2\n                               ...\n",
       true},
      {"six pieces over a limit of five", R"({"last_occurrence":{"level":"WARN","message":"1\n2\n3\n4\n5\n"}})", 5,
       "   Warning          <unknown>  1\n                               2\n                               3\n"
       "                               4\n                               5\n                               ...\n",
       true},
      {"status alone", R"({"last_occurrence":{"level":"ERROR","error":{"code":16,"message":"expired"}}})", 5,
       "   Error          <unknown>  Unauthenticated: expired\n", false},
      {"status without message, unnamed code", R"({"last_occurrence":{"level":"ERROR","message":"m","error":{"code":42}}})",
       5, "   Error          <unknown>  m (Code(42))\n", false},
  };
  for (const Case& c : cases) {
    // The event is wrapped in a status with no other field set, so the table is the whole output
    // and starts at its first byte.
    auto status = fromJSON<::tarvix::mk8s::v1::ClusterStatus>(R"({"events":[)" + c.event + "]}");
    const std::string got = MarshalPretty(status, PrettyOptions{c.limit, false, now()});
    const std::string head = "Events:\n   Type";
    // Fatal, because the searches below rely on the table being there.
    ASSERT_EQ(got.rfind(head, 0), 0u) << c.name << ":\n" << got;
    // The header and the dashes, then the event.
    size_t start = got.find('\n', got.find("----")) + 1;
    // The note follows a blank line and is there only when a message was cut, so finding it also
    // answers wantInfo.
    size_t end = got.find("\n\nInfo:");
    // Neither slice holds the row's final line break, as the output has none at its end and the
    // search stops before it; it is added back to match wantRow.
    std::string row = got.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    EXPECT_EQ(row, c.wantRow) << c.name << ":\n" << got;
    EXPECT_EQ(end != std::string::npos, c.wantInfo) << c.name << ":\n" << got;
  }
}

// Zero values are not present; a set message without set fields is "{}";
// a string with line breaks is a block one level deeper, its trailing line
// break giving an empty last line.
TEST(PrettyTest, PresenceAndBlocks) {
  // The zeros and STATE_UNSPECIFIED are defaults, which the message can't tell from absent fields,
  // while audit_logs and kube_network are messages and count as set even when empty.
  auto cluster = fromJSON<::tarvix::mk8s::v1::Cluster>(R"({
    "metadata": {"id": "mk8scluster-e00x", "name": "n", "resource_version": "0"},
    "spec": {"control_plane": {"audit_logs": {}, "etcd_cluster_size": "0"}, "kube_network": {}},
    "status": {"state": "STATE_UNSPECIFIED", "control_plane": {"auth": {"cluster_ca_certificate": "a\nb\n"}}}
  })");
  // Values are aligned within their own block: "ID:" is padded to the width of "Name:", but "Audit
  // Logs:" does not reach to "Kube Network:". The last line keeps its eight blanks of indentation,
  // so trimming the output would fail here.
  EXPECT_EQ(MarshalPretty(cluster, PrettyOptions{5, false, now()}),
            "ID:    mk8scluster-e00x\n"
            "Name:  n\n"
            "Spec:\n"
            "  Control Plane:\n"
            "    Audit Logs:  {}\n"
            "  Kube Network:  {}\n"
            "Status:\n"
            "  Control Plane:\n"
            "    Auth:\n"
            "      Cluster Ca Certificate:  |\n"
            "        a\n"
            "        b\n"
            "        ");
}

}  // namespace
}  // namespace tarvix::mk8s

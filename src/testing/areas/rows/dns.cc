// The DNS area's rows: zones and records of dns v1, served under one address
// name, and the parent-ID fill of their clients.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace dns_rows {
namespace {

// The closing dot is part of the value, so a short name can be appended as it is: v1 + "Zone"
// gives "tarvix.dns.v1.Zone". The string is built during static initialization, so DNSRows must
// not be called from a static initializer of another translation unit, where this one may not be
// built yet.
const std::string v1 = "tarvix.dns.v1.";

// Fills members, methods, fields, enums and oneofs by plain assignment. Rows already in those
// lists would be lost, so the lists must still be empty when this is called.
void AddShapes(AreaRows& rows) {
  // Where numbers are given, an entry holds the member's name, its number and the oneof it belongs
  // to. The vpc entry with "scope" therefore goes with the ZoneSpec.scope row under oneofs, and
  // the two must change together. The two service rows pass names without numbers.
  rows.members = {
      NamesInOrder(v1 + "RecordService", {"Get", "GetByName", "List", "Create", "Update", "Delete"}),
      NamesInOrder(v1 + "ZoneService",
                   {"Get", "GetByName", "List", "ListAggregated", "ListByNetwork", "Create", "Update", "Delete"}),
      // Number 5 is not used; the scope member and the SOA settings sit far up.
      {v1 + "RecordSpec",
       {{"relative_name", 1, ""}, {"type", 2, ""}, {"ttl", 3, ""}, {"data", 4, ""}, {"deletion_protection", 6, ""}}},
      {v1 + "ZoneSpec", {{"domain_name", 1, ""}, {"vpc", 12, "scope"}, {"soa_spec", 30, ""}}},
      {v1 + "SoaSpec", {{"negative_ttl", 30, ""}}},
      {v1 + "ZoneStatus", {{"record_count", 20, ""}, {"reconciling", 100, ""}}},
      {v1 + "RecordStatus", {{"zone_domain_name", 1, ""}, {"effective_fqdn", 2, ""}, {"reconciling", 100, ""}}},
      {v1 + "ListZonesRequest", {{"parent_id", 1, ""}, {"page_size", 2, ""}, {"page_token", 3, ""}, {"region", 4, ""}}},
      {v1 + "DeleteRecordRequest", {{"id", 1, ""}, {"resource_version", 2, ""}, {"force", 3, ""}}},
  };

  // Both GetByName methods take this request of the common package, so it is spelled in full and
  // not built from v1. No field row below gives its parent a kind, which agrees with the fill
  // cases: a record looked up by name takes a project ID as parent, although a record's own parent
  // kind is dnszone.
  const std::string kByName = "tarvix.common.v1.GetByNameRequest";
  // Designated initializers must keep the declaration order of the row type, and a member left out
  // keeps its default. ListByNetwork and ListAggregated share an output type but differ in
  // paginated, so the value can't be derived from the response and is stated per method.
  rows.methods = {
      {.method = v1 + "ZoneService.ListByNetwork",
       .input = v1 + "ListZonesByNetworkRequest",
       .output = v1 + "ListZonesResponse",
       .paginated = true,
       .updater = false},
      {.method = v1 + "ZoneService.ListAggregated",
       .input = v1 + "ListAggregatedZonesRequest",
       .output = v1 + "ListZonesResponse",
       .paginated = false},
      {.method = v1 + "ZoneService.GetByName", .input = kByName, .output = v1 + "Zone"},
      {.method = v1 + "RecordService.GetByName", .input = kByName, .output = v1 + "Record"},
  };

  const auto kImmutable = IMMUTABLE;
  // The kind of an ID is the part before its dash. ListZonesRequest.parent_id has the kind
  // project, so project-e00proj fits and dnszone-e00zone does not. The fill cases in AddFill rest
  // on the same kinds, so a kind changed here has to be changed there too. Metadata is required in
  // the create requests and optional in the update requests, though both carry the same parent
  // kind.
  rows.fields = {
      {.field = v1 + "RecordSpec.relative_name", .behaviors = Behaviors{kImmutable}, .required = true},
      {.field = v1 + "RecordSpec.type", .behaviors = Behaviors{kImmutable}, .required = true},
      {.field = v1 + "RecordSpec.data", .behaviors = Behaviors{}, .required = true},
      {.field = v1 + "RecordSpec.ttl", .behaviors = Behaviors{}, .required = false},
      {.field = v1 + "ZoneSpec.domain_name", .behaviors = Behaviors{kImmutable}, .required = true},
      {.field = v1 + "VpcZoneScope.primary_network_id",
       .behaviors = Behaviors{kImmutable},
       .idKinds = Strings{"vpcnetwork"},
       .required = true},
      {.field = v1 + "Record.metadata", .idKinds = Strings{}, .parentKinds = Strings{"dnszone"}},
      {.field = v1 + "Zone.metadata", .idKinds = Strings{}, .parentKinds = Strings{"project"}},
      {.field = v1 + "GetRecordRequest.id", .idKinds = Strings{"dnsrecord"}, .required = true},
      {.field = v1 + "DeleteRecordRequest.id", .idKinds = Strings{"dnsrecord"}, .required = true},
      {.field = v1 + "ListRecordsRequest.parent_id", .idKinds = Strings{"dnszone"}, .required = true},
      {.field = v1 + "CreateRecordRequest.metadata", .parentKinds = Strings{"dnszone"}, .required = true},
      {.field = v1 + "UpdateRecordRequest.metadata", .parentKinds = Strings{"dnszone"}, .required = false},
      {.field = v1 + "GetZoneRequest.id", .idKinds = Strings{"dnszone"}, .required = true},
      {.field = v1 + "DeleteZoneRequest.id", .idKinds = Strings{"dnszone"}, .required = true},
      {.field = v1 + "ListZonesRequest.parent_id", .idKinds = Strings{"project"}, .required = true},
      {.field = v1 + "ListAggregatedZonesRequest.parent_id", .idKinds = Strings{"project"}, .required = true},
      {.field = v1 + "ListZonesByNetworkRequest.network_id", .idKinds = Strings{"vpcnetwork"}, .required = true},
      {.field = v1 + "CreateZoneRequest.metadata", .parentKinds = Strings{"project"}, .required = true},
      {.field = v1 + "UpdateZoneRequest.metadata", .parentKinds = Strings{"project"}, .required = false},
      {.field = v1 + "CreateZoneRequest.spec", .required = true, .messageType = v1 + "ZoneSpec"},
  };

  // These are the schema's own numbers, not the type codes of the DNS protocol: AAAA is 2 here and
  // 28 on the wire, and only a few, such as A with 1, coincide. Don't "correct" them against the
  // protocol's registry.
  rows.enums = {
      {v1 + "RecordSpec.RecordType",
       {{"RECORD_TYPE_UNSPECIFIED", 0},
        {"A", 1},
        {"AAAA", 2},
        {"PTR", 3},
        {"CNAME", 4},
        {"MX", 5},
        {"TXT", 6},
        {"SRV", 7},
        {"NS", 8},
        {"SOA", 9},
        {"CAA", 10},
        {"SVCB", 11},
        {"HTTPS", 12}}},
  };
  rows.oneofs = {{.oneof = v1 + "ZoneSpec.scope", .members = Strings{"vpc"}, .required = true}};
}

void AddTexts(AreaRows& rows) {
  using Match = CommentRow::Match;
  // A row without a third value uses the default match. The long texts are given in part and say
  // so with kPrefix or kContains. RecordSpec.data has two rows because the text between its
  // opening and its link is left out. Adjacent literals join without a separator, so the space
  // before a closing quote is part of the text.
  rows.comments = {
      {v1 + "ZoneService", "Service for managing DNS zones (`Zone` resources)."},
      {v1 + "RecordService", "Service for managing DNS records (`Record` resources)."},
      {v1 + "ZoneService.GetByName",
       "Gets the DNS zone by its parent IAM container (`metadata.parent_id`) and `metadata.name`."},
      {v1 + "ZoneService.ListAggregated", "Lists DNS zones within the specified parent across available regions."},
      {v1 + "RecordService.GetByName",
       "Gets the DNS record by its parent DNS zone (`metadata.parent_id`) and `metadata.name`."},
      {v1 + "GetZoneRequest.id", "Zone ID."},
      {v1 + "GetRecordRequest.id", "Record ID."},
      {v1 + "ListZonesByNetworkRequest.network_id", "Network ID."},
      {v1 + "SoaSpec.negative_ttl",
       "Specifies TTL, in seconds, for caching `NXDOMAIN` (\"record not found\") DNS responses from this zone "
       "(*negative caching*)\n",
       Match::kPrefix},
      {v1 + "RecordSpec.type", "Record type."},
      // The blank second line and the link of the data text stay.
      {v1 + "RecordSpec.data", "Record data in text format\n\nThis should be the RDATA part of this Resource Record's\n",
       Match::kPrefix},
      {v1 + "RecordSpec.data", "[presentation (zonefile) format](https://www.rfc-editor.org/rfc/rfc9499.html",
       Match::kContains},
      {v1 + "CreateZoneRequest.metadata",
       "Metadata for the DNS zone to create\nThe only required field is `metadata.parent_id`, which must be set to "
       "the ID of this zone's parent IAM container."},
      {v1 + "UpdateRecordRequest.spec", "New specification for the DNS record."},
      {v1 + "Record.metadata", ""},
  };
}

// Fills the parent-ID cases and the reset-mask cases, again by assignment. The cases are plain
// data: a label, the inputs, and what the outcome must or must not hold.
void AddFill(AreaRows& rows) {
  // Call paths have a slash before the method, while the method rows use a dot. The paths are
  // written out in full, so a change to v1 does not reach them.
  const std::string kZoneList = "/tarvix.dns.v1.ZoneService/List";
  const std::string kRecordList = "/tarvix.dns.v1.RecordService/List";
  // After the label come the parent ID, the tenant ID, the call path, the request body, a text the
  // sent request must hold and one it must not. With parent dnszone-e00zone and tenant
  // project-e00tnt, the zone list skips the parent, whose kind is wrong, and sends the tenant ID.
  // The network case forbids "project-", which rules out both of its IDs at once. The record
  // update case offers two IDs of the accepted kind, so a missing parent_id there comes from the
  // method and not from the kind.
  rows.parentFill = {
      {"zone list takes a project parent and leaves the tenant alone", "project-e00proj", "project-e00tnt",
       kZoneList, "", R"("parent_id":"project-e00proj")", "e00tnt"},
      {"zone list falls back to a project-kind tenant ID", "dnszone-e00zone", "project-e00tnt", kZoneList, "",
       R"("parent_id":"project-e00tnt")", ""},
      {"zone list sends no parent when neither ID is a project", "dnszone-e00zone", "tenant-e00tnt", kZoneList, "",
       "", "parent_id"},
      {"aggregated zone list takes a project parent", "project-e00proj", "", "/tarvix.dns.v1.ZoneService/ListAggregated",
       "", R"("parent_id":"project-e00proj")", ""},
      {"zones by network fill nothing", "project-e00proj", "project-e00tnt", "/tarvix.dns.v1.ZoneService/ListByNetwork",
       R"({"network_id":"vpcnetwork-e00net"})", R"("network_id":"vpcnetwork-e00net")", "project-"},
      {"record list takes a zone parent only", "dnszone-e00zone", "tenant-e00tnt", kRecordList, "",
       R"("parent_id":"dnszone-e00zone")", ""},
      {"record list skips a project parent", "project-e00proj", "tenant-e00tnt", kRecordList, "", "", "parent_id"},
      {"record by name takes the parent of any kind", "project-e00proj", "", "/tarvix.dns.v1.RecordService/GetByName",
       R"({"name":"www"})", R"("parent_id":"project-e00proj")", ""},
      {"zone by name falls back to a parsable tenant ID", "not an ID", "tenant-e00tnt",
       "/tarvix.dns.v1.ZoneService/GetByName", R"({"name":"corp"})", R"("parent_id":"tenant-e00tnt")", ""},
      {"zone create builds metadata for a project parent", "project-e00proj", "", "/tarvix.dns.v1.ZoneService/Create",
       "", R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"zone create: the parent ID wins over the tenant ID", "project-e00proj", "project-e00tnt",
       "/tarvix.dns.v1.ZoneService/Create", "", R"("metadata":{"parent_id":"project-e00proj"})", "e00tnt"},
      {"zone create adds no metadata without an accepted ID", "dnszone-e00zone", "tenant-e00tnt",
       "/tarvix.dns.v1.ZoneService/Create", "", "", "metadata"},
      {"record create takes a zone parent", "dnszone-e00zone", "project-e00tnt", "/tarvix.dns.v1.RecordService/Create",
       "", R"("metadata":{"parent_id":"dnszone-e00zone"})", ""},
      {"record update fills nothing", "dnszone-e00zone", "dnszone-e00tnt", "/tarvix.dns.v1.RecordService/Update",
       R"({"metadata":{"id":"dnsrecord-e00rec"}})", R"("id":"dnsrecord-e00rec")", "parent_id"},
  };
  // The body sets ttl alone under spec, which leaves the other spec fields for the computed mask
  // to deal with. The quoted number is valid, since protobuf's JSON form accepts integers as
  // strings.
  const std::string kRecordUpdate = R"({"metadata":{"id":"dnsrecord-e00rec"},"spec":{"ttl":"300"}})";
  // The fourth value is the caller's own mask and the last is a name expected in the computed one.
  // The computed cases look for a field the body does not set: deletion_protection beside a ttl of
  // 300, and vpc beside a negative_ttl of 60. Setting that field in the body would defeat the
  // case.
  rows.resetMasks = {
      {"record: computed from the request", "/tarvix.dns.v1.RecordService/Update", kRecordUpdate, "", "deletion_protection"},
      {"record: the caller's own", "/tarvix.dns.v1.RecordService/Update", kRecordUpdate, "spec.data", ""},
      {"zone: computed from the request", "/tarvix.dns.v1.ZoneService/Update",
       R"({"metadata":{"id":"dnszone-e00zone"},"spec":{"soa_spec":{"negative_ttl":"60"}}})", "", "vpc"},
  };
}

}  // namespace
}  // namespace dns_rows

// Builds a fresh AreaRows on each call and returns it by value, so a caller may change its copy
// freely. The using directive sits inside the function to keep the helper names out of the
// surrounding namespace.
AreaRows DNSRows() {
  using namespace dns_rows;
  AreaRows rows;
  rows.area = "dns";
  // The prefix ends before the version and so covers the names built from v1. Its closing dot
  // keeps out a package whose name merely begins with the same letters.
  rows.addresses = {{"tarvix.dns.", "dns"}};
  // The three helpers write to separate lists, so their order does not matter. A new helper that
  // assigns to a list used by one of them would replace its rows.
  AddShapes(rows);
  AddTexts(rows);
  AddFill(rows);
  // DNS requests and responses are logged in full.
  rows.redacts = {{v1 + "Record", false}, {v1 + "CreateZoneRequest", false}, {v1 + "ListRecordsResponse", false}};
  return rows;
}

}  // namespace tarvix::areas

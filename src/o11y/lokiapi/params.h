// The parameter records of the log API operations. Optional fields are sent
// only when set (an unset one leaves no trace, not even its name); required
// strings are always sent, also when empty. Nothing is checked before
// sending: the server judges the values.
#pragma once

#include <string>
#include <vector>

#include "o11y/lokiapi/optional.h"
#include "o11y/lokiapi/scalars.h"

namespace tarvix::lokiapi {

struct QueryParams {
  OptString Query;
  OptString BaseQuery;
  // Sending hinges on Set, not on the value: SetTo(0) is sent as 0, and only an unset Limit is
  // left out.
  OptInt Limit;
  OptString Time;
  // The member has the same name as its value type, so inside this struct the type has to be
  // written lokiapi::Direction.
  OptDirection Direction;
  OptString XQueryTags;
  OptString XTarvixGrafana;
  OptString XRegion;
  OptString XTimeNowMoment;
};
// Inherits the fields, so it can be passed wherever a const QueryParams& is taken. Copying it into
// a plain QueryParams value drops XLoggingIsPublic.
struct QueryLocalParams : QueryParams {
  // Three states: unset sends nothing, while SetTo(false) sends an explicit false.
  OptBool XLoggingIsPublic;
};

struct QueryRangeParams {
  // Start and End have no Set flag. A record left at its defaults sends both as empty text, so
  // fill them in before the call.
  std::string Start;
  std::string End;
  // Independent of Start and End: setting it neither clears nor replaces them, and all three can
  // go out together.
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  OptPrometheusDuration Step;
  OptInt Limit;
  OptDirection Direction;
  OptString XQueryTags;
  OptString XTarvixGrafana;
  OptString XRegion;
  OptString XTimeNowMoment;
};
struct QueryRangeLocalParams : QueryRangeParams {
  OptBool XLoggingIsPublic;
};

struct LabelsParams {
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  OptString XQueryTags;
  OptString XRegion;
  OptString XTimeNowMoment;
};
struct LabelsLocalParams : LabelsParams {
  OptBool XLoggingIsPublic;
};

struct LabelValuesParams {
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  std::string Name;  // the path segment; escaped on the wire
  OptString XQueryTags;
  OptString XRegion;
  OptString XTimeNowMoment;
};
struct LabelValuesLocalParams : LabelValuesParams {
  OptBool XLoggingIsPublic;
};

struct SeriesParams {
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  // There is no Set flag here, so an empty vector is the only way to say "no matcher" and yields
  // no pairs.
  std::vector<std::string> Match;  // one match[] pair per element
  OptString BaseQuery;
  OptString XRegion;
  OptString XTimeNowMoment;
};
struct SeriesLocalParams : SeriesParams {
  OptBool XLoggingIsPublic;
};

// Has no Since, unlike the label and series records, so the interval is given by Start and End
// alone.
struct StatsParams {
  std::string Start;
  std::string End;
  OptString Query;
  OptString BaseQuery;
  OptString XRegion;
  OptString XTimeNowMoment;
};
struct StatsLocalParams : StatsParams {
  OptBool XLoggingIsPublic;
};

struct IndexVolumeParams {
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  OptInt Limit;
  OptString TargetLabels;  // one value, commas included
  OptString AggregateBy;
  OptString XRegion;
};

// Has the fields of IndexVolumeParams plus Step, but is a separate type: neither converts to the
// other, and a field added to one must be added to the other by hand.
struct IndexVolumeRangeParams {
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  OptPrometheusDuration Step;
  OptInt Limit;
  OptString TargetLabels;
  OptString AggregateBy;
  OptString XRegion;
};

struct PatternsParams {
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  OptPrometheusDuration Step;
  OptString XRegion;
};

struct DetectedFieldsParams {
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  OptString XRegion;
};

struct DetectedLabelsParams {
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  OptString XRegion;
};

struct DetectedFieldValuesParams {
  // Comes first here but after BaseQuery in LabelValuesParams. Name, Start and End are all
  // std::string, so positional initialisers in the wrong order still compile.
  std::string Name;  // the path segment
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  OptString XRegion;
};

struct DrilldownLimitsParams {
  OptString XRegion;
};

struct BucketsParams {
  std::string Workspace;  // the path segment
  OptString XRegion;
};
struct BucketsLocalParams : BucketsParams {
  OptBool XLoggingIsPublic;
};

struct WorkspacesParams {
  OptString XRegion;
};

struct CreateZORPCommandParams {
  // Not wrapped in Opt, so it has no unset state; choose it explicitly.
  CreateZORPCommandCommandType CommandType;
  OptString Query;
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptPrometheusDuration Step;
  OptString XRegion;
  // Free text, whereas Since and Step are typed durations.
  OptString Interval;
  OptString Resolution;
  OptString QueryType;
};

struct CreateYTQueryParams {
  std::string QueryEngine;
  std::string Start;
  std::string End;
  OptPrometheusDuration Since;
  OptString Query;
  OptString BaseQuery;
  OptPrometheusDuration Step;
  OptInt Limit;
  OptDirection Direction;
  OptString XQueryTags;
  OptString XRegion;
  OptString Interval;
  OptString QueryType;
  OptString Resolution;
};

}  // namespace tarvix::lokiapi

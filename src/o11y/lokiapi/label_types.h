// The answers to label and series requests: label names (Labels), the
// values of one label (Values) and series as label maps (Maps).
#pragma once

#include "o11y/lokiapi/data_list.h"
#include "o11y/lokiapi/headers.h"

namespace tarvix::lokiapi {

inline constexpr char kLabelsName[] = "Labels";
inline constexpr char kValuesName[] = "Values";
inline constexpr char kMapsName[] = "Maps";
inline constexpr char kMapsDataItemName[] = "MapsDataItem";

// One series: label name to label value.
using MapsDataItem = StringMap<kMapsDataItemName>;

using Labels = DataList<std::string, kLabelsName>;
using Values = DataList<std::string, kValuesName>;
using Maps = DataList<MapsDataItem, kMapsName>;

using LabelsHeaders = QueryIDResponseHeaders<Labels>;
using ValuesHeaders = QueryIDResponseHeaders<Values>;
using MapsHeaders = ResponseHeaders<Maps>;

}  // namespace tarvix::lokiapi

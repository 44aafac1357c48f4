// Enum value names in any letter case.
#pragma once

#include <string_view>

namespace google::protobuf {
class EnumDescriptor;
class EnumValueDescriptor;
}  // namespace google::protobuf

namespace tarvix::inputdecode {

// The first value of the enum, in declaration order, whose name equals text
// under Unicode case folding ("running", "Running" and "RUNNING" all find
// RUNNING); nullptr when there is none.
const google::protobuf::EnumValueDescriptor* lookupEnumValueName(
    const google::protobuf::EnumDescriptor* type, std::string_view text);

}  // namespace tarvix::inputdecode

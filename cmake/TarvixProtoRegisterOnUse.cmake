# cmake -DSOURCE=<file.pb.cc> -P TarvixProtoRegisterOnUse.cmake
#
# Drops the static initialiser with which a protoc-generated .pb.cc registers
# its schema file in protobuf's generated pool at program start. Registering
# parses the whole file, so doing it for every linked file makes start-up grow
# with the schema. Without it a file is registered when it is first needed:
# by protobuf itself on the first reflection use of one of its types, and by
# sdk/schemadocs/schema_pool.h for lookups by name.
#
# Exactly one initialiser is expected: a file without it (or with several)
# means protoc's output has changed, and the build stops rather than link a
# file that registers itself anyway, or never.
if(NOT SOURCE)
  message(FATAL_ERROR "SOURCE is not set")
endif()
file(READ "${SOURCE}" text)
set(runner_re "PROTOBUF_ATTRIBUTE_INIT_PRIORITY2 static ::_pbi::AddDescriptorsRunner [A-Za-z0-9_]+\\(&[A-Za-z0-9_]+\\);\n")
# (A match holds a ";", which would split it as a list item: count the
# declarations by their start.)
string(REGEX MATCHALL "static ::_pbi::AddDescriptorsRunner " runners "${text}")
list(LENGTH runners count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${SOURCE}: expected one AddDescriptorsRunner, found ${count}")
endif()
string(REGEX REPLACE "// Force running AddDescriptors\\(\\) at dynamic initialization time.\n${runner_re}"
       "// Registered on first use, not at start-up.\n" text "${text}")
string(FIND "${text}" "AddDescriptorsRunner" left)
if(NOT left EQUAL -1)
  message(FATAL_ERROR "${SOURCE}: the AddDescriptorsRunner is not where it was expected")
endif()
file(WRITE "${SOURCE}" "${text}")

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
#
# It also gives the two file-level tables that protoc names alike in every
# file a name of the file's own, so that the schema archive can compile
# several files in one compiler run.
#
# And it leaves out of the file's list of imports to register with it those
# that only declare options (option_imports below): a schema file's
# descriptors never refer to their types, as the options are read into the
# generated option types, and registering them with every file would parse
# them on every run that looks at a schema. They are registered when one of
# their own types is used.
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

# The file's own suffix, as its other file-level names have it.
if(NOT text MATCHES "static ::_pbi::once_flag descriptor_table_([A-Za-z0-9_]+)_once;")
  message(FATAL_ERROR "${SOURCE}: no descriptor table found")
endif()
set(id ${CMAKE_MATCH_1})
set(renamed 0)
# Pairs of "from|to"; a file has either the arrays or the null pointers.
foreach(pair
    "::_pbi::MigrationSchema schemas[]|::_pbi::MigrationSchema schemas_${id}[]"
    "::_pbi::MigrationSchema* schemas = nullptr|::_pbi::MigrationSchema* schemas_${id} = nullptr"
    "::_pb::Message* const file_default_instances[]|::_pb::Message* const file_default_instances_${id}[]"
    "::_pb::Message* const* file_default_instances = nullptr|::_pb::Message* const* file_default_instances_${id} = nullptr"
    "\n    schemas, file_default_instances, |\n    schemas_${id}, file_default_instances_${id}, ")
  string(FIND "${pair}" "|" bar)
  string(SUBSTRING "${pair}" 0 ${bar} from)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${pair}" ${after} -1 to)
  string(FIND "${text}" "${from}" found)
  if(NOT found EQUAL -1)
    string(REPLACE "${from}" "${to}" text "${text}")
    math(EXPR renamed "${renamed} + 1")
  endif()
endforeach()
string(FIND "${text}" "schemas_${id}, file_default_instances_${id}, " table)
if(NOT renamed EQUAL 3 OR table EQUAL -1)
  message(FATAL_ERROR "${SOURCE}: the file-level tables are not where they were expected")
endif()

# The imports that declare options only, by the name protoc gives their
# descriptor tables.
set(option_imports
    descriptor_table_buf_2fvalidate_2fvalidate_2eproto
    descriptor_table_tarvix_2fannotations_2eproto)
# "deps[N] = {" up to the first "};": only table addresses stand between.
if(text MATCHES "descriptor_table_${id}_deps\\[[0-9]+\\] = {\n[^}]*};")
  set(deps "${CMAKE_MATCH_0}")
  set(kept "${deps}")
  foreach(table IN LISTS option_imports)
    # A null entry is skipped as a weak import's is.
    string(REPLACE "  &::${table},\n" "  nullptr,  // ${table}: options only\n" kept "${kept}")
  endforeach()
  string(REPLACE "${deps}" "${kept}" text "${text}")
endif()
file(WRITE "${SOURCE}" "${text}")

# tarvix_protoc(OUT_VAR <var> PROTO <file> IMPORT_ROOT <dir> OUT_DIR <dir>
#               [IMPORT_DIRS <dir>...] [GRPC] [REGISTER_ON_USE])
#   One protoc run for one .proto file (its path below IMPORT_ROOT decides the
#   generated names: tarvix/x.proto gives OUT_DIR/tarvix/x.pb.{h,cc}). GRPC adds
#   the service stubs. REGISTER_ON_USE drops the file's registration at
#   program start (see TarvixProtoRegisterOnUse.cmake): only for files that
#   sdk/schemadocs indexes, so that lookups by name find them. The generated
#   .cc files are appended to <var>.
#   protoc writes a depfile, so a file is regenerated when it or anything it
#   imports changes, and only then.
include_guard(GLOBAL)

find_program(TARVIX_PROTOC protoc REQUIRED)
find_program(TARVIX_GRPC_CPP_PLUGIN grpc_cpp_plugin REQUIRED)

function(tarvix_protoc)
  cmake_parse_arguments(ARG "GRPC;REGISTER_ON_USE" "OUT_VAR;PROTO;IMPORT_ROOT;OUT_DIR" "IMPORT_DIRS" ${ARGN})
  file(RELATIVE_PATH rel ${ARG_IMPORT_ROOT} ${ARG_PROTO})
  string(REGEX REPLACE "\\.proto$" "" stem ${rel})
  set(base ${ARG_OUT_DIR}/${stem})
  set(outputs ${base}.pb.cc ${base}.pb.h)
  set(sources ${base}.pb.cc)
  set(grpc_args "")
  if(ARG_GRPC)
    list(APPEND outputs ${base}.grpc.pb.cc ${base}.grpc.pb.h)
    list(APPEND sources ${base}.grpc.pb.cc)
    set(grpc_args --grpc_out=${ARG_OUT_DIR} --plugin=protoc-gen-grpc=${TARVIX_GRPC_CPP_PLUGIN})
  endif()
  # protoc names the outputs in its depfile in sorted order, and Ninja wants
  # the edge's first output to come first there.
  list(SORT outputs)
  set(include_args -I${ARG_IMPORT_ROOT})
  foreach(dir IN LISTS ARG_IMPORT_DIRS)
    list(APPEND include_args -I${dir})
  endforeach()
  set(register_on_use "")
  set(register_on_use_script "")
  if(ARG_REGISTER_ON_USE)
    set(register_on_use_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TarvixProtoRegisterOnUse.cmake)
    set(register_on_use COMMAND ${CMAKE_COMMAND} -DSOURCE=${base}.pb.cc -P ${register_on_use_script})
  endif()
  string(MAKE_C_IDENTIFIER ${rel} depname)
  set(depfile ${ARG_OUT_DIR}/.deps/${depname}.d)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUT_DIR}/.deps
    COMMAND ${TARVIX_PROTOC} ${include_args} --cpp_out=${ARG_OUT_DIR} ${grpc_args}
            --dependency_out=${depfile} ${ARG_PROTO}
    ${register_on_use}
    DEPENDS ${ARG_PROTO} ${TARVIX_PROTOC} ${register_on_use_script}
    DEPFILE ${depfile}
    COMMENT "protoc ${rel}"
    VERBATIM)
  set(${ARG_OUT_VAR} ${${ARG_OUT_VAR}} ${sources} PARENT_SCOPE)
endfunction()

# True in <var> when the .proto file declares a service.
function(tarvix_proto_has_service var proto)
  file(STRINGS ${proto} lines REGEX "^[ \t]*service[ \t]+[A-Za-z_]")
  if(lines)
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# tarvix_test_proto(<name> PROTO <file> [GRPC])
#   A schema file of tests' own, below the current source folder's testdata/
#   (importing the public schema), as the interface library <name>: the
#   generated code linked whole, so that its types register for lookups by
#   name, into test programs only.
function(tarvix_test_proto name)
  cmake_parse_arguments(ARG "GRPC" "PROTO" "" ${ARGN})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/proto-gen)
  set(sources "")
  set(grpc "")
  if(ARG_GRPC)
    set(grpc GRPC)
  endif()
  tarvix_protoc(OUT_VAR sources
    PROTO ${CMAKE_CURRENT_SOURCE_DIR}/testdata/${ARG_PROTO}
    IMPORT_ROOT ${CMAKE_CURRENT_SOURCE_DIR}/testdata OUT_DIR ${gen}
    IMPORT_DIRS ${CMAKE_SOURCE_DIR}/public-proto ${grpc})
  add_library(${name}_generated STATIC ${sources})
  # Generated code compiles at -O1, as the schema does (see src/proto).
  target_compile_options(${name}_generated PRIVATE -O1)
  target_include_directories(${name}_generated PUBLIC ${gen})
  target_link_libraries(${name}_generated PUBLIC tarvix_proto)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_generated>")
endfunction()

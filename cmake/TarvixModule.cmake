# tarvix_library(name SOURCES ... [DEPS ...])
#   A static library; headers are included as "base/errors/errors.h" etc.
# tarvix_test(SOURCES ... [DEPS ...])
#   Test sources are gathered into one test program (tarvix_unit_tests) so the
#   suite links once; each test case becomes its own ctest entry.
set_property(GLOBAL PROPERTY TARVIX_TEST_SOURCES "")
set_property(GLOBAL PROPERTY TARVIX_TEST_DEPS "")

# Test files that share a file-local name with another test file of their
# folder (or see a name another one brings in with a using-declaration), so
# compile alone; a file leaves the list when the name becomes its own (or a
# shared helper).
set(TARVIX_TESTS_APART
  src/base/http/loopback_server_test.cc
  src/cli/custom/ai/create_interactive_terminal_test.cc
  src/cli/custom/ai/create_workbay_from_job_test.cc
  src/cli/custom/ai/run/package_test.cc
  src/cli/custom/ai/run/runner_exec_test.cc
  src/cli/custom/ai/run/task_test.cc
  src/cli/custom/ai/run_e2e_test.cc
  src/cli/custom/ai/ssh_e2e_test.cc
  src/cli/custom/ai/ssh_test.cc
  src/cli/custom/ai/views_e2e_test.cc
  src/cli/custom/ai/views_test.cc
  src/cli/custom/ai/workbay_view_test.cc
  src/cli/custom/docs/rest_api_test.cc
  src/cli/custom/iam/get_access_token_e2e_test.cc
  src/cli/flags/reset_mask_test.cc
  src/cli/generated/e2e/compute_instance_e2e_test.cc
  src/cli/generated/tarvix/ai_handles_e2e_test.cc
  src/cli/generated/tarvix/billing_e2e_test.cc
  src/cli/generated/tarvix/compute_instance_e2e_test.cc
  src/cli/generated/tarvix/iam_keys_e2e_test.cc
  src/cli/generated/tarvix/iam_tenancy_e2e_test.cc
  src/cli/generated/tarvix/iam_v2_e2e_test.cc
  src/cli/generated/tarvix/kms_e2e_test.cc
  src/cli/generated/tarvix/logging_e2e_test.cc
  src/cli/generated/tarvix/mk8s_node_group_e2e_test.cc
  src/cli/generated/tarvix/msp_e2e_test.cc
  src/cli/generated/tarvix/vpc_e2e_test.cc
  src/cli/interactive/pager/viewport_test.cc
  src/cli/o11y/time_input_test.cc
  src/cli/output/marshal/proto_text_test.cc
  src/cli/usage/pager_test.cc
  src/cli/validation/msp_rules_test.cc
  src/cli/validation/storage_rules_test.cc
  src/cli/validation/vpc_rules_test.cc
  src/o11y/lokiapi/json_test.cc
  src/sdk/auth/exchange/service_account_test.cc
  src/sdk/auth/filecache/file_tokener_test.cc
  src/sdk/auth/filecache/token_cache_test.cc
  src/sdk/config/reader/credentials_test.cc
  src/sdk/proto/redact/keys_and_secrets_test.cc
  src/sdk/serviceerror/serviceerror_test.cc
  src/sdk/services/tarvix/ai/redaction_test.cc
)

function(tarvix_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  target_compile_options(${name} PRIVATE ${TARVIX_WARNING_FLAGS})
  # The tests' fakes and checkers (src/testing) are compiled without
  # optimisation, as the tests are.
  file(RELATIVE_PATH module_rel ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(module_rel MATCHES "^testing(/|$)")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # A library's sources are compiled in batches of up to sixteen files: each
  # batch parses the headers its files share once instead of once per file.
  # File-local names must therefore be unique within a library.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

function(tarvix_test)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(abs "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(p ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND abs ${p})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TARVIX_TEST_SOURCES ${abs})
  set_property(GLOBAL APPEND PROPERTY TARVIX_TEST_DEPS ${ARG_DEPS})
endfunction()

function(tarvix_finish_tests)
  get_property(srcs GLOBAL PROPERTY TARVIX_TEST_SOURCES)
  get_property(deps GLOBAL PROPERTY TARVIX_TEST_DEPS)
  if(NOT srcs)
    return()
  endif()
  list(REMOVE_DUPLICATES deps)
  add_executable(tarvix_unit_tests ${srcs})
  target_include_directories(tarvix_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  # Test sources are compiled without optimisation: they are about two fifths
  # of a clean build's compile time, and the code under test keeps the release
  # optimisation of its own libraries.
  target_compile_options(tarvix_unit_tests PRIVATE -O0)
  # Test files compile in batches of up to eight files of one folder: each
  # batch parses GoogleTest and the headers its files share once, which is
  # most of a test file's compile time. File-local names must therefore be
  # unique among the test files of a folder; the files listed in
  # TARVIX_TESTS_APART still repeat one and compile alone.
  set_target_properties(tarvix_unit_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST TARVIX_TESTS_APART)
      continue()
    endif()
    get_filename_component(dir ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER ${dir} id)
    if(NOT DEFINED files_in_${id})
      set(files_in_${id} 0)
    endif()
    math(EXPR batch "${files_in_${id}} / 8")
    math(EXPR files_in_${id} "${files_in_${id}} + 1")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${id}_${batch})
  endforeach()
  # Every test file includes GoogleTest, and parsing it with GoogleMock and
  # the standard headers they pull in takes seconds per file: once, into a
  # precompiled header, is enough.
  target_precompile_headers(tarvix_unit_tests PRIVATE
    <functional> <map> <string> <vector>
    <fmt/format.h> <gmock/gmock.h> <gtest/gtest.h>)
  target_link_libraries(tarvix_unit_tests PRIVATE ${deps} GTest::gmock GTest::gtest_main)
  target_compile_definitions(tarvix_unit_tests PRIVATE
    TARVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARVIX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(tarvix_unit_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TARVIX_TEST_BIN=$<TARGET_FILE_DIR:tarvix_unit_tests>")
endfunction()

# tarvix_library(name SOURCES ... [DEPS ...])
#   A static library; headers are included as "base/errors/errors.h" etc.
# tarvix_test(SOURCES ... [DEPS ...])
#   Test sources are gathered into one test program (tarvix_unit_tests) so the
#   suite links once; each test case becomes its own ctest entry.
set_property(GLOBAL PROPERTY TARVIX_TEST_SOURCES "")
set_property(GLOBAL PROPERTY TARVIX_TEST_DEPS "")

# The headers most library sources include, parsed once into a precompiled
# header that every library (but the tests' own, at -O0) loads: the standard
# library, fmt and protobuf's descriptors and messages are seconds of every
# compile. nlohmann/json and gRPC stay out: few sources include them, and a
# precompiled json header still costs each compile about two seconds.
# The compiler takes a precompiled header only where the flags that define
# macros match (optimisation on, -pthread): these libraries are all compiled
# with -pthread, which gRPC's and protobuf's flags bring to most of them
# anyway, and a mismatch is an error (-Winvalid-pch with -Werror).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tarvix_library_pch.cc
  CONTENT "// The precompiled header of the libraries is compiled with this file.\n")
add_library(tarvix_library_pch OBJECT ${CMAKE_BINARY_DIR}/tarvix_library_pch.cc)
# GCC 12 leaves the diagnostic pragmas of a header out of its precompiled
# form, and libstdc++'s char_traits.h turns three warnings off with them: its
# inlined copies into strings report out-of-bounds reads and writes that cannot
# happen. Code that loads the precompiled header leaves them off as well.
set(TARVIX_LIBRARY_PCH_FLAGS ${TARVIX_WARNING_FLAGS} -pthread)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TARVIX_LIBRARY_PCH_FLAGS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()
target_compile_options(tarvix_library_pch PRIVATE ${TARVIX_LIBRARY_PCH_FLAGS})
target_precompile_headers(tarvix_library_pch PRIVATE
  <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional> <set>
  <sstream> <string> <string_view> <unordered_map> <variant> <vector>
  <fmt/format.h>
  <google/protobuf/descriptor.h> <google/protobuf/message.h>)

function(tarvix_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  # The tests' fakes and checkers (src/testing) are compiled without
  # optimisation, as the tests are.
  file(RELATIVE_PATH module_rel ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(module_rel MATCHES "^testing(/|$)")
    target_compile_options(${name} PRIVATE ${TARVIX_WARNING_FLAGS} -O0)
  else()
    target_compile_options(${name} PRIVATE ${TARVIX_LIBRARY_PCH_FLAGS})
    target_precompile_headers(${name} REUSE_FROM tarvix_library_pch)
  endif()
  # A library's sources are compiled in batches of up to sixteen files: each
  # batch parses the headers its files share once instead of once per file.
  # File-local names must therefore be unique within a library. (The batch
  # files are written by cmake/TarvixUnity.cmake.)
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
  # Test files compile in batches of up to eight files: each batch parses
  # GoogleTest and the headers its files share once, which is most of a test
  # file's compile time. A folder with more than eight test files has batches
  # of its own; smaller folders are packed whole, in the order they are
  # added, into shared batches. File-local names must therefore be unique
  # among the test files that share a batch: a test file keeps its helpers in
  # a namespace of its own (or of its folder) when a neighbour could repeat
  # their names.
  set_target_properties(tarvix_unit_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(folders "")
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    get_filename_component(dir ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER ${dir} id)
    if(NOT DEFINED files_in_${id})
      set(files_in_${id} "")
      list(APPEND folders ${id})
    endif()
    list(APPEND files_in_${id} ${src})
  endforeach()
  set(shared 0)
  set(in_shared 0)
  foreach(id IN LISTS folders)
    list(LENGTH files_in_${id} count)
    if(count GREATER 8)
      set(n 0)
      foreach(src IN LISTS files_in_${id})
        math(EXPR batch "${n} / 8")
        math(EXPR n "${n} + 1")
        set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${id}_${batch})
      endforeach()
      continue()
    endif()
    math(EXPR after "${in_shared} + ${count}")
    if(after GREATER 8)
      math(EXPR shared "${shared} + 1")
      set(in_shared 0)
      set(after ${count})
    endif()
    set(in_shared ${after})
    set_source_files_properties(${files_in_${id}} PROPERTIES UNITY_GROUP tests_${shared})
  endforeach()
  # The tvid tests name the namespace tarvix::tvid, and the schema's field
  # option of that name (tarvix/annotations.pb.h) is a variable there: the
  # two cannot meet in one compile, so those tests compile alone.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/sdk/tvid/tvid_test.cc PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # Every test file includes GoogleTest, and parsing it with GoogleMock and
  # the standard headers they pull in takes seconds per file: once, into a
  # precompiled header, is enough. The header also gives every test file
  # TARVIX_SOURCE_DIR and TARVIX_BINARY_DIR, which name the checkout and the
  # build folder without putting them in the compiles.
  target_precompile_headers(tarvix_unit_tests PRIVATE
    <functional> <map> <string> <vector>
    <fmt/format.h> <gmock/gmock.h> <gtest/gtest.h> <testing/process/build_paths.h>)
  target_link_libraries(tarvix_unit_tests PRIVATE ${deps} tarvix_testing_process GTest::gmock GTest::gtest_main)
  # One variable per property: the discovery hands the properties on as one
  # list, so a second variable in ENVIRONMENT's value would be taken for a
  # property of its own and lost.
  gtest_discover_tests(tarvix_unit_tests DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "TARVIX_TEST_BIN=$<TARGET_FILE_DIR:tarvix_unit_tests>"
      ENVIRONMENT_MODIFICATION "TARVIX_TEST_ALLOCATOR=set:$<IF:$<BOOL:${TARVIX_MIMALLOC}>,mimalloc,system>")
endfunction()

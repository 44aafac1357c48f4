# Fuzz targets of the readers of outside input.
#
# tarvix_fuzz(<name> SOURCES <file>_fuzz.cc [DEPS ...] [DICT <file beside the source>])
#   One target beside the code it reads. Its source defines
#   LLVMFuzzerTestOneInput; its corpus (a few seeds and every input that ever
#   found a fault) is testdata/fuzz/<name>/ in the folder of its (first)
#   source.
#
# In the normal build every target's source joins one replay program,
# tarvix_fuzz_replay, and ctest runs each corpus through it as the test
# fuzz_replay.<name>: a fault once found stays fixed.
#
# With -DTARVIX_FUZZ=ON under clang (scripts/fuzz.sh, in build-fuzz/) the
# libraries are compiled with libFuzzer's coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer, each target becomes the libFuzzer program
# fuzz/<name>_fuzz, and fuzz/targets.tsv lists the targets with their corpus
# and dictionary for the script. Only the libraries the targets need are built
# (the target tarvix_fuzz_targets). The top CMakeLists includes this file
# before TarvixModule.cmake, so that these flags reach every target, the
# libraries' precompiled header among them.
option(TARVIX_FUZZ "Build the fuzz targets with libFuzzer, ASan and UBSan (clang only)" OFF)

if(TARVIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARVIX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # Line tables are all the reports need to name a function and its line;
  # full debug information would make every compile slower.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -gline-tables-only)
  # Clang writes the times of the headers into a precompiled header, so that
  # one made in a fresh build folder differs from the cached one and every
  # file that loads it misses the compiler cache.
  # It also names the files it was made from by absolute path, and fails to
  # load where they are gone: each clone makes its own (CMake passes clang
  # the header behind -Xclang, which the cache's base directory leaves
  # absolute), and the compiles that load it are not shared between clones.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  # The release flags at -O1 instead of the top folder's -O2: the
  # sanitizers' reports stay exact and the build is shorter.
  set(CMAKE_CXX_FLAGS_RELEASE "-O1 -DNDEBUG")
  add_link_options(-fsanitize=address,undefined)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.tsv "")
endif()

# Code the targets only pass through (the generated schema) is left without
# instrumentation in the fuzz build: it is most of the build's compile time,
# and its coverage would only steer the fuzzer towards protobuf's own tables.
function(tarvix_fuzz_uninstrumented target)
  if(TARVIX_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=address,undefined,fuzzer-no-link)
  endif()
endfunction()

function(tarvix_fuzz name)
  cmake_parse_arguments(ARG "" "DICT" "SOURCES;DEPS" ${ARGN})
  list(GET ARG_SOURCES 0 first)
  get_filename_component(dir ${first} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(dir ${dir} DIRECTORY)
  set(corpus ${dir}/testdata/fuzz/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz target ${name}: no corpus in ${corpus}")
  endif()
  if(TARVIX_FUZZ)
    add_executable(${name}_fuzz EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_include_directories(${name}_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
    target_link_libraries(${name}_fuzz PRIVATE ${ARG_DEPS})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set(dict "")
    if(ARG_DICT)
      get_filename_component(dict ${ARG_DICT} ABSOLUTE BASE_DIR ${dir})
    endif()
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz/targets.tsv "${name}\t${corpus}\t${dict}\n")
    set_property(GLOBAL APPEND PROPERTY TARVIX_FUZZ_PROGRAMS ${name}_fuzz)
  else()
    # The entry point gets a name of its own, so that every target links
    # into the one replay program.
    add_library(${name}_fuzz_replay OBJECT ${ARG_SOURCES})
    target_include_directories(${name}_fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
    target_compile_definitions(${name}_fuzz_replay PRIVATE LLVMFuzzerTestOneInput=tarvix_fuzz_${name})
    target_link_libraries(${name}_fuzz_replay PUBLIC ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY TARVIX_FUZZ_NAMES ${name})
    set_property(GLOBAL PROPERTY TARVIX_FUZZ_CORPUS_${name} ${corpus})
  endif()
endfunction()

function(tarvix_finish_fuzz)
  if(TARVIX_FUZZ)
    get_property(programs GLOBAL PROPERTY TARVIX_FUZZ_PROGRAMS)
    add_custom_target(tarvix_fuzz_targets DEPENDS ${programs})
    return()
  endif()
  get_property(names GLOBAL PROPERTY TARVIX_FUZZ_NAMES)
  if(NOT names)
    return()
  endif()
  list(SORT names)
  set(decls "")
  set(rows "")
  set(objects "")
  foreach(name IN LISTS names)
    string(APPEND decls "extern \"C\" int tarvix_fuzz_${name}(const uint8_t* data, size_t size);\n")
    string(APPEND rows "    {\"${name}\", &tarvix_fuzz_${name}},\n")
    list(APPEND objects ${name}_fuzz_replay)
  endforeach()
  set(table ${CMAKE_BINARY_DIR}/fuzz_replay_targets.cc)
  file(CONFIGURE OUTPUT ${table} @ONLY CONTENT
"// Generated by cmake/TarvixFuzz.cmake: the fuzz targets of the replay program.
#include \"testing/fuzz/replay.h\"

${decls}
namespace tarvix::fuzz {
const std::vector<ReplayTarget>& ReplayTargets() {
  static const std::vector<ReplayTarget> targets = {
${rows}  };
  return targets;
}
}  // namespace tarvix::fuzz
")
  add_executable(tarvix_fuzz_replay ${CMAKE_SOURCE_DIR}/src/testing/fuzz/replay_main.cc ${table})
  target_include_directories(tarvix_fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(tarvix_fuzz_replay PRIVATE ${objects} tarvix_testing_process)
  foreach(name IN LISTS names)
    get_property(corpus GLOBAL PROPERTY TARVIX_FUZZ_CORPUS_${name})
    add_test(NAME fuzz_replay.${name} COMMAND tarvix_fuzz_replay ${name} ${corpus})
    set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 120)
  endforeach()
endfunction()

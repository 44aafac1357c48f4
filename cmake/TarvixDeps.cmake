# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(nlohmann_json REQUIRED)

# The CLI starts once per command, and every shared library costs the dynamic
# loader work at each start (mapping it, resolving its symbols and the
# program's). What Debian ships as an archive is linked statically where
# that is safe for every program: libyaml and re2 (under the names the
# modules link). Debian ships fmt as a shared library only: src/base/fmtlib
# compiles it into the programs instead. md4c, a small C library, stays
# shared.
add_library(fmt::fmt INTERFACE IMPORTED GLOBAL)
set_property(TARGET fmt::fmt PROPERTY INTERFACE_LINK_LIBRARIES tarvix_fmt)
# libyaml, the parser and emitter of every YAML the CLI reads and writes
# (the one PyYAML's C loader is).
find_library(TARVIX_LIBYAML_ARCHIVE NAMES libyaml.a REQUIRED)
add_library(libyaml STATIC IMPORTED GLOBAL)
set_target_properties(libyaml PROPERTIES IMPORTED_LOCATION ${TARVIX_LIBYAML_ARCHIVE})
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
find_library(TARVIX_RE2_ARCHIVE NAMES libre2.a REQUIRED)
set_property(TARGET PkgConfig::RE2 PROPERTY INTERFACE_LINK_LIBRARIES ${TARVIX_RE2_ARCHIVE} Threads::Threads)
# The run packager writes tar archives with libarchive; pugixml reads the
# error documents of object storage.
find_library(TARVIX_PUGIXML_ARCHIVE NAMES libpugixml.a REQUIRED)
add_library(pugixml STATIC IMPORTED GLOBAL)
set_target_properties(pugixml PROPERTIES IMPORTED_LOCATION ${TARVIX_PUGIXML_ARCHIVE})
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
# LZ4 compresses the pages a long listing holds until it prints; linked
# statically, as the other small libraries.
find_library(TARVIX_LZ4_ARCHIVE NAMES liblz4.a REQUIRED)
add_library(lz4 STATIC IMPORTED GLOBAL)
set_target_properties(lz4 PROPERTIES IMPORTED_LOCATION ${TARVIX_LZ4_ARCHIVE})

# OpenSSL and the C++ runtime are linked statically into the shipped
# executable only (tarvix_self_contained): test programs also load
# cpp-httplib, a shared library built against the shared ones, and a second
# copy in the same process must not happen. A program opts in with the
# target property TARVIX_SELF_CONTAINED, which OpenSSL::SSL and
# OpenSSL::Crypto read from the program they are linked into.
find_library(TARVIX_LIBSSL NAMES ssl REQUIRED)
find_library(TARVIX_LIBCRYPTO NAMES crypto REQUIRED)
find_library(TARVIX_LIBSSL_ARCHIVE NAMES libssl.a REQUIRED)
find_library(TARVIX_LIBCRYPTO_ARCHIVE NAMES libcrypto.a REQUIRED)
set(self_contained "$<BOOL:$<TARGET_PROPERTY:TARVIX_SELF_CONTAINED>>")
add_library(OpenSSL::Crypto INTERFACE IMPORTED GLOBAL)
set_property(TARGET OpenSSL::Crypto PROPERTY INTERFACE_LINK_LIBRARIES
  "$<${self_contained}:${TARVIX_LIBCRYPTO_ARCHIVE}>" "$<$<NOT:${self_contained}>:${TARVIX_LIBCRYPTO}>"
  ${CMAKE_DL_LIBS} Threads::Threads)
add_library(OpenSSL::SSL INTERFACE IMPORTED GLOBAL)
# (The crypto archive follows the ssl archive on the link line, whatever
# came before.)
set_property(TARGET OpenSSL::SSL PROPERTY INTERFACE_LINK_LIBRARIES
  "$<${self_contained}:${TARVIX_LIBSSL_ARCHIVE}>" "$<${self_contained}:${TARVIX_LIBCRYPTO_ARCHIVE}>"
  "$<$<NOT:${self_contained}>:${TARVIX_LIBSSL}>" OpenSSL::Crypto)

# tarvix_self_contained(<executable>)
#   The shipped executable: one file that self-update replaces, which needs
#   no shared library but the C library and md4c. Its relative relocations
#   are packed (DT_RELR, glibc 2.36): the table the loader reads at each
#   start shrinks from about 1.4 MB to a few KB.
#   It allocates through mimalloc when TARVIX_MIMALLOC is on (below).
function(tarvix_self_contained target)
  set_target_properties(${target} PROPERTIES TARVIX_SELF_CONTAINED ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,-z,pack-relative-relocs)
  if(TARVIX_MIMALLOC)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/cli/app/allocator_options.cc)
    target_include_directories(${target} PRIVATE ${TARVIX_MIMALLOC_INCLUDE_DIR})
    target_link_libraries(${target} PRIVATE ${TARVIX_MIMALLOC_LIBRARY})
  endif()
endfunction()

# The shipped executable's allocator. A command builds many small objects
# (a generated command's flags, the descriptors of the schema files it
# reads, the help it renders) and frees few of them before it exits: with
# glibc's allocator, malloc and free were a quarter of the instructions of
# the largest help. Debian's mimalloc takes over malloc and free for the
# whole process (its library comes before the C library in the lookup
# order), so it is a shared library, the second one besides md4c that the
# executable needs. The sanitizers bring allocators of their own: those
# builds keep glibc's.
set(tarvix_mimalloc_default ON)
if(TARVIX_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(tarvix_mimalloc_default OFF)
endif()
option(TARVIX_MIMALLOC "Link the shipped executable against mimalloc" ${tarvix_mimalloc_default})
if(TARVIX_MIMALLOC)
  find_library(TARVIX_MIMALLOC_LIBRARY NAMES mimalloc REQUIRED)
  find_path(TARVIX_MIMALLOC_INCLUDE_DIR NAMES mimalloc.h REQUIRED)
endif()

# gRPC, protobuf and abseil are linked statically into the executable: the
# dynamic loader spends ~10 ms resolving their 57 shared libraries at every
# start, and the CLI starts once per command.
pkg_check_modules(GRPC_STATIC REQUIRED grpc++ protobuf)
set(TARVIX_GRPC_STATIC_LIBS
  -Wl,-Bstatic ${GRPC_STATIC_STATIC_LIBRARIES} -Wl,-Bdynamic)
list(TRANSFORM TARVIX_GRPC_STATIC_LIBS REPLACE "^([a-z_+0-9-]+)$" "-l\\1")
list(FILTER TARVIX_GRPC_STATIC_LIBS EXCLUDE REGEX "^-l(ssl|crypto|dl|pthread|rt|atomic|m)$")
add_library(tarvix_grpc_static INTERFACE)
# In the self-contained executable the OpenSSL archives are named again right
# after gRPC's: the link line keeps one place for OpenSSL::SSL, and once
# another library needs it that place can come before the raw gRPC flags,
# leaving gRPC's TLS references unresolved.
target_link_libraries(tarvix_grpc_static INTERFACE
  ${TARVIX_GRPC_STATIC_LIBS} "$<${self_contained}:-Wl,${TARVIX_LIBSSL_ARCHIVE},${TARVIX_LIBCRYPTO_ARCHIVE}>"
  OpenSSL::SSL OpenSSL::Crypto Threads::Threads dl rt atomic)

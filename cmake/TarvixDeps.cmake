# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)

# gRPC, protobuf and abseil are linked statically into the executable: the
# dynamic loader spends ~10 ms resolving their 57 shared libraries at every
# start, and the CLI starts once per command.
pkg_check_modules(GRPC_STATIC REQUIRED grpc++ protobuf)
set(TARVIX_GRPC_STATIC_LIBS
  -Wl,-Bstatic ${GRPC_STATIC_STATIC_LIBRARIES} -Wl,-Bdynamic)
list(TRANSFORM TARVIX_GRPC_STATIC_LIBS REPLACE "^([a-z_+0-9-]+)$" "-l\\1")
list(FILTER TARVIX_GRPC_STATIC_LIBS EXCLUDE REGEX "^-l(ssl|crypto|dl|pthread|rt|atomic|m)$")
add_library(tarvix_grpc_static INTERFACE)
target_link_libraries(tarvix_grpc_static INTERFACE
  ${TARVIX_GRPC_STATIC_LIBS} OpenSSL::SSL OpenSSL::Crypto Threads::Threads dl rt atomic)

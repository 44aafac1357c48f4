# Warnings in the project's own code are errors (TARVIX_WERROR), so that a
# build stays free of them: third-party headers come from the system's
# include folders or imported targets, which the compiler treats as system
# headers and does not warn about.
#
# On by default with GCC 12, the compiler of the supported platform and of
# CI, where the build is known to be warning-free. Other compilers (a newer
# GCC, Clang) bring warnings of their own: they only warn unless asked for
# -DTARVIX_WERROR=ON, so that building from source keeps working there. CI
# asks for it explicitly.
include_guard(GLOBAL)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(tarvix_werror_default ON)
else()
  set(tarvix_werror_default OFF)
endif()
option(TARVIX_WERROR "Treat warnings in the project's code as errors" ${tarvix_werror_default})

# Every target below the top folder: libraries, programs, the test program
# and the generated code.
if(TARVIX_WERROR)
  add_compile_options(-Werror)
endif()

# The warnings of the project's libraries (tarvix_library) and of programs
# that ask for them. Unused parameters are not among them: interface
# implementations and callbacks receive what they do not all use.
set(TARVIX_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)

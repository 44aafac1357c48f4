#include "sdk/schemadocs/descriptor_set.h"

#include <cstddef>

// The assembler copies the file into read-only data; the build passes its
// path. The symbols stay local to this object.
#if defined(__APPLE__)
#define TARVIX_SCHEMA_SECTION ".const_data"
#define TARVIX_SCHEMA_SYM(name) "_" #name
#else
#define TARVIX_SCHEMA_SECTION ".section .rodata"
#define TARVIX_SCHEMA_SYM(name) #name
#endif

__asm__(TARVIX_SCHEMA_SECTION "\n"
        ".balign 16\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_descriptor_set_begin) ":\n"
        ".incbin \"" TARVIX_SCHEMA_DESCRIPTOR_SET_PATH "\"\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_descriptor_set_end) ":\n"
        ".byte 0\n"
        ".text\n");

extern "C" const char tarvix_schema_descriptor_set_begin[];
extern "C" const char tarvix_schema_descriptor_set_end[];

namespace tarvix::schemadocs {

std::string_view EmbeddedDescriptorSet() {
  return std::string_view(
      tarvix_schema_descriptor_set_begin,
      static_cast<std::size_t>(tarvix_schema_descriptor_set_end - tarvix_schema_descriptor_set_begin));
}

}  // namespace tarvix::schemadocs

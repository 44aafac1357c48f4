/*
 * Embeds four index files in the program's read-only data and returns each as a view. The
 * assembler block puts a begin and an end label around each file's bytes, and the functions take
 * the start and the length from these labels, without copying.
 */
#include "sdk/schemadocs/comment_index.h"

#include <cstddef>

// The assembler copies the files into read-only data; the build passes their
// paths. The symbols stay local to this object.
#if defined(__APPLE__)
#define TARVIX_SCHEMA_SECTION ".const_data"
// On Apple platforms, C symbols carry a leading underscore in the object file; without it the
// extern "C" names below would not link.
#define TARVIX_SCHEMA_SYM(name) "_" #name
#else
#define TARVIX_SCHEMA_SECTION ".section .rodata"
#define TARVIX_SCHEMA_SYM(name) #name
#endif

// The path macros must expand to string literals, as they are joined into the assembler text. Each
// end label stands before the zero byte, so that byte is not counted in the view. The closing
// .text returns to the code section, where the compiler expects to be for what follows.
__asm__(TARVIX_SCHEMA_SECTION "\n"
        ".balign 16\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_comment_index_begin) ":\n"
        ".incbin \"" TARVIX_SCHEMA_COMMENT_INDEX_PATH "\"\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_comment_index_end) ":\n"
        ".byte 0\n"
        ".balign 16\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_service_index_begin) ":\n"
        ".incbin \"" TARVIX_SCHEMA_SERVICE_INDEX_PATH "\"\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_service_index_end) ":\n"
        ".byte 0\n"
        ".balign 16\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_symbol_index_begin) ":\n"
        ".incbin \"" TARVIX_SCHEMA_SYMBOL_INDEX_PATH "\"\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_symbol_index_end) ":\n"
        ".byte 0\n"
        ".balign 16\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_kind_index_begin) ":\n"
        ".incbin \"" TARVIX_SCHEMA_KIND_INDEX_PATH "\"\n"
        TARVIX_SCHEMA_SYM(tarvix_schema_kind_index_end) ":\n"
        ".byte 0\n"
        ".text\n");

// Declared as arrays, so that the name itself is the label's address; a pointer variable would
// read the file's first bytes as an address.
extern "C" const char tarvix_schema_comment_index_begin[];
extern "C" const char tarvix_schema_comment_index_end[];
extern "C" const char tarvix_schema_service_index_begin[];
extern "C" const char tarvix_schema_service_index_end[];
extern "C" const char tarvix_schema_symbol_index_begin[];
extern "C" const char tarvix_schema_symbol_index_end[];
extern "C" const char tarvix_schema_kind_index_begin[];
extern "C" const char tarvix_schema_kind_index_end[];

namespace tarvix::schemadocs {

// The length comes from the labels, not from a search for a terminator, as the index contains zero
// bytes of its own.
std::string_view EmbeddedCommentIndex() {
  return std::string_view(
      tarvix_schema_comment_index_begin,
      static_cast<std::size_t>(tarvix_schema_comment_index_end - tarvix_schema_comment_index_begin));
}

std::string_view EmbeddedServiceIndex() {
  return std::string_view(
      tarvix_schema_service_index_begin,
      static_cast<std::size_t>(tarvix_schema_service_index_end - tarvix_schema_service_index_begin));
}

std::string_view EmbeddedSymbolIndex() {
  return std::string_view(
      tarvix_schema_symbol_index_begin,
      static_cast<std::size_t>(tarvix_schema_symbol_index_end - tarvix_schema_symbol_index_begin));
}

std::string_view EmbeddedKindIndex() {
  return std::string_view(tarvix_schema_kind_index_begin,
                          static_cast<std::size_t>(tarvix_schema_kind_index_end - tarvix_schema_kind_index_begin));
}

}  // namespace tarvix::schemadocs

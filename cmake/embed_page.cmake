# Compiles the built page (ui/dist) into the program: an assembly file pulls in
# each file's bytes with .incbin, and a table names them by path and type.

function(quesk_embed_page target dist_dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dist_dir}/*")
  set(out_dir "${CMAKE_BINARY_DIR}/generated")
  set(asm "")
  set(table "")
  set(entry_text "")
  set(index 0)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${dist_dir}" "${file}")
    get_filename_component(extension "${file}" LAST_EXT)
    string(TOLOWER "${extension}" extension)
    set(type "application/octet-stream")
    if(extension STREQUAL ".html")
      set(type "text/html; charset=utf-8")
    elseif(extension STREQUAL ".js" OR extension STREQUAL ".mjs")
      set(type "text/javascript; charset=utf-8")
    elseif(extension STREQUAL ".css")
      set(type "text/css; charset=utf-8")
    elseif(extension STREQUAL ".svg")
      set(type "image/svg+xml")
    elseif(extension STREQUAL ".png")
      set(type "image/png")
    elseif(extension STREQUAL ".jpg" OR extension STREQUAL ".jpeg")
      set(type "image/jpeg")
    elseif(extension STREQUAL ".webp")
      set(type "image/webp")
    elseif(extension STREQUAL ".ico")
      set(type "image/x-icon")
    elseif(extension STREQUAL ".woff2")
      set(type "font/woff2")
    elseif(extension STREQUAL ".woff")
      set(type "font/woff")
    elseif(extension STREQUAL ".ttf")
      set(type "font/ttf")
    elseif(extension STREQUAL ".json")
      set(type "application/json")
    endif()
    string(APPEND asm ".section .rodata\n.global quesk_page_${index}\nquesk_page_${index}:\n.incbin \"${file}\"\n.global quesk_page_${index}_end\nquesk_page_${index}_end:\n")
    string(APPEND table "extern \"C\" const char quesk_page_${index}[], quesk_page_${index}_end[];\n")
    # Appended as text: a list would take the ";" of a content type as a separator.
    string(APPEND entry_text "  {\"/${relative}\", \"${type}\", {quesk_page_${index}, static_cast<std::size_t>(quesk_page_${index}_end - quesk_page_${index})}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")
  file(CONFIGURE OUTPUT "${out_dir}/embedded_page.S" CONTENT "${asm}")
  file(CONFIGURE OUTPUT "${out_dir}/embedded_page.cpp" CONTENT "// Generated from the built page.
#include \"app/embedded_page.h\"

${table}
namespace quesk::app {
namespace {
const shell::EmbeddedFile files[] = {
${entry_text}};
}  // namespace

std::span<const shell::EmbeddedFile> embedded_page() { return files; }

}  // namespace quesk::app
")
  target_sources(${target} PRIVATE "${out_dir}/embedded_page.S" "${out_dir}/embedded_page.cpp")
  # A rebuilt page must rebuild the assembly that includes it.
  set_source_files_properties("${out_dir}/embedded_page.S" PROPERTIES OBJECT_DEPENDS "${files}")
endfunction()

# dovrel_embed_text(OUTPUT header NAMESPACE ns FILES kName path [kName path ...])
# writes a C++ header holding text files as string constants, so that a
# program carries them without reading them at run time: each becomes
# `inline constexpr std::string_view kName`, a raw string literal. It runs at
# configure time, and an edit of a file configures again, so the header is
# there for tools that read only the compile database (scripts/lint).
function(dovrel_embed_text)
  cmake_parse_arguments(PARSE_ARGV 0 embed "" "OUTPUT;NAMESPACE" "FILES")
  set(delimiter "dovrel_embedded")
  set(header "// Made by cmake/EmbedText.cmake from the files named below; edit those.\n#pragma once\n\n")
  string(APPEND header "#include <string_view>\n\nnamespace ${embed_NAMESPACE} {\n")
  set(files ${embed_FILES})
  while(files)
    list(POP_FRONT files name path)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(READ ${path} text)
    string(FIND "${text}" ")${delimiter}\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${path} holds ')${delimiter}\"', the end of the literal it is embedded in")
    endif()
    get_filename_component(file ${path} NAME)
    string(APPEND header "\n// ${file}\ninline constexpr std::string_view ${name} = R\"${delimiter}(${text})${delimiter}\";\n")
  endwhile()
  string(APPEND header "\n}  // namespace ${embed_NAMESPACE}\n")
  # Rewritten only when it changes, so that nothing recompiles for nothing.
  set(old "")
  if(EXISTS ${embed_OUTPUT})
    file(READ ${embed_OUTPUT} old)
  endif()
  if(NOT old STREQUAL header)
    file(WRITE ${embed_OUTPUT} "${header}")
  endif()
endfunction()

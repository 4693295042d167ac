# Every target of ours links dovrel_warnings; CI turns warnings into errors.
add_library(dovrel_warnings INTERFACE)
target_compile_options(dovrel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough)
if(DOVREL_WERROR)
  target_compile_options(dovrel_warnings INTERFACE -Werror)
endif()
# GCC 12 reports std::string concatenation at -O2 and above as overlapping
# or overflowing copies (GCC bugs 105329, 106199): false positives in
# libstdc++'s own code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(dovrel_warnings INTERFACE -Wno-restrict -Wno-stringop-overflow)
endif()

# Every target of ours links dovrel_warnings; CI turns warnings into errors.
add_library(dovrel_warnings INTERFACE)
target_compile_options(dovrel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough)
if(DOVREL_WERROR)
  target_compile_options(dovrel_warnings INTERFACE -Werror)
endif()
# GCC 12 reports std::string and std::vector operations at -O2 and above as
# overlapping, overflowing or out-of-bounds copies (GCC bugs 105329, 106199,
# 105651): false positives inside libstdc++. Real bounds faults are the
# sanitizers' and the fuzzers' to find.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(dovrel_warnings INTERFACE -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()

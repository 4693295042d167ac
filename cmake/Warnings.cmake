# Every target of ours links dovrel_warnings; CI turns warnings into errors.
add_library(dovrel_warnings INTERFACE)
target_compile_options(dovrel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough)
if(DOVREL_WERROR)
  target_compile_options(dovrel_warnings INTERFACE -Werror)
endif()

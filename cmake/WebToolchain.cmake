# The browser build: Debian's emscripten, with its optimiser able to find the
# acorn module Debian ships for this machine's node. Compile and link steps
# both run under that environment, so plain `cmake --build` works too.
set(DOVREL_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Debian's emscripten")
include(${DOVREL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

set(dovrel_node_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_COMPILER_LAUNCHER ${dovrel_node_env} CACHE STRING "" FORCE)
set(CMAKE_CXX_COMPILER_LAUNCHER ${dovrel_node_env} CACHE STRING "" FORCE)
set(CMAKE_C_LINKER_LAUNCHER ${dovrel_node_env} CACHE STRING "" FORCE)
set(CMAKE_CXX_LINKER_LAUNCHER ${dovrel_node_env} CACHE STRING "" FORCE)

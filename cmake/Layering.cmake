# Layering the build enforces. Every include of ours names its subsystem's
# folder ("store/Explode.h"), so a target's include path decides which
# subsystems it can reach. Each target gets a folder of its own, holding
# symbolic links to the files of its own subsystem and of each subsystem it
# uses (and what those use, transitively); nothing else is on its path. A
# key may be a subfolder (host/machine): its files land there, beside those
# of the folder above if that is used too. An include that runs
# the wrong way (screens reaching into driver, codec into store) then finds no
# file and the build stops. The folders sit under the build's src/ so that
# clang-tidy's header filter still matches headers reached through them.

# dovrel_layer(<target> [OWN <key> <dir>] [USES <library>...])
#   OWN   the target's own subsystem: includes name it as <key>/...; the
#         link points at <dir>.
#   USES  the libraries of ours the target depends on; linked PUBLIC for
#         libraries, PRIVATE for executables. Their scopes become visible.
function(dovrel_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OWN;USES")
  set(keys)
  set(dirs)
  if(arg_OWN)
    list(GET arg_OWN 0 key)
    list(GET arg_OWN 1 dir)
    list(APPEND keys ${key})
    list(APPEND dirs ${dir})
  endif()
  foreach(library IN LISTS arg_USES)
    get_target_property(used_keys ${library} DOVREL_SCOPE_KEYS)
    get_target_property(used_dirs ${library} DOVREL_SCOPE_DIRS)
    if(NOT used_keys)
      message(FATAL_ERROR "dovrel_layer(${target}): ${library} has no scope; declare it with dovrel_layer first")
    endif()
    list(APPEND keys ${used_keys})
    list(APPEND dirs ${used_dirs})
  endforeach()

  set(scope ${CMAKE_BINARY_DIR}/src/include-scopes/${target})
  file(REMOVE_RECURSE ${scope})
  file(MAKE_DIRECTORY ${scope})
  set(seen_keys)
  set(seen_dirs)
  list(LENGTH keys count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET keys ${i} key)
      list(GET dirs ${i} dir)
      if(NOT key IN_LIST seen_keys)
        list(APPEND seen_keys ${key})
        list(APPEND seen_dirs ${dir})
        # The folder's files, each linked; never its subfolders, which are
        # subsystems of their own (host/machine, host/sdl) with keys of
        # their own, so that host reaches host/machine only by using it.
        file(MAKE_DIRECTORY ${scope}/${key})
        file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES false ${dir}/*)
        foreach(entry IN LISTS entries)
          get_filename_component(entry_name ${entry} NAME)
          file(CREATE_LINK ${entry} ${scope}/${key}/${entry_name} SYMBOLIC)
        endforeach()
      endif()
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES DOVREL_SCOPE_KEYS "${seen_keys}" DOVREL_SCOPE_DIRS "${seen_dirs}")
  target_include_directories(${target} PRIVATE ${scope})

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_libraries(${target} PRIVATE ${arg_USES})
  else()
    target_link_libraries(${target} PUBLIC ${arg_USES})
  endif()
endfunction()

# Tests, benchmarks and fuzz targets look at every subsystem from outside;
# the layering binds the libraries, not them.
add_library(dovrel_whole_tree INTERFACE)
target_include_directories(dovrel_whole_tree INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)

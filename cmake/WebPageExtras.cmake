# What the browser build adds to the page's folder besides the page itself:
# the icons the web app manifest names, an offline.json without a key, the
# program's wasm gzipped, and single.html, the single file's template
# (dovrel-tool export --single-file fills in the issue).
#
# The icons are the demo's art generator's, which is a native program: they
# come from a native build's icons/ folder (DOVREL_PAGE_ICONS). The builds
# that CI and scripts/package make name that folder and require the icons
# (DOVREL_PAGE_ICONS_REQUIRED): a page without them fails there, not later.
if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DFROM=DIR -DTO=DIR [-DREQUIRED=ON] -P WebPageExtras.cmake: the
  # icons, when a native build has drawn them; a note saying how to get them
  # when not, an error when they are required.
  if(EXISTS ${FROM}/256x256/apps/dovrel.png AND EXISTS ${FROM}/scalable/apps/dovrel.svg)
    file(MAKE_DIRECTORY ${TO})
    file(COPY_FILE ${FROM}/256x256/apps/dovrel.png ${TO}/dovrel-256.png ONLY_IF_DIFFERENT)
    file(COPY_FILE ${FROM}/scalable/apps/dovrel.svg ${TO}/dovrel.svg ONLY_IF_DIFFERENT)
  else()
    if(REQUIRED)
      set(severity FATAL_ERROR)
    else()
      set(severity WARNING)
    endif()
    message(${severity} "The page's manifest names icons/dovrel-256.png and icons/dovrel.svg, which a native "
                    "build draws into ${FROM}: build it (cmake --preset debug && cmake --build --preset debug), "
                    "or set DOVREL_PAGE_ICONS to another build's icons folder")
  endif()
  return()
endif()

set(DOVREL_PAGE_ICONS ${PROJECT_SOURCE_DIR}/build/debug/icons CACHE PATH
    "The icons a native build drew (build/PRESET/icons), for the page's manifest")
option(DOVREL_PAGE_ICONS_REQUIRED "Fail the page's build when DOVREL_PAGE_ICONS holds no icons" OFF)
# Looked for at every build, as the native build may draw them later.
add_custom_target(dovrel_page_icons ALL
  COMMAND ${CMAKE_COMMAND} -DFROM=${DOVREL_PAGE_ICONS} -DTO=${viewer}/icons
          -DREQUIRED=${DOVREL_PAGE_ICONS_REQUIRED} -P ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "The page's icons")

# The built folder is no export: its offline.json names no key, so the page
# registers no service worker there (and asks for no missing file); the
# export writes the real one.
file(GENERATE OUTPUT ${viewer}/offline.json CONTENT "{\"key\": null, \"files\": []}\n")

# The program's wasm as a gzip file beside it, which the page fetches and
# unpacks itself: a plain static server sends a file as it is, and the wasm
# is a third of its size gzipped. gzip -n leaves out the name and the time,
# so that the same build gives the same bytes. (Built for single.html, which
# carries it too.)
find_program(DOVREL_GZIP gzip REQUIRED)
set(packed_program ${viewer}/dovrel-program.wasm.gz)
add_custom_command(OUTPUT ${packed_program}
  COMMAND ${DOVREL_GZIP} -9n -c ${viewer}/dovrel-program.wasm > ${packed_program}.part
  COMMAND ${CMAKE_COMMAND} -E rename ${packed_program}.part ${packed_program}
  DEPENDS dovrel
  COMMENT "The program, gzipped")

find_program(DOVREL_WEB_NODE node REQUIRED)
set(single_maker ${PROJECT_SOURCE_DIR}/web/single/make-single-file.mjs)
add_custom_command(OUTPUT ${viewer}/single.html
  COMMAND ${DOVREL_WEB_NODE} ${single_maker} ${viewer} ${viewer}/single.html
  DEPENDS ${single_maker} ${PROJECT_SOURCE_DIR}/web/single/inline-files.js ${viewer}/index.html dovrel ${packed_program}
  COMMENT "The single file's template")
add_custom_target(dovrel_single_file ALL DEPENDS ${viewer}/single.html)

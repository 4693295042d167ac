# What the browser build adds to the page's folder besides the page itself:
# the icons the web app manifest names, and single.html, the single file's
# template (dovrel-tool export --single-file fills in the issue).
#
# The icons are the demo's art generator's, which is a native program: they
# come from a native build's icons/ folder (DOVREL_PAGE_ICONS).
set(DOVREL_PAGE_ICONS ${PROJECT_SOURCE_DIR}/build/debug/icons CACHE PATH
    "The icons a native build drew (build/PRESET/icons), for the page's manifest")
set(page_icons ${DOVREL_PAGE_ICONS}/256x256/apps/dovrel.png ${DOVREL_PAGE_ICONS}/scalable/apps/dovrel.svg)
if(EXISTS ${DOVREL_PAGE_ICONS}/256x256/apps/dovrel.png AND EXISTS ${DOVREL_PAGE_ICONS}/scalable/apps/dovrel.svg)
  add_custom_command(OUTPUT ${viewer}/icons/dovrel-256.png ${viewer}/icons/dovrel.svg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${viewer}/icons
    COMMAND ${CMAKE_COMMAND} -E copy ${DOVREL_PAGE_ICONS}/256x256/apps/dovrel.png ${viewer}/icons/dovrel-256.png
    COMMAND ${CMAKE_COMMAND} -E copy ${DOVREL_PAGE_ICONS}/scalable/apps/dovrel.svg ${viewer}/icons/dovrel.svg
    DEPENDS ${page_icons}
    COMMENT "The page's icons")
  add_custom_target(dovrel_page_icons ALL DEPENDS ${viewer}/icons/dovrel-256.png ${viewer}/icons/dovrel.svg)
else()
  message(WARNING "The page's manifest names icons/dovrel-256.png and icons/dovrel.svg, which a native build "
                  "draws: build one first (cmake --preset debug && cmake --build --preset debug), or set "
                  "DOVREL_PAGE_ICONS to its icons folder")
endif()

find_program(DOVREL_WEB_NODE node REQUIRED)
set(single_maker ${PROJECT_SOURCE_DIR}/web/single/make-single-file.mjs)
add_custom_command(OUTPUT ${viewer}/single.html
  COMMAND ${DOVREL_WEB_NODE} ${single_maker} ${viewer} ${viewer}/single.html
  DEPENDS ${single_maker} ${PROJECT_SOURCE_DIR}/web/single/inline-files.js ${viewer}/index.html dovrel
  COMMENT "The single file's template")
add_custom_target(dovrel_single_file ALL DEPENDS ${viewer}/single.html)

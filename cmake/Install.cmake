# `cmake --install` into a standard prefix (GNUInstallDirs): the two
# programs, the demo issue (demo/CMakeLists.txt), the browser build when one
# is named (DOVREL_WEB_VIEWER), manual pages, the menu entry, the file type of
# dovrel4.dat, AppStream metadata, and the licence and change log.
# packaging/README.md says what each file is.

set(DOVREL_APP_ID "io.github.dovrel.dovrel" CACHE STRING
    "Reverse-DNS name of the application: the menu entry's file and the AppStream id")
set(DOVREL_HOMEPAGE "https://github.com/dovrel/dovrel" CACHE STRING
    "Where the project lives; AppStream's screenshots are fetched from its docs/ folder")
set(DOVREL_SCREENSHOT_URL "${DOVREL_HOMEPAGE}/raw/main/docs" CACHE STRING
    "Folder on the web that holds the README's screenshots (docs/screen-*.png)")

# The newest entry of the change log names the release: its version must be
# the project's, and its date is the release date and the manual pages' date.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^dovrel \\(([0-9.]+)-([0-9]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line must read 'dovrel (VERSION-REVISION) ...'")
endif()
set(DOVREL_DEBIAN_REVISION ${CMAKE_MATCH_2})
if(NOT CMAKE_MATCH_1 VERSION_EQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}: "
                      "add a change log entry for ${PROJECT_VERSION}")
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${changelog_trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s OUTPUT_VARIABLE DOVREL_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "packaging/changelog: cannot read the date '${changelog_date}'")
endif()
execute_process(COMMAND date -u -d "@${DOVREL_RELEASE_EPOCH}" +%F OUTPUT_VARIABLE DOVREL_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE)

foreach(program dovrel dovrel-tool)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(DOVREL_DEMO_DIR ${CMAKE_INSTALL_FULL_DATADIR}/dovrel/issue)
set(package_dir ${CMAKE_BINARY_DIR}/packaging)

# Manual pages, one scdoc source each (docs/man/).
find_program(DOVREL_SCDOC scdoc)
if(DOVREL_SCDOC)
  set(pages)
  foreach(page dovrel.1 dovrel-tool.1)
    set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.scd)
    set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DSCDOC=${DOVREL_SCDOC} -DSOURCE=${source} -DOUTPUT=${output}
              -DDATADIR=${CMAKE_INSTALL_FULL_DATADIR} -DDOCDIR=${CMAKE_INSTALL_FULL_DOCDIR}
              -DEPOCH=${DOVREL_RELEASE_EPOCH} -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      COMMENT "Manual page ${page}"
      VERBATIM)
    list(APPEND pages ${output})
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc is missing (Debian package scdoc): no manual pages are built or installed")
endif()

# The menu entry opens the installed demo issue; a second entry, not in the
# menu, is what a file manager runs on a dovrel4.dat.
configure_file(${CMAKE_SOURCE_DIR}/packaging/dovrel.desktop.in ${package_dir}/${DOVREL_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/dovrel-issue.desktop
               ${package_dir}/${DOVREL_APP_ID}.issue.desktop COPYONLY)
install(FILES ${package_dir}/${DOVREL_APP_ID}.desktop ${package_dir}/${DOVREL_APP_ID}.issue.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/dovrel.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME dovrel.xml)
configure_file(${CMAKE_SOURCE_DIR}/packaging/dovrel.metainfo.xml.in
               ${package_dir}/${DOVREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${package_dir}/${DOVREL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The browser build's page folder (build/web/viewer, from `cmake --preset web`),
# so that the installed `dovrel-tool export --viewer` needs no build of its
# own: the tool looks for it relative to itself. scripts/package builds it and
# names it here; the single file's template comes along for --single-file.
set(DOVREL_WEB_VIEWER "" CACHE PATH "The browser build's page folder, installed as share/dovrel/web (empty: none)")
if(DOVREL_WEB_VIEWER)
  if(NOT EXISTS ${DOVREL_WEB_VIEWER}/dovrel-program.wasm)
    message(FATAL_ERROR "DOVREL_WEB_VIEWER=${DOVREL_WEB_VIEWER} holds no built page (dovrel-program.wasm): "
                        "build it with 'cmake --preset web && cmake --build --preset web'")
  endif()
  set(web_dir ${CMAKE_INSTALL_DATADIR}/dovrel/web)
  # Data, not programs: read by all, executable by none, whatever the build left.
  set(web_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set(web_list ${DOVREL_WEB_VIEWER}/viewer-files.txt)
  if(EXISTS ${web_list})
    # Exactly the page's files as the build lists them (and the list, and the
    # single file's template), never what an older build left beside them.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web_list})
    file(STRINGS ${web_list} web_files REGEX "^[^#]")
    list(APPEND web_files viewer-files.txt)
    if(EXISTS ${DOVREL_WEB_VIEWER}/single.html)
      list(APPEND web_files single.html)
    endif()
    foreach(file IN LISTS web_files)
      get_filename_component(sub ${file} DIRECTORY)
      install(FILES ${DOVREL_WEB_VIEWER}/${file} DESTINATION ${web_dir}/${sub} PERMISSIONS ${web_permissions})
    endforeach()
  else()
    install(DIRECTORY ${DOVREL_WEB_VIEWER}/ DESTINATION ${web_dir} FILE_PERMISSIONS ${web_permissions}
            DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
  endif()
endif()

# Licences (the project's and the demo font's), the change log in Debian's
# compressed form, and the two documents the toolkit's --help points to.
add_custom_command(OUTPUT ${package_dir}/changelog.Debian.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${package_dir}/changelog.Debian.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Change log, compressed")
add_custom_target(changelog ALL DEPENDS ${package_dir}/changelog.Debian.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${package_dir}/changelog.Debian.gz
              ${CMAKE_SOURCE_DIR}/docs/issue-format.md ${CMAKE_SOURCE_DIR}/docs/export.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A settings file with every key at its default, as dovrel(1) and --help name it.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/dovrel.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME dovrel)

# Everything the rules above and the folders' own install rules put in
# place, so a package can be made without building the tests.
add_custom_target(installed-files)
foreach(target dovrel dovrel-tool dovrel_sdl_module dovrel_openmpt_module demo-issue icons man-pages changelog)
  if(TARGET ${target})
    add_dependencies(installed-files ${target})
  endif()
endforeach()

# The page in chromium against the native program on the headless host
# (browser-test.mjs); the browser build comes first (build-page, with this
# build's icons for the page). Each test skips itself, saying why, without
# emscripten, chromium or the npm packages.
option(DOVREL_BROWSER_TESTS "Test the page in chromium (the browser build needs emscripten)" ON)
find_program(DOVREL_NODE node)
set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)
# The page's pure parts (scale, coordinates, gestures, the event kinds'
# table against Page.h) under node's own test runner: no browser, no build.
if(DOVREL_NODE)
  add_test(NAME web.unit COMMAND ${DOVREL_NODE} --test ${web_dir}/unit/)
else()
  add_test(NAME web.unit COMMAND sh -c "echo 'skipped: no node (Debian nodejs)'; exit 77")
endif()
set_tests_properties(web.unit PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
if(NOT DOVREL_BROWSER_TESTS OR NOT TARGET demo-issue)
  return()
endif()
add_test(NAME web.build COMMAND ${web_dir}/build-page ${CMAKE_BINARY_DIR}/icons)
set_tests_properties(web.build PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
foreach(case snapshots damaged touch tap-turn credits music late-music embed progress gzip failures phone reopen release click replay fade)
  set(name web.${case})
  if(DOVREL_NODE)
    add_test(NAME ${name}
      COMMAND ${DOVREL_NODE} ${web_dir}/browser-test.mjs ${case}
              --viewer ${PROJECT_SOURCE_DIR}/build/web/viewer --issue ${CMAKE_BINARY_DIR}/issue
              --native $<TARGET_FILE:dovrel> --script ${web_dir}/visit.script)
  else()
    add_test(NAME ${name} COMMAND sh -c "echo 'skipped: no node (Debian nodejs)'; exit 77")
  endif()
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 DEPENDS web.build)
endforeach()

# The exported page (exported-page-test.mjs): offline after one visit, the
# single file from file://, and the screen's text in the accessibility tree;
# the exports are dovrel-tool's.
if(TARGET dovrel-tool)
  foreach(case offline single screenreader)
    set(name web.${case})
    if(DOVREL_NODE)
      add_test(NAME ${name}
        COMMAND ${DOVREL_NODE} ${web_dir}/exported-page-test.mjs ${case}
                --viewer ${PROJECT_SOURCE_DIR}/build/web/viewer --issue ${CMAKE_BINARY_DIR}/issue
                --native $<TARGET_FILE:dovrel> --tool $<TARGET_FILE:dovrel-tool>)
    else()
      add_test(NAME ${name} COMMAND sh -c "echo 'skipped: no node (Debian nodejs)'; exit 77")
    endif()
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 DEPENDS web.build)
  endforeach()
endif()

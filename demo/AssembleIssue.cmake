# Puts the demo issue's written sources (the manifest, the texts and the
# galleries) beside the generated art in the issue source folder, afresh each
# time, so a file removed from demo/issue does not linger in the build.
#   cmake -DFROM=<demo/issue> -DTO=<issue source folder> -DSTAMP=<file> -P AssembleIssue.cmake

foreach(part texts galleries)
  file(REMOVE_RECURSE "${TO}/${part}")
  file(GLOB files "${FROM}/${part}/*.txt")
  file(COPY ${files} DESTINATION "${TO}/${part}")
endforeach()
file(COPY "${FROM}/issue.txt" DESTINATION "${TO}")

# The manifest's gallery count must match the gallery files.
file(STRINGS "${FROM}/issue.txt" count_line REGEX "^galleries *=")
string(REGEX REPLACE "^galleries *= *([0-9]+).*" "\\1" declared "${count_line}")
file(GLOB galleries "${FROM}/galleries/[0-9][0-9][0-9].txt")
list(LENGTH galleries present)
if(NOT declared EQUAL present)
  message(FATAL_ERROR "demo/issue/issue.txt says galleries = ${declared}, "
                      "but demo/issue/galleries holds ${present} gallery files: make them agree")
endif()
file(TOUCH "${STAMP}")

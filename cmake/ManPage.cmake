# Makes one manual page: fills the installed paths into the scdoc source,
# renders it with scdoc and compresses it as Debian keeps manual pages
# (gzip -9, no name or time stamp in the header).
#   cmake -DSCDOC=<scdoc> -DSOURCE=<page.1.scd> -DOUTPUT=<page.1.gz> -DDATADIR=<dir>
#         -DDOCDIR=<dir> -DEPOCH=<seconds> -P ManPage.cmake

get_filename_component(work "${OUTPUT}" DIRECTORY)
get_filename_component(name "${OUTPUT}" NAME_WLE)
configure_file("${SOURCE}" "${work}/${name}.scd" @ONLY)
set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${work}/${name}.scd" OUTPUT_FILE "${work}/${name}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "scdoc could not render ${SOURCE}")
endif()
execute_process(COMMAND gzip -9nf "${work}/${name}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${work}/${name}")
endif()

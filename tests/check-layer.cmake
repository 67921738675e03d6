# Builds one layering probe, a source that includes one header of a layer
# above its own, and passes only when the build fails because that header is
# not found. Compilers word this each their own way ("No such file", "file
# not found"), but each gives the probe's first line as the place of the
# error, then the header's name; a header that is found and fails in itself
# gives its own file as the place instead.
#
#   cmake -DBUILD_DIR=... -DTARGET=... -DPROBE=<probe file name> -DHEADER=<header> -P check-layer.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${TARGET}"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(status EQUAL 0)
    message(FATAL_ERROR "${HEADER} was found from ${TARGET}'s layer: the probe compiled")
endif()
string(REPLACE "." "\\." probe "${PROBE}")
string(REPLACE "." "\\." header "${HEADER}")
if(NOT output MATCHES "${probe}:1:[^\n]*error[^\n]*[^A-Za-z0-9_]${header}[^A-Za-z0-9_]")
    message(FATAL_ERROR "${TARGET} failed to build, but not for want of ${HEADER}:\n${output}")
endif()
message(STATUS "${HEADER} is out of ${TARGET}'s reach")

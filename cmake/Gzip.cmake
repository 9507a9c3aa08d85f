# Compresses a file the way Debian packages want it: best compression, and no name or time
# stamp in the header, so that the same input gives the same bytes.
#
#   cmake -DINPUT=file -DOUTPUT=file.gz -P Gzip.cmake
execute_process(COMMAND gzip -9 -n -c INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${INPUT}")
endif()

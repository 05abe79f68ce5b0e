# Enciphers PLAIN with CIPHER and compares the output with the committed ENCIPHERED file; REBUILD
# names the target that makes it again.
execute_process(COMMAND "${CIPHER}" "${PLAIN}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the cipher tool failed on ${PLAIN}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}" "${ENCIPHERED}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${ENCIPHERED} is not ${PLAIN} enciphered under the current cipher setting; "
                      "rebuild it with the target ${REBUILD}")
endif()

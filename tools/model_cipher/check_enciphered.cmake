# Enciphers PLAIN with CIPHER and compares the output with the committed ENCIPHERED and ASSET.
execute_process(COMMAND "${CIPHER}" "${PLAIN}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the cipher tool failed on ${PLAIN}")
endif()
foreach(committed "${ENCIPHERED}" "${ASSET}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}" "${committed}" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${committed} is not ${PLAIN} enciphered under the current cipher setting; "
                        "rebuild it with the target trelis_model_fixtures")
  endif()
endforeach()

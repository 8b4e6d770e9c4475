# A configured root folder that does not exist: the explorer reports the
# path and ends with a non-zero status before its window appears.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(missing "${WORK_DIR}/Игры/нет такой папки")
file(WRITE "${WORK_DIR}/config.ini" "[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=${missing}\n[Personalization]\nClubName=Тест\n")
execute_process(
  COMMAND "${EXPLORER}" --config "${WORK_DIR}/config.ini"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors
  TIMEOUT 60)
if(status EQUAL 0 OR NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "expected a non-zero exit status, got '${status}'")
endif()
string(FIND "${errors}" "${missing}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the error did not name the path; stderr was:\n${errors}")
endif()

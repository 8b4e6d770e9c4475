# zavel-ns trash, then ls trash, then restore: the file goes to the Trash
# with its record, is listed there, and comes back to where it was.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data" "${WORK_DIR}/xdg")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/xdg")
set(victim "${WORK_DIR}/data/сохранение игры.sav")
file(WRITE "${victim}" "progress")

execute_process(COMMAND "${NS}" trash "${victim}" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR EXISTS "${victim}")
  message(FATAL_ERROR "trash failed (${status}): ${errors}")
endif()
file(GLOB infos "${WORK_DIR}/xdg/Trash/info/*.trashinfo")
list(LENGTH infos count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .trashinfo, found ${count}")
endif()

execute_process(COMMAND "${NS}" ls trash RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
string(FIND "${listing}" "сохранение игры.sav" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "ls trash does not show the item (${status}):\n${listing}\n${errors}")
endif()

execute_process(COMMAND "${NS}" restore "сохранение игры.sav" RESULT_VARIABLE status ERROR_VARIABLE errors)
file(READ "${victim}" content)
if(NOT status EQUAL 0 OR NOT content STREQUAL "progress")
  message(FATAL_ERROR "restore failed (${status}): ${errors}")
endif()

# Compiles the help project with chmcmd (cmake -P script, run by this folder's CMakeLists.txt).
#   -DCHMCMD=<chmcmd> -DSOURCE_DIR=<help sources> -DSTAGE_DIR=<scratch folder> -DOUTPUT=<chm path>
# chmcmd writes the .chm beside the project file, so the sources are compiled in a scratch copy.
# Any error or warning of chmcmd fails the build: a warning means a page or file is missing.
file(REMOVE_RECURSE "${STAGE_DIR}")
file(MAKE_DIRECTORY "${STAGE_DIR}")
file(GLOB sources "${SOURCE_DIR}/*.hhp" "${SOURCE_DIR}/*.hhc" "${SOURCE_DIR}/*.hhk"
                  "${SOURCE_DIR}/*.html" "${SOURCE_DIR}/*.css" "${SOURCE_DIR}/*.png")
file(COPY ${sources} DESTINATION "${STAGE_DIR}")

execute_process(COMMAND "${CHMCMD}" korvella.hhp
  WORKING_DIRECTORY "${STAGE_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(log "${out}${err}")
string(REGEX MATCH "(^|\n)(Error|Warning|An unhandled exception)[^\n]*" problem "${log}")
if(NOT result EQUAL 0 OR problem OR NOT EXISTS "${STAGE_DIR}/korvella.chm")
  message(FATAL_ERROR "chmcmd failed (exit code ${result}):\n${log}")
endif()
file(COPY_FILE "${STAGE_DIR}/korvella.chm" "${OUTPUT}")

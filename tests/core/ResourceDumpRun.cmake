# Runs the program with each resource-dump switch in a scratch folder (its
# own home folder) and checks that it writes the file and ends with status 0.
# -DLUMIVO=<program> -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
set(ENV{LUMIVO_HOME} "${WORK}/home")

foreach(run "-MakeLangRes|MakeNewLang.dat" "/MakeFormRes:out.xml|out.xml")
  string(REPLACE "|" ";" parts "${run}")
  list(GET parts 0 switch)
  list(GET parts 1 expected)
  execute_process(COMMAND "${LUMIVO}" "${switch}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${switch}: status ${status}\n${output}${errors}")
  endif()
  if(NOT EXISTS "${WORK}/${expected}")
    message(FATAL_ERROR "${switch}: ${expected} was not written\n${output}")
  endif()
  file(READ "${WORK}/${expected}" text)
  if(NOT text MATCHES "<LanguageResource>" OR NOT text MATCHES "<Forms")
    message(FATAL_ERROR "${switch}: ${expected} is no dump:\n${text}")
  endif()
  if(NOT output MATCHES "Make language resource file successfully complete")
    message(FATAL_ERROR "${switch}: no report\n${output}")
  endif()
endforeach()

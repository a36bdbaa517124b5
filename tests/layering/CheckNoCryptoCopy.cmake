# Fails when a program carries crypto cores of its own instead of using BrellikLib's: a second
# copy would choose its cores apart from the library and let --version name the wrong ones.
# Run with -DNM=<nm> -DPROGRAM=<executable>.
execute_process(COMMAND ${NM} -C "${PROGRAM}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n]*brellik::(hash|cipher|cpu)::[^\n]*" copies "${symbols}")
if(copies)
  list(LENGTH copies count)
  list(GET copies 0 first)
  message(FATAL_ERROR "${PROGRAM} links ${count} symbols of the crypto cores, e.g.\n  ${first}")
endif()
message(STATUS "${PROGRAM} uses the library's crypto cores only")

# A short fuzzing run for ctest: a fresh copy of the seed corpus in the build tree (new inputs go
# there, never into the sources), then the fuzzer for 20 seconds. Any finding fails the test.
#   cmake -DFUZZER=<executable> -DSEEDS=<seed folder> -DWORK=<work folder> -P run_fuzzer.cmake
foreach(variable FUZZER SEEDS WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_fuzzer.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/artifacts)
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)

execute_process(
  COMMAND ${FUZZER} -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); the finding is in ${WORK}/artifacts")
endif()

# Replays a fuzz target's corpus with a temporary folder of its own, and fails
# when the target leaves anything behind in it.
#   cmake -DPROGRAM=<replay program> -DTARGET=<fuzz target> -DCORPUS=<folder> -DSCRATCH=<folder>
#     -P replay_fuzz_corpus.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${SCRATCH}" "${PROGRAM}" "${TARGET}" "${CORPUS}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed on its corpus: ${result}")
endif()
file(GLOB left "${SCRATCH}/*")
file(REMOVE_RECURSE "${SCRATCH}")
if(left)
  message(FATAL_ERROR "${TARGET} left behind in its temporary folder: ${left}")
endif()

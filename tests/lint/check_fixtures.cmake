# The bad fixture must fail with one report per awaited temporary (lines 3, 6, 9, 12 and 15); the
# good one must pass.
execute_process(COMMAND ${PYTHON} ${CHECKER} ${FIXTURES}/await_temporaries_bad.cpp
                RESULT_VARIABLE bad_rc ERROR_VARIABLE bad_err OUTPUT_QUIET)
if(bad_rc EQUAL 0)
    message(FATAL_ERROR "the bad fixture passed the check")
endif()
foreach(line 3 6 9 12 15)
    if(NOT bad_err MATCHES "await_temporaries_bad.cpp:${line}: ")
        message(FATAL_ERROR "no report for line ${line}:\n${bad_err}")
    endif()
endforeach()
string(REGEX MATCHALL "await_temporaries_bad.cpp:[0-9]+: " reports "${bad_err}")
list(LENGTH reports count)
if(NOT count EQUAL 5)
    message(FATAL_ERROR "expected five reports, got ${count}:\n${bad_err}")
endif()
execute_process(COMMAND ${PYTHON} ${CHECKER} ${FIXTURES}/await_temporaries_good.cpp
                RESULT_VARIABLE good_rc ERROR_VARIABLE good_err OUTPUT_QUIET)
if(NOT good_rc EQUAL 0)
    message(FATAL_ERROR "the good fixture was refused:\n${good_err}")
endif()

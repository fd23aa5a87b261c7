# The bad tree must fail with exactly one report per refused include (and one for its loop); the
# good tree, which holds each kind of allowed edge, must pass.
execute_process(COMMAND ${PYTHON} ${CHECKER} ${FIXTURES}/bad
                RESULT_VARIABLE bad_rc ERROR_VARIABLE bad_err OUTPUT_QUIET)
if(bad_rc EQUAL 0)
    message(FATAL_ERROR "the bad tree passed the check")
endif()
set(expected
    "app/support/x.h:3: folder app/support may not include folder app/ui/widgets "
    "app/windowing/w.h:2: folder app/windowing may not include folder host:other "
    "app/extras/e.h:2: folder app/extras may not include folder app/support "
    "host/channels/parent_log.cpp:1: folder host/channels may not include folder host:other "
    "host/channels/parent_runtime.cpp:1: folder host/channels may not include folder host "
    "host/channels/screens.cpp:2: folder host/channels may not include folder app/ui/widgets "
    "server/http/app_helper.cpp:1: folder server/http may not include folder app/support "
    "common/app_helper.h:3: folder common may not include folder app/support "
    "app/platform/alpha/a.h:2: folders include each other in a loop: app/platform/alpha -> app/platform/beta ")
foreach(report IN LISTS expected)
    string(FIND "${bad_err}" "${report}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no report \"${report}\":\n${bad_err}")
    endif()
endforeach()
string(REGEX MATCHALL "(^|\n)[a-z_/]+\\.(h|cpp):[0-9]+: " reports "${bad_err}")
list(LENGTH reports count)
list(LENGTH expected wanted)
if(NOT count EQUAL wanted)
    message(FATAL_ERROR "expected ${wanted} reports, got ${count}:\n${bad_err}")
endif()
execute_process(COMMAND ${PYTHON} ${CHECKER} ${FIXTURES}/good
                RESULT_VARIABLE good_rc ERROR_VARIABLE good_err OUTPUT_QUIET)
if(NOT good_rc EQUAL 0)
    message(FATAL_ERROR "the good tree was refused:\n${good_err}")
endif()

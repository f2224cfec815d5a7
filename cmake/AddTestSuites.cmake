# Read by ctest (an include file that lumerant_add_test writes) before it runs anything: lists the
# cases of one GoogleTest executable and adds one CTest test per suite, so that the cases of a suite
# share one process. Starting a process (the sanitizer runtime, the application object, the
# isolated folders, a private display) costs more than most cases take; one per case made the suite
# too slow for a two-core machine. Suites whose name matches SPLIT keep one test per case: each of
# their cases tours the whole window and is long enough to be worth running beside the others.

function(lumerant_add_test_suites)
    cmake_parse_arguments(ARG "" "EXECUTABLE;PREFIX;FILTER;SPLIT;LABELS;TIMEOUT;COST" "ENVIRONMENT" ${ARGN})
    if(NOT EXISTS "${ARG_EXECUTABLE}")
        get_filename_component(name "${ARG_EXECUTABLE}" NAME)
        add_test("${ARG_PREFIX}${name}_NOT_BUILT" "${ARG_EXECUTABLE}")
        return()
    endif()
    # The listing starts the application object too: never on a display.
    set(ENV{QT_QPA_PLATFORM} offscreen)
    unset(ENV{LUMERANT_TEST_DISPLAY})
    execute_process(COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${ARG_FILTER}"
        OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${ARG_EXECUTABLE} failed (${result}):\n${listing}")
    endif()

    # A suite line ends with a dot and starts at the margin; its cases follow, indented. Comments
    # after "#" name a parameter's value.
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " *#.*$" "" line "${line}")
        if(line MATCHES "^([^ ].*)\\.$")
            set(suite "${CMAKE_MATCH_1}")
            list(APPEND suites "${suite}")
            set(cases_${suite})
        elseif(line MATCHES "^  (.+)$")
            list(APPEND cases_${suite} "${suite}.${CMAKE_MATCH_1}")
        endif()
    endforeach()

    foreach(suite IN LISTS suites)
        if(ARG_SPLIT AND suite MATCHES "${ARG_SPLIT}")
            foreach(case IN LISTS cases_${suite})
                lumerant_add_one_test("${ARG_PREFIX}${case}" "${case}" 1)
            endforeach()
        else()
            list(JOIN cases_${suite} ":" filter)
            list(LENGTH cases_${suite} count)
            lumerant_add_one_test("${ARG_PREFIX}${suite}" "${filter}" ${count})
        endif()
    endforeach()
endfunction()

# Uses the caller's ARG_* values. TIMEOUT is one case's limit; each further case of a suite adds a
# minute, so that a suite that hangs still ends within its limit.
macro(lumerant_add_one_test name filter count)
    math(EXPR timeout "${ARG_TIMEOUT} + 60 * (${count} - 1)")
    add_test("${name}" "${ARG_EXECUTABLE}" "--gtest_filter=${filter}")
    set_tests_properties("${name}" PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT "${timeout}"
        ENVIRONMENT "${ARG_ENVIRONMENT}")
    if(ARG_COST)
        set_tests_properties("${name}" PROPERTIES COST "${ARG_COST}")
    endif()
endmacro()

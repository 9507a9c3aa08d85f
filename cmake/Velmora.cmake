# Helpers shared by every subsystem.
#
# velmora_core(name sources...)  rules and data access; Qt Core and Sql only, never Widgets.
# velmora_ui(name sources...)    the windows of a subsystem; may use Widgets and PrintSupport.
# velmora_test(name sources... LIBS libs... [GUI])  one QtTest executable registered with ctest.

function(velmora_core name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql)
endfunction()

function(velmora_ui name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql Qt6::Widgets Qt6::PrintSupport)
endfunction()

function(velmora_test name)
    cmake_parse_arguments(T "GUI" "" "LIBS" ${ARGN})
    add_executable(${name} ${T_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE Qt6::Test velmora_testsupport ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    # A skipped test must not pass silently. The watchdog of a single test function only
    # catches a hang: a sanitizer build on a busy two-core machine needs minutes for the
    # largest tables of cases.
    set_tests_properties(${name} PROPERTIES
        SKIP_REGULAR_EXPRESSION "^SKIP:"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=360000;${VELMORA_TEST_ENV}"
        TIMEOUT 900)
endfunction()

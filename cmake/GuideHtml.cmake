# Renders the user guide from Markdown to one standalone HTML page: cmark writes the body,
# the template gives it its head (title, character set, style).
#
#   cmake -DCMARK=cmark -DINPUT=guide.md -DTEMPLATE=guide.html.in -DOUTPUT=guide.html \
#         -P GuideHtml.cmake
execute_process(COMMAND ${CMARK} --to html ${INPUT}
                OUTPUT_VARIABLE GUIDE_BODY
                ERROR_VARIABLE error
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmark could not render ${INPUT}: ${error}")
endif()
# A line break inside a paragraph shows as a space, which Chinese text has none of: lines that
# end and begin with a character beyond ASCII are joined without one. Preformatted blocks keep
# their lines.
set(rest "${GUIDE_BODY}")
set(GUIDE_BODY "")
while(NOT rest STREQUAL "")
    string(FIND "${rest}" "<pre" start)
    if(start EQUAL -1)
        set(text "${rest}")
        set(rest "")
    else()
        string(SUBSTRING "${rest}" 0 ${start} text)
        string(SUBSTRING "${rest}" ${start} -1 rest)
    endif()
    string(REGEX REPLACE "([^\t\r\n -~])\n([^\t\r\n -~])" "\\1\\2" text "${text}")
    string(APPEND GUIDE_BODY "${text}")
    if(NOT rest STREQUAL "")
        string(FIND "${rest}" "</pre>" end)
        if(end EQUAL -1)
            string(LENGTH "${rest}" end)
        else()
            math(EXPR end "${end} + 6")
        endif()
        string(SUBSTRING "${rest}" 0 ${end} pre)
        string(SUBSTRING "${rest}" ${end} -1 rest)
        string(APPEND GUIDE_BODY "${pre}")
    endif()
endwhile()
# The page's title is the guide's first heading.
file(STRINGS ${INPUT} first_line LIMIT_COUNT 1 ENCODING UTF-8)
string(REGEX REPLACE "^#+[ \t]*" "" GUIDE_TITLE "${first_line}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)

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
# The page's title is the guide's first heading.
file(STRINGS ${INPUT} first_line LIMIT_COUNT 1 ENCODING UTF-8)
string(REGEX REPLACE "^#+[ \t]*" "" GUIDE_TITLE "${first_line}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)

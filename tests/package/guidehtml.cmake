# The guide's rendering to HTML (cmake/GuideHtml.cmake) on a small guide of its own: the
# title, Chinese lines joined without a space, other line breaks and preformatted blocks kept.
#
#   cmake -DCMARK=cmark -DSOURCE_DIR=<source> -DWORK=<folder> -P guidehtml.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/guide.md "# 用户指南 2.1

第一行中文
第二行中文，接着
`code` 与 ASCII 开头
English line
next English line

```
代码甲
代码乙
```

- 列表项
  续行
")
execute_process(COMMAND ${CMAKE_COMMAND} -DCMARK=${CMARK} -DINPUT=${WORK}/guide.md
                        -DTEMPLATE=${SOURCE_DIR}/docs/guide.html.in -DOUTPUT=${WORK}/guide.html
                        -P ${SOURCE_DIR}/cmake/GuideHtml.cmake
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "rendering failed")
endif()
file(READ ${WORK}/guide.html html)

# Each case: what the page must hold, or (after !) must not hold, and why.
set(cases
    "<title>用户指南 2.1</title>|the first heading is the title"
    "<meta charset=\"utf-8\">|the page says its character set"
    "第一行中文第二行中文，接着|Chinese lines are joined without a space"
    "!第一行中文\n第二行|no break is left between Chinese lines"
    "接着\n<code>code</code>|a line that begins in ASCII keeps its break"
    "English line\nnext English line|English lines keep their break"
    "<pre><code>代码甲\n代码乙\n</code></pre>|a preformatted block keeps its lines"
    "<li>列表项续行</li>|a list item's lines are joined too")
set(failed 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 expected)
    list(GET parts 1 why)
    set(absent FALSE)
    if(expected MATCHES "^!")
        set(absent TRUE)
        string(SUBSTRING "${expected}" 1 -1 expected)
    endif()
    string(FIND "${html}" "${expected}" at)
    if((absent AND NOT at EQUAL -1) OR (NOT absent AND at EQUAL -1))
        message(SEND_ERROR "FAIL: ${why}")
        math(EXPR failed "${failed} + 1")
    endif()
endforeach()
if(failed GREATER 0)
    message(FATAL_ERROR "${html}")
endif()
message("PASS: the guide renders as expected")

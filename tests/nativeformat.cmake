# Fails when one of our C++ sources under FOLDERS (a ;-list) is not as clang-format, given
# STYLE (the repository's .clang-format), would write it, naming each place that differs.
if(NOT EXISTS "${CLANG_FORMAT}")
    message(FATAL_ERROR "clang-format not found; scripts/install-deps.sh installs it")
endif()
set(sources)
foreach(folder IN LISTS FOLDERS)
    file(GLOB_RECURSE found ${folder}/*.cpp ${folder}/*.h)
    list(APPEND sources ${found})
endforeach()
list(SORT sources)
list(LENGTH sources count)
if(count EQUAL 0)
    message(FATAL_ERROR "No C++ sources under ${FOLDERS}")
endif()
execute_process(
    COMMAND ${CLANG_FORMAT} --style=file:${STYLE} --dry-run -Werror ${sources}
    RESULT_VARIABLE result
    ERROR_VARIABLE differences)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${differences}\nclang-format -i on these files formats them")
endif()
message(STATUS "${count} C++ sources as clang-format writes them")

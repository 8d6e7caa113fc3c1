# Fails when one of the EXECUTABLES (a ;-list) loads the web engine, the widgets or the GUI
# module, directly or through another library: the transport and the simulated unit run
# without them.
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${EXECUTABLES}
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved)
foreach(library IN LISTS resolved unresolved)
    get_filename_component(name ${library} NAME)
    if(name MATCHES "^libQt5(WebKit|WebKitWidgets|Widgets|Gui)\\.so")
        message(FATAL_ERROR "${EXECUTABLES} load ${name}")
    endif()
endforeach()
message(STATUS "No web engine, widgets or GUI in: ${EXECUTABLES}")

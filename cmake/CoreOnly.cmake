# Libraries that hold the program's logic must stay free of any GUI module, so that the
# command line and the tests run them without a display. Linking only Qt6::Core is not
# enough: Qt's headers all sit below one include root, so <QtWidgets/QWidget> would still
# be found. A poisoned copy of each GUI module's global header, searched first, makes any
# such include stop the build.
set(ORVANTA_POISON_DIR "${CMAKE_CURRENT_LIST_DIR}/poison")

function(orvanta_core_only target)
    target_include_directories(${target} BEFORE PRIVATE "${ORVANTA_POISON_DIR}")
    target_link_libraries(${target} PUBLIC Qt6::Core)
endfunction()

# Installed like a desktop program: the program and its web view plugin, icon, desktop entry,
# AppStream metainfo, bash completion, help page, manual pages (English and Japanese), and the
# copyright (the license) and changelog in Debian's form.
install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ORVANTA_BUILD_GUI)
    install(TARGETS orvanta_webview LIBRARY DESTINATION ${ORVANTA_PLUGIN_INSTALL_DIR})
endif()
install(FILES data/orvanta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/orvanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/help/index.html DESTINATION ${ORVANTA_DATA_INSTALL_DIR}/help)

# Software centres find the program through its metainfo, named after its component id: a
# reverse domain name (the validator does not take the reserved ".example" domain).
set(ORVANTA_APPSTREAM_ID "org.orvanta.orvanta" CACHE STRING "AppStream component id")
configure_file(data/orvanta.metainfo.xml.in ${PROJECT_BINARY_DIR}/metainfo/${ORVANTA_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/metainfo/${ORVANTA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Where bash-completion looks, below the install prefix rather than its own.
set(_completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_get_variable(_bc_dir bash-completion completionsdir)
    pkg_get_variable(_bc_prefix bash-completion prefix)
    if(_bc_dir AND _bc_prefix)
        string(REGEX REPLACE "/$" "" _bc_prefix "${_bc_prefix}")
        string(FIND "${_bc_dir}" "${_bc_prefix}/" _at)
        if(_at EQUAL 0)
            string(LENGTH "${_bc_prefix}/" _skip)
            string(SUBSTRING "${_bc_dir}" ${_skip} -1 _completions)
        endif()
    endif()
endif()
install(FILES data/orvanta.bash-completion DESTINATION ${_completions} RENAME orvanta)

include(${CMAKE_CURRENT_LIST_DIR}/Copyright.cmake)
set(_doc ${PROJECT_BINARY_DIR}/doc)
orvanta_write_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${_doc}/copyright ${ORVANTA_HOMEPAGE})
configure_file(data/orvanta.1.in ${_doc}/orvanta.1 @ONLY)
configure_file(data/orvanta.ja.1.in ${_doc}/ja/orvanta.1 @ONLY)
# Compressed as Debian wants them: at most, and without a time stamp, so builds are alike.
foreach(_file orvanta.1 ja/orvanta.1 changelog)
    if(_file STREQUAL "changelog")
        set(_in ${PROJECT_SOURCE_DIR}/data/debian/changelog)
    else()
        set(_in ${_doc}/${_file})
    endif()
    add_custom_command(OUTPUT ${_doc}/${_file}.gz
                       COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${_in} ${_doc}/${_file}.gz
                       DEPENDS ${_in} VERBATIM)
    list(APPEND _gzipped ${_doc}/${_file}.gz)
endforeach()
add_custom_target(orvanta_docs ALL DEPENDS ${_gzipped})
install(FILES ${_doc}/orvanta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_doc}/ja/orvanta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
install(FILES ${_doc}/copyright ${_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package: cpack -G DEB in the build folder (scripts/package).
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${ORVANTA_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvanta developers <dev@orvanta.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Makes one HTML link-collection page from a Favorites tree")
# Debian's lines of the long description hold at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Orvanta turns a Favorites folder tree of Internet shortcut files (*.url) into
one HTML link-collection page, saved in Shift_JIS. It has a Japanese interface:
browse the tree, tick shortcuts and add them folder by folder, or add a whole
subtree in one go, with a preview of the page. It also builds the page from the
command line, without a window.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${ORVANTA_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(_qt ">= ${Qt6Core_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6 (${_qt}), libqt6concurrent6 (${_qt}), libqt6network6 (${_qt}), libqt6sql6 (${_qt}), libqt6sql6-sqlite (${_qt}), libxml2, libqt6gui6 (${_qt}), libqt6widgets6 (${_qt}), libqt6svg6 (${_qt}), libqt6webenginecore6 (${_qt}), libqt6webenginewidgets6 (${_qt}), fonts-noto-cjk, qt6-translations-l10n")
include(CPack)

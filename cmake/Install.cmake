# Installed like a desktop program: the program and its web view plugin, icon, desktop entry,
# help page and license.
install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ORVANTA_BUILD_GUI)
    install(TARGETS orvanta_webview LIBRARY DESTINATION ${ORVANTA_PLUGIN_INSTALL_DIR})
endif()
install(FILES data/orvanta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/orvanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/help/index.html DESTINATION ${ORVANTA_DATA_INSTALL_DIR}/help)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package: cpack -G DEB in the build folder (scripts/package).
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${ORVANTA_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvanta developers <dev@orvanta.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Makes one HTML link-collection page from a Favorites tree")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvanta turns a Favorites folder tree of Internet shortcut files into one HTML link page, with a Japanese interface.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${ORVANTA_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(_qt ">= ${Qt6Core_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6 (${_qt}), libqt6sql6 (${_qt}), libqt6sql6-sqlite (${_qt}), libxml2, libqt6gui6 (${_qt}), libqt6widgets6 (${_qt}), libqt6svg6 (${_qt}), libqt6webenginecore6 (${_qt}), libqt6webenginewidgets6 (${_qt}), fonts-noto-cjk")
include(CPack)

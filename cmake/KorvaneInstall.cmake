# What `cmake --install` puts where, and the Debian package CPack makes of it (scripts/package).

install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/res/Default.opt ${PROJECT_SOURCE_DIR}/res/korvane.tod DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane)
install(FILES ${PROJECT_SOURCE_DIR}/res/korvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/res/korvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(KORVANE_APPSTREAM_ID com.pellamor.korvane)
configure_file(${PROJECT_SOURCE_DIR}/res/korvane.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/generated/${KORVANE_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/generated/${KORVANE_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG the window uses, plus pictures at the fixed sizes that some panels and menus
# still ask for, drawn from it at build time.
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/korvane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(KORVANE_RSVG_CONVERT rsvg-convert)
if(KORVANE_RSVG_CONVERT)
  set(_pngs)
  foreach(_size 16 22 24 32 48 64 128 256)
    set(_png ${PROJECT_BINARY_DIR}/icons/${_size}x${_size}/korvane.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${_size}x${_size}
      COMMAND ${KORVANE_RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${PROJECT_SOURCE_DIR}/res/icons/korvane.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/res/icons/korvane.svg
      VERBATIM)
    list(APPEND _pngs ${_png})
    install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
  add_custom_target(korv_icons ALL DEPENDS ${_pngs})
else()
  message(STATUS "rsvg-convert not found (scripts/setup installs it): only the scalable icon is installed")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-panel file manager")
set(CPACK_PACKAGE_DESCRIPTION "Korvane shows two folders side by side; most commands act on the \
active panel's selection with the other panel's folder as destination.")
set(KORVANE_MAINTAINER "Korvane developers <korvane@localhost>" CACHE STRING
  "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${KORVANE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KORVANE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the X11 platform plugin, the SVG icon
# engine (the program's and the tool bars' icons) and the extra image formats of the thumbnails.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)

# What `cmake --install` lays out, and the packages CPack makes of it, in three components:
#   operator  the tools in bin, download.php and the server snippets, the docs, and the launcher
#             as a template to copy into a client: a launcher updates the folder it lives in
#             (and itself), so it never goes into bin. CPack makes the .deb of it.
#   browser   the template's browser module, in a .deb of its own: it alone needs Qt WebEngine,
#             which operators who publish no panel page need not install.
#   player    the launcher and its browser module side by side, as players unpack them into the
#             game's folder. CPack makes the .tar.gz of it. Left out of a plain `cmake --install`
#             (it would put a launcher at the top of the prefix); to fill a client folder:
#               cmake --install build --component player --prefix path/to/client
# Both are included after the targets they install.
include(GNUInstallDirs)

set(LAUNCHER_PACKAGE_NAME "orvane-launcher")
set(LAUNCHER_PACKAGE_DATA_DIR "${CMAKE_INSTALL_DATADIR}/${LAUNCHER_PACKAGE_NAME}")
set(LAUNCHER_PACKAGE_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${LAUNCHER_PACKAGE_NAME}")

# The launcher's resources are appended after its executable image; stripping the file would
# cut them off, so nothing here strips (CPACK_STRIP_FILES stays off).
set(launcher_files launcher)
set(LAUNCHER_BROWSER_PACKAGE_NAME "${LAUNCHER_PACKAGE_NAME}-browser")
if(TARGET launcher-browser)
  list(APPEND launcher_files launcher-browser)
endif()

install(TARGETS skinwright launcher-publish
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT operator)
install(TARGETS launcher
        RUNTIME DESTINATION "${LAUNCHER_PACKAGE_DATA_DIR}/launcher-template" COMPONENT operator)
# Each .deb carries the copyright file Debian asks of every package.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
        DESTINATION "${LAUNCHER_PACKAGE_DOC_DIR}" COMPONENT operator)
if(TARGET launcher-browser)
  install(TARGETS launcher-browser
          LIBRARY DESTINATION "${LAUNCHER_PACKAGE_DATA_DIR}/launcher-template" COMPONENT browser)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${LAUNCHER_BROWSER_PACKAGE_NAME}"
          COMPONENT browser)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/server/download.php"
        DESTINATION "${LAUNCHER_PACKAGE_DATA_DIR}/server" COMPONENT operator)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/server/nginx" "${PROJECT_SOURCE_DIR}/server/php-fpm"
        DESTINATION "${LAUNCHER_PACKAGE_DATA_DIR}/server" COMPONENT operator)
# README.md beside docs/, as in the tree, so that its links to docs/ hold.
install(FILES "${PROJECT_SOURCE_DIR}/README.md"
        DESTINATION "${LAUNCHER_PACKAGE_DOC_DIR}" COMPONENT operator)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs"
        DESTINATION "${LAUNCHER_PACKAGE_DOC_DIR}" COMPONENT operator
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

install(TARGETS ${launcher_files}
        RUNTIME DESTINATION . COMPONENT player EXCLUDE_FROM_ALL
        LIBRARY DESTINATION . COMPONENT player EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME "${LAUNCHER_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "Orvane Quillmoor")
set(LAUNCHER_PACKAGE_CONTACT "Orvane Quillmoor launcher developers <launcher@orvane.example.org>"
    CACHE STRING "The packages' maintainer, as the .deb names it")
set(CPACK_PACKAGE_CONTACT "${LAUNCHER_PACKAGE_CONTACT}")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
# Each generator packs its own component (cmake/PackagingPerGenerator.cmake picks it at cpack
# time).
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/PackagingPerGenerator.cmake")

# The .debs: operators' tools, and the template's browser module beside them. Which ones this
# build makes is read at cpack time (cmake/PackagingPerGenerator.cmake).
if(TARGET launcher-browser)
  set(CPACK_LAUNCHER_DEB_COMPONENTS operator browser)
else()
  set(CPACK_LAUNCHER_DEB_COMPONENTS operator)
endif()
set(CPACK_DEBIAN_OPERATOR_PACKAGE_NAME "${LAUNCHER_PACKAGE_NAME}")
set(CPACK_DEBIAN_OPERATOR_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_OPERATOR_PACKAGE_SECTION games)
# Each .deb's description: its one-line summary, then the text. (A common
# CPACK_PACKAGE_DESCRIPTION_SUMMARY would go before both.)
set(CPACK_DEBIAN_OPERATOR_DESCRIPTION
    "Tools to brand and publish the Orvane Quillmoor game launcher
skinwright writes a launcher's settings, skin, texts and trusted keys; launcher-publish \
turns a client folder into what the update server serves. With download.php and the nginx and \
PHP-FPM snippets of the update server, and a launcher to copy into the client folder \
(/usr/share/${LAUNCHER_PACKAGE_NAME}/launcher-template).")
# download.php runs on the update server, which may be another machine. The browser module is
# needed only for a launcher whose build sets a panel page.
set(CPACK_DEBIAN_OPERATOR_PACKAGE_SUGGESTS "php-fpm | php-cli, nginx, ${LAUNCHER_BROWSER_PACKAGE_NAME}")

set(CPACK_DEBIAN_BROWSER_PACKAGE_NAME "${LAUNCHER_BROWSER_PACKAGE_NAME}")
set(CPACK_DEBIAN_BROWSER_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_BROWSER_PACKAGE_SECTION games)
set(CPACK_DEBIAN_BROWSER_DESCRIPTION
    "Browser panel module of the Orvane Quillmoor game launcher template
The browser panel's web view (liblauncher-browser.so, Qt WebEngine) for the launcher template \
in /usr/share/${LAUNCHER_PACKAGE_NAME}/launcher-template: ship it beside a launcher whose build \
sets a panel page.")
# The module belongs to the template of the same build.
set(CPACK_DEBIAN_BROWSER_PACKAGE_DEPENDS "${LAUNCHER_PACKAGE_NAME} (= ${PROJECT_VERSION})")
# The shared libraries of the tools and of the template (which operators run with --preview)
# are worked out by dpkg-shlibdeps (dpkg-dev) when it is there.
find_program(DPKG_SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_EXECUTABLE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found (dpkg-dev): the .deb will have no Depends")
endif()

# The .tar.gz: what players unpack into the game's folder, so its files are at its top.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_PLAYER_FILE_NAME
    "${LAUNCHER_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}-player")

include(CPack)

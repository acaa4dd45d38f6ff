# Installation and the Debian package.
#
# `cmake --install` lays the program out as a workstation gets it:
#   bin/orv                                    the program
#   bin/orv-dbadmin, bin/orv-server-database   the administrator's tool for a server database and
#                                              its front (scripts/server-database.sh)
#   share/orv/db                               the database scripts (a new database is made from them)
#   share/orv/help, NSI, TEMPLATE, DOTS        help, reference tables, templates and blanks
#   share/applications/orv.desktop             the menu entry "Ливорт"
#   share/icons/hicolor/scalable/apps/orv.svg  its icon
#   share/doc/orv/copyright                    the copyright notice
# The program finds share/orv from its own folder (../share/orv); it writes its logs and documents
# to the user's data folder. `cpack` (scripts/package.sh) makes the .deb of that layout.

install(TARGETS orv orv-dbadmin RUNTIME DESTINATION bin)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/server-database.sh DESTINATION bin RENAME orv-server-database)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/db/ DESTINATION share/orv/db
        FILES_MATCHING PATTERN "*.sql")
# The editable sources of the binary templates (scripts/make-templates.sh) and the notes stay out.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help ${CMAKE_SOURCE_DIR}/resources/NSI
                  ${CMAKE_SOURCE_DIR}/resources/TEMPLATE ${CMAKE_SOURCE_DIR}/resources/DOTS
        DESTINATION share/orv
        PATTERN "*.md" EXCLUDE PATTERN "*.fods" EXCLUDE PATTERN "*.fodt" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orv.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orv.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/orv)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmaro")
set(CPACK_PACKAGE_CONTACT "ORV developers <orv@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ливорт: office program of a customs brokerage")
set(CPACK_PACKAGE_DESCRIPTION
    "Client organisations, contracts, accounting cards, customs declarations, payments, invoices,\n exchange rates, declaration loads and the statutory reports over an embedded Firebird database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# What the libraries the program links do not show: the embedded Firebird engine (a plugin of
# the client library) and gbak (the backup before a schema upgrade), Qt's platform plugins and
# Russian translations, LibreOffice's Calc and Writer started for exports and documents (with
# their user interface first: the documents the program leaves open for the user are shown in
# the office's windows; the variant without one, which can only save them, still serves; the UNO
# C++ parts come with either), and the fonts the reports and blanks name.
set(ORV_DEB_RUNTIME
    "firebird3.0-server-core"
    "firebird3.0-utils"
    "qt6-qpa-plugins"
    "qt6-translations-l10n"
    "libreoffice-calc | libreoffice-calc-nogui"
    "libreoffice-writer | libreoffice-writer-nogui"
    "fonts-dejavu-core"
    "fonts-liberation")
# libcurl, pxlib and libzint are opened when first used (platform/net/CurlLibrary.cpp,
# platform/paradox/PxLibrary.cpp, platform/report/ZintLibrary.cpp), so the program does not show
# them to dpkg-shlibdeps.
list(APPEND ORV_DEB_RUNTIME "libcurl4" "pxlib1" "libzint2.11")
find_program(ORV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ORV_DPKG_SHLIBDEPS)
  # The shared libraries (Qt, libfbclient, QtKeychain, the UNO runtime
  # in LibreOffice's program folder) are found by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/lib/libreoffice/program)
else()
  # Without dpkg-shlibdeps the library packages of Debian 12 are named here.
  list(APPEND ORV_DEB_RUNTIME
    "libqt6core6" "libqt6gui6" "libqt6widgets6" "libqt6printsupport6" "libqt6xml6" "libqt6charts6"
    "libqt6keychain1" "libfbclient2"
    "libuno-cppu3" "libuno-cppuhelpergcc3-3" "libuno-sal3" "libuno-salhelpergcc3-3")
endif()
list(JOIN ORV_DEB_RUNTIME ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)

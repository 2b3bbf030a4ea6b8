# What a system install holds besides the programs (man pages, shell completion, the thumbnailer,
# the MIME type, the AppStream data, the Debian copyright and changelog), and the Debian package:
#   cmake --build build && (cd build && cpack -G DEB)
include_guard(GLOBAL)

find_program(KESTRIX_GZIP gzip REQUIRED)

# Debian wants manual pages and changelogs compressed with gzip -9n (no name, no time stamp),
# so that the package is reproducible.
function(kestrix_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${KESTRIX_GZIP} ${source} ${output}
        DEPENDS ${source}
        VERBATIM)
endfunction()

set(_man_pages ${PROJECT_SOURCE_DIR}/cli/kestrix-cli.1 ${PROJECT_SOURCE_DIR}/sim/qvsim.1)
if(KESTRIX_GUI)
    list(APPEND _man_pages ${PROJECT_SOURCE_DIR}/app/kestrix.1)
endif()
set(_man_outputs)
foreach(_page IN LISTS _man_pages)
    get_filename_component(_name ${_page} NAME)
    kestrix_gzip(${_page} ${CMAKE_BINARY_DIR}/man/${_name}.gz)
    list(APPEND _man_outputs ${CMAKE_BINARY_DIR}/man/${_name}.gz)
endforeach()

# The package's identity, also written into the changelog.
set(CPACK_PACKAGE_NAME kestrix)
set(CPACK_PACKAGE_VENDOR Tarvell)
set(KESTRIX_MAINTAINER "Kestrix maintainers <kestrix@tarvell.example>"
    CACHE STRING "The Maintainer of the Debian package: Name <address>")
set(CPACK_PACKAGE_CONTACT "${KESTRIX_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
# string(TIMESTAMP) follows SOURCE_DATE_EPOCH when it is set, for a reproducible package.
string(TIMESTAMP KESTRIX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
    @ONLY)
kestrix_gzip(${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

add_custom_target(kestrix_package_files ALL
    DEPENDS ${_man_outputs} ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

install(FILES ${_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrix)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kestrix-cli.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kestrix-cli)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/_kestrix-cli
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kestrix-cli.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
# File managers call kestrix-cli for a picture of each .qv file, with or without the window: the
# MIME type the thumbnailer names is installed in both cases.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kestrix.thumbnailer
    DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${PROJECT_SOURCE_DIR}/app/kestrix-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kestrix.xml)
if(KESTRIX_GUI)
    install(FILES ${PROJECT_SOURCE_DIR}/app/com.tarvell.kestrix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package. Depends comes from dpkg-shlibdeps (dpkg-dev) on the installed programs.
# The desktop, MIME and icon caches are refreshed by the dpkg triggers of desktop-file-utils,
# shared-mime-info and the icon theme, so the package needs no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(KESTRIX_GUI)
    # A plugin, not a linked library: the help engine reads its collection through SQLite.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "connectivity kit for T1 and T2 graphing calculators")
# CPack puts the summary in front of the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrix links a T1 or T2 graphing calculator to the PC over a serial cable.
With the calculator's XModem server running, its window shows the
calculator's directories and variables, copies variables both ways by drag
and drop or the clipboard, deletes and renames them. In manual mode it sends
and receives single files through the calculator's XRECV and XSEND, installs
the server library and captures the calculator's screen.
.
The package also holds kestrix-cli, the same operations from a shell, and
qvsim, a calculator simulator on a pseudo-terminal.")
include(CPack)

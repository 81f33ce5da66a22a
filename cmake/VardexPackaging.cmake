# Installation layout and the Debian package. Included last, once every target exists.
include(GNUInstallDirs)

if(TARGET vardex)
    install(TARGETS vardex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/vardex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(icon IN ITEMS ${VARDEX_ICON_PNG_48} ${VARDEX_ICON_SVG})
    get_filename_component(ext "${icon}" LAST_EXT)
    if(ext STREQUAL ".svg")
        set(size scalable)
    else()
        set(size 48x48)
    endif()
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
            RENAME vardex${ext})
endforeach()

# Man pages are installed compressed, as Debian's policy asks. The page names the project's one
# version number.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(vardex_man ${CMAKE_CURRENT_BINARY_DIR}/vardex.1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/vardex.1.in ${vardex_man} @ONLY)
set(vardex_man_gz ${CMAKE_CURRENT_BINARY_DIR}/vardex.1.gz)
add_custom_command(
    OUTPUT ${vardex_man_gz}
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${vardex_man} > ${vardex_man_gz}
    DEPENDS ${vardex_man}
    VERBATIM)
add_custom_target(vardex_man ALL DEPENDS ${vardex_man_gz})
install(FILES ${vardex_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vardex)
set(CPACK_PACKAGE_VENDOR "Vardex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "end or start programs by rules while other programs run")
set(CPACK_PACKAGE_DESCRIPTION
    "Vardex watches the running processes and, by rules you define, ends or starts other\n\
processes: while a game runs, end the overlays and launchers; when no game runs, start\n\
them again. It lives in the notification area and keeps its rules in one JSON file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vardex <vardex@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries come from the binary's own needs (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Only the program's own files; the test and benchmark programs are never installed.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)

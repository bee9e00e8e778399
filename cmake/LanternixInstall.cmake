# Install layout and the Debian package.
#
#   bin/                     lanternix, lanternix-cli, yfbtool
#   lib/lanternix/           YFBUpdate.so, yfbupdate-runner (found by the program)
#   share/lanternix/installed  the marker that makes a copy keep its data in the
#                            user's data folder instead of beside the program
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1
include(GNUInstallDirs)
set(lanternix_docdir ${CMAKE_INSTALL_DATADIR}/doc/lanternix)

set(lanternix_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(lanternix_generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${lanternix_generated})

foreach(program lanternix lanternix-cli yfbtool)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET YFBUpdate)
  install(TARGETS YFBUpdate LIBRARY DESTINATION lib/lanternix)
endif()
if(TARGET yfbupdate-runner)
  install(TARGETS yfbupdate-runner RUNTIME DESTINATION lib/lanternix)
endif()

file(WRITE ${lanternix_generated}/installed "")
install(FILES ${lanternix_generated}/installed DESTINATION ${CMAKE_INSTALL_DATADIR}/lanternix)
install(FILES ${lanternix_packaging}/lanternix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${lanternix_packaging}/io.github.tolu.Lanternix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${lanternix_packaging}/copyright DESTINATION ${lanternix_docdir})

# Manual pages and the changelog, compressed as Debian's policy asks.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(lanternix_compressed)
foreach(page lanternix.1 lanternix-cli.1 yfbtool.1 changelog)
  add_custom_command(OUTPUT ${lanternix_generated}/${page}.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${lanternix_packaging}/${page} > ${lanternix_generated}/${page}.gz
    DEPENDS ${lanternix_packaging}/${page} VERBATIM)
  list(APPEND lanternix_compressed ${lanternix_generated}/${page}.gz)
endforeach()
install(FILES ${lanternix_generated}/lanternix.1.gz ${lanternix_generated}/lanternix-cli.1.gz
              ${lanternix_generated}/yfbtool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${lanternix_generated}/changelog.gz DESTINATION ${lanternix_docdir})

# The icon at every size of the hicolor theme, drawn from its SVG source.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(lanternix_icon_svg ${CMAKE_SOURCE_DIR}/resources/icons/lanternix.svg)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${lanternix_generated}/icons/${size}x${size}/lanternix.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${lanternix_generated}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${lanternix_icon_svg}
    DEPENDS ${lanternix_icon_svg} VERBATIM)
  list(APPEND lanternix_compressed ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${lanternix_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
add_custom_target(lanternix_install_files ALL DEPENDS ${lanternix_compressed})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lanternix)
set(CPACK_PACKAGE_VENDOR Tolu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop news-feed reader with a Chinese interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Lanternix subscribes to RSS, RDF and Atom feeds, keeps them in a tree of\n channel groups with unread counts, updates them in the background and shows\n their items in a sortable list and as newspaper pages in a tabbed browser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tolu <packages@tolu.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The browser engine's helper process (libqt6webenginecore6-bin) comes with the
# engine library's own dependencies, which dpkg-shlibdeps computes; naming it
# here as well would list it twice.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk, xdg-utils")
include(CPack)

# What an install carries besides the programs and the show: the desktop entry and its icon
# (the logo's prism), the man pages, the licence and the script documentation; and the Debian
# package made from that install (cpack -G DEB), its dependencies computed by dpkg-shlibdeps
# from the libraries the installed programs link.

# The icon is cut from the logo the content generator drew into the archive.
if(TARGET prismar-show)
  set(prismar_icon ${CMAKE_BINARY_DIR}/prismar.png)
  add_custom_command(
    OUTPUT ${prismar_icon}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/icon-logo
    COMMAND prismar-tool tdf extract ${PRISMAR_BUILD_SHOW_DIR}/orvale.tdf ${CMAKE_BINARY_DIR}/icon-logo
    COMMAND prismar-tool image icon ${CMAKE_BINARY_DIR}/icon-logo/data/tes_logo.gif ${prismar_icon}
            --crop 100,20,120 --size 128
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/icon-logo
    DEPENDS prismar-tool ${PRISMAR_BUILD_SHOW_DIR}/orvale.tdf
    COMMENT "Cutting the desktop icon from the logo"
    VERBATIM)
  add_custom_target(prismar-icon ALL DEPENDS ${prismar_icon})
  add_dependencies(prismar-icon prismar-show)
  install(FILES ${prismar_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/prismar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/docs/prismar.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/docs/prismar-tool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/timeline-script.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME prismar)
set(CPACK_PACKAGE_VENDOR "the Prismar team")
set(CPACK_PACKAGE_CONTACT "the Prismar team <prismar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OrVaLe by Tessarin: a self-running audiovisual demo")
set(CPACK_PACKAGE_DESCRIPTION
    "Software-rendered 2D effects, a polygon 3D engine, metaballs, Bezier surfaces, a ray caster and video clips, cut to an Impulse Tracker module and driven by a timeline script; with its setup dialog, the data tool prismar-tool and the show's own data.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The install is relocatable (the program finds its library and show from its own folder), so
# the package puts it under /usr whatever prefix the tree was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens libGL.so.1 at run time for every window, so dpkg-shlibdeps never sees it: without
# libgl1 a window fails with "Failed loading libGL.so.1".
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
# The GL driver is loaded at run time, not linked: llvmpipe and the hardware drivers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# libostrel.so is the program's own (opened by its full path from lib/prismar), built beside
# the program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# The build's own leftovers (tests, benches, generator) are no part of it: only installed files.
include(CPack)

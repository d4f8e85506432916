# Installing and packaging: `cmake --install` puts the program in bin/, the
# content (with the font copied in at build time) in share/ridgeflip/ where the
# program looks beside itself, and a desktop entry and an icon where desktops
# find them. `cpack -G DEB` makes the Debian package from the same rules.
include(GNUInstallDirs)

install(TARGETS ridgeflip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ridgeflip
        PATTERN "*.md" EXCLUDE)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ridgeflip.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ridgeflip.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME ridgeflip)
set(CPACK_PACKAGE_VENDOR "Ridgeflip")
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D motorbike stunt trials game")
set(CPACK_PACKAGE_DESCRIPTION "A trial bike with its rider moves in a vertical plane through thirty levels \
of ramps, moving props and hazards: accelerate, brake, lean, jump, collect coins, beat countdowns, land flips \
and pass checkpoints.")
set(CPACK_PACKAGE_CONTACT "Ridgeflip developers <dev@ridgeflip.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the program links come from dpkg-shlibdeps; SDL opens EGL and
# the GL driver at run time, so those are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
# Checked when cpack runs: without dpkg-shlibdeps (dpkg-dev) CPack still makes
# a package, one that depends on no library and cannot start once installed.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-checks.cmake)
include(CPack)

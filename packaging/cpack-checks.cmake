# Run by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE). The
# Debian package takes its library dependencies from dpkg-shlibdeps, which
# finds the program's libraries with `file`: without either tool CPack would
# quietly make a package that depends on nothing and cannot start where it is
# installed, so the package is refused instead, naming what to install.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  set(missing "")
  find_program(RF_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT RF_DPKG_SHLIBDEPS)
    list(APPEND missing "dpkg-shlibdeps (Debian package dpkg-dev)")
  endif()
  find_program(RF_FILE file)
  if(NOT RF_FILE)
    list(APPEND missing "file (Debian package file)")
  endif()
  if(missing)
    list(JOIN missing " and " what)
    message(FATAL_ERROR "ridgeflip: the Debian package needs ${what} to find the libraries it depends on "
                        "(scripts/install-deps installs them)")
  endif()
endif()

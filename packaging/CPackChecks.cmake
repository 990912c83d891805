# Read by cpack: a Debian package installs into /usr, and its service unit names that path.
if(NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The .deb packages install into /usr: configure the build with -DCMAKE_INSTALL_PREFIX=/usr "
                      "(this one has ${CPACK_PACKAGING_INSTALL_PREFIX}).")
endif()

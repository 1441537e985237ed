# Run by CPack after it has built the Debian package (CPACK_POST_BUILD_SCRIPTS): the package packed
# again without the postinst and postrm that CPack writes to call ldconfig whenever a library lies
# under /usr/lib. Ours lie in /usr/lib/brellix-test, which is no folder of ldconfig's, so the
# package has nothing to run when it is installed or removed.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()

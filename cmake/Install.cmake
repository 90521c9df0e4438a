# What `cmake --install` puts in place, and the Debian package made from it
# by CPack (`make package`).
include(GNUInstallDirs)

install(TARGETS tavrine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/man/tavrine.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/spec/FLOW_SPEC.md README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES completions/tavrine.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tavrine)
install(FILES completions/_tavrine DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES completions/tavrine.ps1 DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrine/completions)

string(REGEX REPLACE "^v" "" TAVRINE_PACKAGE_VERSION "${TAVRINE_VERSION}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrine)
set(CPACK_PACKAGE_VERSION "${TAVRINE_PACKAGE_VERSION}")
set(CPACK_PACKAGE_VENDOR "tavrine")
set(CPACK_PACKAGE_CONTACT "tavrine maintainers <maintainers@tavrine.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Show, export and validate ServiceNow Flow Designer flows from the command line")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# Depends: worked out from the libraries the binary links (dpkg-shlibdeps),
# and libcurl, which a build that loads it at run time does not link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TAVRINE_CURL_DLOPEN)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
endif()
include(CPack)

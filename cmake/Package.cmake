# The Debian package, made by CPack's DEB generator from what
# cmake/Install.cmake installs (scripts/package runs it). The dependencies
# come from dpkg-shlibdeps over the installed binaries; the revision comes
# from packaging/changelog.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dovrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "dovrel maintainers <maintainers@users.noreply.c-seed-5e27fa60.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer of the 1996 MS-DOS disk magazine Skvol")
set(CPACK_PACKAGE_DESCRIPTION
    "dovrel shows an issue of a Russian-language disk magazine the way its
MS-DOS viewer showed it in 1996: the title picture, the main menu, the
linked text, two contents lists and a page-turning viewer with its
animation, with background music and the credits on exit. It runs in a
window of its own and uses no processor time while it waits.

An original demo issue comes with it, opened by the menu entry. The
toolkit dovrel-tool makes an issue from pictures and plain text, takes one
apart, checks it, and publishes it as a static web site.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DOVREL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DOVREL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)

include(CPack)

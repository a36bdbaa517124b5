# The Debian package of both programs and the private libraries they load.
include(GNUInstallDirs)

# Debian wants manual pages and the changelog compressed, the same bytes at every build.
find_program(BRELLIK_GZIP gzip REQUIRED)
set(brellik_package_dir ${PROJECT_BINARY_DIR}/package)
set(brellik_gzipped)
function(brellik_gzip source target)
  add_custom_command(OUTPUT ${brellik_package_dir}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${brellik_package_dir}
    COMMAND ${BRELLIK_GZIP} -9nc ${PROJECT_SOURCE_DIR}/${source} > ${brellik_package_dir}/${target}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  set(brellik_gzipped ${brellik_gzipped} ${brellik_package_dir}/${target} PARENT_SCOPE)
endfunction()
brellik_gzip(packaging/changelog changelog.gz)
brellik_gzip(app/cli/brellik-cli.1 brellik-cli.1.gz)
set(brellik_pages ${brellik_package_dir}/brellik-cli.1.gz)
if(BRELLIK_BUILD_UI)
  brellik_gzip(app/ui/Brellik.1 Brellik.1.gz)
  list(APPEND brellik_pages ${brellik_package_dir}/Brellik.1.gz)
endif()
add_custom_target(brellik_package_files ALL DEPENDS ${brellik_gzipped})

install(FILES ${brellik_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${brellik_package_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/vault-format.md
              ${PROJECT_SOURCE_DIR}/docs/sharing-a-vault.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brellik)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME brellik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Brellik keeps files and folder trees in one password-protected vault file\n(.brl), lists what a vault holds, and extracts single files, several files or\neverything again. It also shows the SHA-1 or SHA-512 digest of any file.\nThe package holds the windowed program Brellik and the command-line tool\nbrellik-cli.")
set(CPACK_PACKAGE_CONTACT "Brellik maintainers <maintainers@brellik.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries' own dependencies come from the binaries; the window also needs a platform plugin
# to start and the SVG plugins to draw its icons, which no binary links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${BRELLIK_PRIVATE_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins")
# A mount by a user other than root goes through fusermount3, and opening a file from a vault in
# the desktop's application goes through xdg-open; everything else works without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fuse3, xdg-utils")
include(CPack)

# The release packages, made by CPack in a release build (QUORVEL_RELEASE):
# on Windows a zip of both programs and a README for Windows users, on
# Linux the Debian package of quorvel-pack with its manual page.
# tools/release.sh makes both; SOURCE_DATE_EPOCH, set there from the
# commit, dates whatever the packages carry.
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "builds the content packages of the game's add-on items")
set(CPACK_PACKAGE_VENDOR "")
set(CPACK_STRIP_FILES OFF)  # the release link strips already
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_THREADS 1)

if(WIN32)
  install(TARGETS quorvel quorvel-pack RUNTIME DESTINATION .)
  configure_file(${PROJECT_SOURCE_DIR}/res/windows-readme.txt ${PROJECT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quorvel-${PROJECT_VERSION}-windows-x64)
  # "Extract All" makes the folder: the files sit at the zip's top.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ZipInOrder.cmake)
else()
  include(GNUInstallDirs)
  set(doc ${PROJECT_BINARY_DIR}/deb-doc)
  file(MAKE_DIRECTORY ${doc})

  # The manual page, from the program's own help texts.
  find_program(HELP2MAN help2man REQUIRED)
  add_custom_command(OUTPUT ${doc}/quorvel-pack.1.gz
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/man_page.sh $<TARGET_FILE:quorvel-pack>
            ${PROJECT_SOURCE_DIR}/docs/quorvel-pack.h2m ${doc}/quorvel-pack.1.gz
    DEPENDS quorvel-pack ${CMAKE_CURRENT_LIST_DIR}/man_page.sh ${PROJECT_SOURCE_DIR}/docs/quorvel-pack.h2m
    COMMENT "Writing the manual page of quorvel-pack")
  add_custom_target(quorvel_man_page ALL DEPENDS ${doc}/quorvel-pack.1.gz)

  # The package's copyright and changelog, dated by the commit.
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP copyright_year "%Y" UTC)
  set(QUORVEL_MAINTAINER "Marvolk Content Packager developers <quorvel@marvolk.invalid>")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/deb-changelog.in ${doc}/changelog @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/deb-copyright.in ${doc}/copyright @ONLY)
  execute_process(COMMAND gzip -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)

  install(TARGETS quorvel-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${doc}/quorvel-pack.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${doc}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel-pack)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME quorvel-pack)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # CPack puts the summary above this as the synopsis line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quorvel-pack turns one content item of the game (an outing, a fish, a
sound, a food item or any other set of files) into the single package
file that the game reads. Name any file inside the item's folder and it
decides the kind of package from the path, names the package and writes
it into the current directory. It also lists, verifies and extracts
packages.")
endif()

include(CPack)

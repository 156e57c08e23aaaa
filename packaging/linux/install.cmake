# What `cmake --install` and the Debian package put beside the programs on Linux, under the
# prefix (/usr in the package): the help document, README, changelog and copyright in
# share/doc/brackwen, where the programs look for the help document when they are in bin; the
# manual pages; and for the desktop program its menu entry, the names file type and the icon.
# Manual pages and the changelog are compressed as Debian keeps them (gzip -9n: no name, no time).
find_program(BRACKWEN_GZIP gzip REQUIRED)
set(LINUX_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/linux)
set(LINUX_STAGE ${PROJECT_BINARY_DIR}/linux)

set(DOC_DIR share/doc/brackwen)  # the programs' own look-up knows this folder: keep the two alike
install(FILES docs/Brackwen.html README.md ${LINUX_PACKAGING}/copyright DESTINATION ${DOC_DIR})
# The help document as documentation browsers list it (doc-base).
install(FILES ${LINUX_PACKAGING}/brackwen.doc-base DESTINATION share/doc-base RENAME brackwen)

add_custom_command(OUTPUT ${LINUX_STAGE}/changelog.gz ${LINUX_STAGE}/brackwen.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${LINUX_PACKAGING}/changelog ${LINUX_STAGE}/changelog
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/brackwen.1 ${LINUX_STAGE}/brackwen.1
  COMMAND ${BRACKWEN_GZIP} -9nf ${LINUX_STAGE}/changelog ${LINUX_STAGE}/brackwen.1
  DEPENDS ${LINUX_PACKAGING}/changelog ${PROJECT_SOURCE_DIR}/docs/brackwen.1
  VERBATIM)
set(LINUX_FILES ${LINUX_STAGE}/changelog.gz ${LINUX_STAGE}/brackwen.1.gz)
install(FILES ${LINUX_STAGE}/changelog.gz DESTINATION ${DOC_DIR})
install(FILES ${LINUX_STAGE}/brackwen.1.gz DESTINATION share/man/man1)

if(TARGET brackwen-gui)
  # The icon: the window's own images as PNG, and the 32 x 32 one as SVG squares, the same
  # picture at any size.
  find_program(BRACKWEN_CONVERT convert)
  if(NOT BRACKWEN_CONVERT)
    message(FATAL_ERROR "The desktop icon is made with ImageMagick's convert (Debian: "
                        "imagemagick; bash scripts/setup.sh installs it).")
  endif()
  foreach(size 16 32)
    set(image ${PROJECT_SOURCE_DIR}/resources/brackwen-${size}.xpm)
    add_custom_command(OUTPUT ${LINUX_STAGE}/${size}x${size}/brackwen.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${LINUX_STAGE}/${size}x${size}
      COMMAND ${BRACKWEN_CONVERT} ${image} -strip png32:${LINUX_STAGE}/${size}x${size}/brackwen.png
      DEPENDS ${image}
      VERBATIM)
    list(APPEND LINUX_FILES ${LINUX_STAGE}/${size}x${size}/brackwen.png)
    install(FILES ${LINUX_STAGE}/${size}x${size}/brackwen.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_command(OUTPUT ${LINUX_STAGE}/brackwen.svg
    COMMAND ${CMAKE_COMMAND} -DXPM=${PROJECT_SOURCE_DIR}/resources/brackwen-32.xpm
            -DSVG=${LINUX_STAGE}/brackwen.svg -P ${LINUX_PACKAGING}/xpm-to-svg.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/brackwen-32.xpm ${LINUX_PACKAGING}/xpm-to-svg.cmake
    VERBATIM)
  list(APPEND LINUX_FILES ${LINUX_STAGE}/brackwen.svg)
  install(FILES ${LINUX_STAGE}/brackwen.svg DESTINATION share/icons/hicolor/scalable/apps)

  # brackwen-gui takes the same options: its manual page is brackwen's.
  add_custom_command(OUTPUT ${LINUX_STAGE}/brackwen-gui.1.gz
    COMMAND ${CMAKE_COMMAND} -E create_symlink brackwen.1.gz ${LINUX_STAGE}/brackwen-gui.1.gz
    VERBATIM)
  list(APPEND LINUX_FILES ${LINUX_STAGE}/brackwen-gui.1.gz)
  install(FILES ${LINUX_STAGE}/brackwen-gui.1.gz DESTINATION share/man/man1)

  # The menu entry, and the names file type that lets a file manager open a names file with
  # brackwen-gui. Debian's triggers update the desktop, MIME and icon caches.
  install(FILES ${LINUX_PACKAGING}/brackwen.desktop DESTINATION share/applications)
  install(FILES ${LINUX_PACKAGING}/brackwen.xml DESTINATION share/mime/packages)
endif()
add_custom_target(linux_files ALL DEPENDS ${LINUX_FILES})

# Run by CPack on the package's tree after the install and before packing:
# what Debian's policy asks of a package beyond what `cmake --install` puts
# under a prefix. Manual pages are compressed with gzip -9n (no name or time
# in the header, so the same page gives the same bytes), and the package's
# documentation folder gets the copyright notice and the changelog.
set(tree ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${tree}/bin)
  message(FATAL_ERROR "package tree not found at ${tree}")
endif()

function(gzip_best file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endfunction()

file(GLOB pages ${tree}/share/man/man*/*.[1-9])
foreach(page IN LISTS pages)
  gzip_best(${page})
endforeach()

set(doc ${tree}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
file(COPY ${CPACK_MIRELO_COPYRIGHT} DESTINATION ${doc}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY ${CPACK_MIRELO_CHANGELOG} DESTINATION ${doc}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_best(${doc}/changelog)

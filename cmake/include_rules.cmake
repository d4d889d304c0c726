# Which folder's code may include which: the layers of docs/design.md,
# checked when the build is configured. A folder always includes its own
# headers; tests, benchmarks and fuzzers may include anything.
#
# Each entry is "FOLDER: FOLDERS IT MAY INCLUDE". Includes between the
# folders of the program run one way: none of these lists leads back to the
# folder it belongs to (scripts/check-include-graph checks the files too).
set(MIRELO_INCLUDE_RULES
  "platform:"
  "bmp: platform"
  "jpeg: platform"
  "png: platform"
  # The GIF codec, bottom up; gif/ itself holds the codec's face.
  "gif/base: platform"
  "gif/coding: gif/base platform"
  "gif/colour: gif/base platform"
  "gif/model: gif/coding gif/colour gif/base platform"
  "gif/io: gif/model gif/coding gif/colour gif/base platform"
  "gif/render: gif/model gif/colour gif/base platform"
  "gif/animation: gif/render gif/model gif/base platform"
  "gif: gif/animation gif/render gif/io gif/model gif/coding gif/colour gif/base platform"
  # The program over the codecs: the GIF codec through its face and model.
  # The converter's memory estimate walks a GIF's blocks with the reader's own walker.
  "core: gif gif/model gif/coding gif/base png jpeg bmp platform"
  "cli: core gif gif/model png jpeg bmp platform"
  "ui: core gif gif/model png jpeg bmp platform"
)
# Folders whose code may include Qt.
set(MIRELO_QT_FOLDERS ui)

function(mirelo_check_include_rules)
  set(problems "")
  foreach(rule IN LISTS MIRELO_INCLUDE_RULES)
    string(REGEX MATCH "^([^:]+):(.*)$" _ "${rule}")
    set(folder "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" allowed)
    separate_arguments(allowed UNIX_COMMAND "${allowed}")
    list(JOIN allowed ", " allowed_text)
    list(APPEND allowed "${folder}")
    file(GLOB files ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    foreach(file IN LISTS files)
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(line IN LISTS includes)
        if(line MATCHES "include[ \t]*\"([^\"]+)\"")
          get_filename_component(target_folder "${CMAKE_MATCH_1}" DIRECTORY)
          if(NOT target_folder IN_LIST allowed)
            file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
            string(APPEND problems "\n  ${name} includes \"${CMAKE_MATCH_1}\": ${folder}/ may include only ${allowed_text}")
          endif()
        elseif(line MATCHES "include[ \t]*<(Q[A-Za-z]*)" AND NOT folder IN_LIST MIRELO_QT_FOLDERS)
          file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
          string(APPEND problems "\n  ${name} includes <${CMAKE_MATCH_1}>: only ${MIRELO_QT_FOLDERS}/ may use Qt")
        endif()
      endforeach()
    endforeach()
  endforeach()
  # Every folder of the program has a rule.
  foreach(top platform bmp jpeg png gif core cli ui)
    file(GLOB_RECURSE sources RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${top}/*.h ${PROJECT_SOURCE_DIR}/${top}/*.cpp)
    foreach(source IN LISTS sources)
      get_filename_component(source_folder "${source}" DIRECTORY)
      set(found FALSE)
      foreach(rule IN LISTS MIRELO_INCLUDE_RULES)
        if(rule MATCHES "^${source_folder}:")
          set(found TRUE)
        endif()
      endforeach()
      if(NOT found)
        string(APPEND problems "\n  ${source}: its folder ${source_folder}/ has no include rule")
      endif()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Includes against the folder layers (cmake/include_rules.cmake):${problems}")
  endif()
endfunction()

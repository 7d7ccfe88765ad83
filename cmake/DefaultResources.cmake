# The resources every launcher build carries: the string table and the font. The font comes
# from Debian's fonts-quattrocento package (SIL Open Font License 1.1, which allows embedding).
set(LAUNCHER_STRINGS_FILE "${PROJECT_SOURCE_DIR}/resources/strings.txt")
set(LAUNCHER_FONT_FILE "/usr/share/fonts/opentype/quattrocento/Quattrocento-Regular.otf"
    CACHE FILEPATH "Font file embedded as the labels' font")
set(LAUNCHER_FONT_RESOURCE "Quattrocento")

if(NOT EXISTS "${LAUNCHER_FONT_FILE}")
  message(FATAL_ERROR "Font ${LAUNCHER_FONT_FILE} not found: run scripts/install-deps.sh")
endif()

# The default skin: the image pack listed in pack.txt and the form's pictures.
set(LAUNCHER_SKIN_DIR "${PROJECT_SOURCE_DIR}/resources/skin")
set(LAUNCHER_PACK_ARGUMENTS "")
set(LAUNCHER_SKIN_FILES "")
file(STRINGS "${LAUNCHER_SKIN_DIR}/pack.txt" pack_lines REGEX "^-?[0-9]+ ")
foreach(line IN LISTS pack_lines)
  string(REGEX REPLACE "^(-?[0-9]+) +([^ ]+).*$" "\\1=${LAUNCHER_SKIN_DIR}/\\2" argument "${line}")
  string(REGEX REPLACE "^-?[0-9]+ +([^ ]+).*$" "${LAUNCHER_SKIN_DIR}/\\1" file "${line}")
  list(APPEND LAUNCHER_PACK_ARGUMENTS "${argument}")
  list(APPEND LAUNCHER_SKIN_FILES "${file}")
endforeach()
set(LAUNCHER_FORM_ARGUMENTS "")
foreach(button CloseBtn MinBtn WebsiteBtn ForumBtn FbBtn CpBtn LbBtn)
  foreach(state up over down disabled)
    set(file "${LAUNCHER_SKIN_DIR}/form/${button}.${state}.png")
    list(APPEND LAUNCHER_FORM_ARGUMENTS "${button}.${state}=${file}")
    list(APPEND LAUNCHER_SKIN_FILES "${file}")
  endforeach()
endforeach()
foreach(bar file_progress total_progress)
  foreach(part background bar peak decoration)
    set(file "${LAUNCHER_SKIN_DIR}/form/progress.${part}.png")
    list(APPEND LAUNCHER_FORM_ARGUMENTS "${bar}.${part}=${file}")
  endforeach()
endforeach()
foreach(part background bar peak decoration)
  list(APPEND LAUNCHER_SKIN_FILES "${LAUNCHER_SKIN_DIR}/form/progress.${part}.png")
endforeach()
list(APPEND LAUNCHER_SKIN_FILES "${LAUNCHER_SKIN_DIR}/icon.png")

# Appends the default resources to TARGET's executable after every link. The first command
# gives the freshly linked file its bundle, hence --force; the font goes first, since the
# string table names it.
function(launcher_embed_default_resources target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:skinwright> resource put --force $<TARGET_FILE:${target}> rcdata
            ${LAUNCHER_FONT_RESOURCE} ${LAUNCHER_FONT_FILE}
    COMMAND $<TARGET_FILE:skinwright> strings set $<TARGET_FILE:${target}>
            ${LAUNCHER_STRINGS_FILE}
    COMMAND $<TARGET_FILE:skinwright> pack set $<TARGET_FILE:${target}> ${LAUNCHER_PACK_ARGUMENTS}
    COMMAND $<TARGET_FILE:skinwright> form set $<TARGET_FILE:${target}> ${LAUNCHER_FORM_ARGUMENTS}
    COMMAND $<TARGET_FILE:skinwright> resource put $<TARGET_FILE:${target}> rcdata icon
            ${LAUNCHER_SKIN_DIR}/icon.png
    COMMENT "Embedding default resources in ${target}"
    VERBATIM)
  add_dependencies(${target} skinwright)
  # Relink (and so re-embed) when a resource changes.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${LAUNCHER_STRINGS_FILE} ${LAUNCHER_FONT_FILE} ${LAUNCHER_SKIN_FILES})
endfunction()

# The bundled fonts come from Debian's font packages (scripts/install-deps.sh
# installs them): the display face (Ferrite Core DX, OFL-1.1), the text face
# (Inter, OFL-1.1) and the icon font (Material Icons, Apache-2.0). The build
# copies them next to a generated resource file, so the program never depends
# on the fonts installed where it runs.
set(tervalin_font_files
  /usr/share/fonts/opentype/ferrite-core/FerriteCoreDX-Regular.otf
  /usr/share/fonts/opentype/ferrite-core/FerriteCoreDX-Medium.otf
  /usr/share/fonts/opentype/ferrite-core/FerriteCoreDX-Display.otf
  /usr/share/fonts/opentype/inter/Inter-Regular.otf
  /usr/share/fonts/opentype/inter/Inter-Medium.otf
  /usr/share/fonts/opentype/inter/Inter-SemiBold.otf
  /usr/share/fonts/opentype/inter/Inter-Bold.otf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)

set(tervalin_fonts_dir "${CMAKE_CURRENT_BINARY_DIR}/generated/fonts")
set(tervalin_fonts_qrc_entries "")
foreach(font_file IN LISTS tervalin_font_files)
  if(NOT EXISTS "${font_file}")
    message(FATAL_ERROR "Font ${font_file} is missing: run scripts/install-deps.sh")
  endif()
  get_filename_component(font_name "${font_file}" NAME)
  configure_file("${font_file}" "${tervalin_fonts_dir}/${font_name}" COPYONLY)
  string(APPEND tervalin_fonts_qrc_entries "        <file>${font_name}</file>\n")
endforeach()
file(CONFIGURE OUTPUT "${tervalin_fonts_dir}/app_fonts.qrc" CONTENT
"<RCC>\n    <qresource prefix=\"/fonts\">\n${tervalin_fonts_qrc_entries}    </qresource>\n</RCC>\n")
target_sources(tervalin_components PRIVATE "${tervalin_fonts_dir}/app_fonts.qrc")

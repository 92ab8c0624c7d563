# The typed text accessors are generated from the catalogs themselves by a
# small host tool, so a key that is not in the catalogs fails to compile and
# the two catalogs must agree before anything builds.
add_executable(tervalin_text_accessors "${PROJECT_SOURCE_DIR}/tools/generate_text_accessors.cpp")
target_link_libraries(tervalin_text_accessors PRIVATE Qt6::Core)
set_target_properties(tervalin_text_accessors PROPERTIES AUTOMOC OFF AUTORCC OFF)
tervalin_warnings(tervalin_text_accessors)

set(text_accessors_dir "${CMAKE_CURRENT_BINARY_DIR}/generated/i18n")
set(text_accessors "${text_accessors_dir}/text_sections.h" "${text_accessors_dir}/text_sections.cpp")
add_custom_command(
  OUTPUT ${text_accessors}
  COMMAND tervalin_text_accessors
    "${CMAKE_CURRENT_SOURCE_DIR}/i18n/en.json" "${CMAKE_CURRENT_SOURCE_DIR}/i18n/es.json" "${text_accessors_dir}"
  DEPENDS tervalin_text_accessors "${CMAKE_CURRENT_SOURCE_DIR}/i18n/en.json" "${CMAKE_CURRENT_SOURCE_DIR}/i18n/es.json"
  COMMENT "Generating the typed text accessors"
  VERBATIM)
set_source_files_properties(${text_accessors} PROPERTIES GENERATED ON SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
target_sources(tervalin_i18n PRIVATE ${text_accessors})
target_include_directories(tervalin_i18n PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")

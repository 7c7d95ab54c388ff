# The raytracer's float arithmetic is written operation by operation; keep the compiler from
# fusing multiplies and adds so every build gives the same pixels.
file(GLOB systemr_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/systemr/*.cpp)
set_source_files_properties(${systemr_sources} TARGET_DIRECTORY prismar_core
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")

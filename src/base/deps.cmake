# The program's own sine and cosine are written operation by operation; keep the compiler from
# fusing multiplies and adds so every build gives the same bits.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/base/trig.cpp TARGET_DIRECTORY prismar_core
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")

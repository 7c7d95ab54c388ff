# The music player needs libopenmpt (modules) and libsndfile (streams); SDL2 is linked already.
if(NOT OPENMPT_FOUND OR NOT SNDFILE_FOUND)
  message(FATAL_ERROR "The music player needs libopenmpt and libsndfile: apt-get install libopenmpt-dev libsndfile1-dev")
endif()

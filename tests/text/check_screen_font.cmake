# The committed screen font must be what the glyph source makes today.
execute_process(COMMAND ${FONTGEN} ${GLYPHS} --screen ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fontgen failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "src/devices/screen_font_data.inc is out of date: cmake --build build --target screen_font")
endif()

# Plays one input twice, each time in a fresh user folder holding the base pack, and takes
# the same screenshots up to the last of them; every picture of the second run must equal the
# first's.
#   cmake -DBINARY=<kestrin> -DPACK=<pack folder> -DWORK=<dir> -DSCENE=<scene> -DINPUT=<script>
#         -DFRAMES=<frame;frame;...> -P same_replay.cmake
foreach(_run first second)
  set(_dir ${WORK}/${_run})
  file(REMOVE_RECURSE ${_dir})
  file(MAKE_DIRECTORY ${_dir}/user/resource_packs)
  file(COPY ${PACK} DESTINATION ${_dir}/user/resource_packs)
  set(_shots "")
  set(_last 0)
  foreach(_f IN LISTS FRAMES)
    list(APPEND _shots --screenshot ${_f}:${_dir}/${_f}.png)
    if(_f GREATER _last)
      set(_last ${_f})
    endif()
  endforeach()
  math(EXPR _frames "${_last} + 1")
  execute_process(COMMAND ${BINARY} --headless --frames ${_frames} --user-dir ${_dir}/user --scene ${SCENE} --input ${INPUT} ${_shots}
                  RESULT_VARIABLE _code OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _code EQUAL 0)
    message(FATAL_ERROR "${_run} run of ${SCENE} failed (${_code}):\n${_out}")
  endif()
endforeach()
set(_differ "")
foreach(_f IN LISTS FRAMES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first/${_f}.png ${WORK}/second/${_f}.png
                  RESULT_VARIABLE _same)
  if(NOT _same EQUAL 0)
    list(APPEND _differ ${_f})
  endif()
endforeach()
if(_differ)
  message(FATAL_ERROR "${SCENE}: the second run of ${INPUT} drew other pictures at frames ${_differ} (see ${WORK})")
endif()

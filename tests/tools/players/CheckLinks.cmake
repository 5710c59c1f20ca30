# Fails when a library of the game is among LINKS (the players' link closure).
message(STATUS "players link: ${LINKS}")
foreach(link IN LISTS LINKS)
  if(link MATCHES "^(game_|autoplay$|monkey$)")
    message(FATAL_ERROR "the players' library links ${link}")
  endif()
endforeach()

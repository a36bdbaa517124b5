# Warnings every target of ours is built with.
function(brellik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Woverloaded-virtual -Wcast-align -Wformat=2)
  if(BRELLIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

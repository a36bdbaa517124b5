# The list's refill and sort times (needs the windowed program's library).
if(TARGET brellik_ui)
  add_executable(brellik_bench_view ViewRefillBench.cpp)
  target_link_libraries(brellik_bench_view PRIVATE brellik_ui)
  brellik_warnings(brellik_bench_view)
endif()

# The list's refill and sort times (needs the windowed program's library).
if(TARGET brellik_ui)
  add_executable(brellik_bench_view ViewRefillBench.cpp)
  target_link_libraries(brellik_bench_view PRIVATE brellik_ui)
  brellik_warnings(brellik_bench_view)
endif()

# The UI thread's event latency while long work runs, and how fast a Cancel takes effect.
if(TARGET brellik_ui)
  add_executable(brellik_bench_responsiveness ResponsivenessBench.cpp)
  target_link_libraries(brellik_bench_responsiveness PRIVATE brellik_ui)
  brellik_warnings(brellik_bench_responsiveness)
endif()

# The scale benchmark: vault operations at growing catalogue and file sizes.
add_executable(brellik_bench_scale scale.cpp)
target_link_libraries(brellik_bench_scale PRIVATE brellik_doc)
brellik_warnings(brellik_bench_scale)

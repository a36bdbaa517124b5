# The strong format benchmark: its password hash, and its chunked sealing beside the classic stream.
add_executable(brellik_bench_strong strong.cpp)
target_link_libraries(brellik_bench_strong PRIVATE brellik_doc)
brellik_warnings(brellik_bench_strong)

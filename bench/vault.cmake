# The vault operations driver the vault benchmark script times.
add_executable(brellik_bench_vault VaultBenchDriver.cpp)
target_link_libraries(brellik_bench_vault PRIVATE brellik_doc)
brellik_warnings(brellik_bench_vault)

# Adding and extracting at the durable-write floor: ratios to cp, cp + fsync and tar.
add_executable(brellik_bench_write_floor WriteFloorBench.cpp)
target_link_libraries(brellik_bench_write_floor PRIVATE brellik_doc)
brellik_warnings(brellik_bench_write_floor)

# The scale benchmark: vault operations at growing catalogue and file sizes.
add_executable(brellik_bench_scale scale.cpp)
target_link_libraries(brellik_bench_scale PRIVATE brellik_doc)
brellik_warnings(brellik_bench_scale)

# Hostile catalogues and trees: deep folder chains and a link bomb, with time and peak memory.
add_executable(brellik_bench_catalogue catalogue.cpp)
target_link_libraries(brellik_bench_catalogue PRIVATE brellik_doc)
target_compile_definitions(brellik_bench_catalogue PRIVATE BRELLIK_CLI_PATH="$<TARGET_FILE:brellik-cli>")
add_dependencies(brellik_bench_catalogue brellik-cli)
brellik_warnings(brellik_bench_catalogue)

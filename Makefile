# Nodrix 97: `make test` and `make run` are all a fresh machine needs.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run bench clean

all: build

deps:
	scripts/install-deps

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The benchmarks, built for speed in a folder of their own; prints the table of
# ratios to their floors. BENCH_FLAGS=--smoke runs them briefly on tiny files.
BENCH_BUILD_DIR ?= build-bench
BENCH_FLAGS ?=

bench: deps
	cmake -S . -B $(BENCH_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DNODRIX_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target nodrix_bench
	$(BENCH_BUILD_DIR)/bench/nodrix_bench $(BENCH_FLAGS)

# Starts the program on the files of the directory make was started in.
run: deps
	$(MAKE) build
	$(abspath $(BUILD_DIR))/nodrix

clean:
	rm -rf $(BUILD_DIR) $(BENCH_BUILD_DIR)

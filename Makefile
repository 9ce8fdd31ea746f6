# The two commands of the README, and a few helpers.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
DEMO_ARGS ?=
FUZZ_SECONDS ?= 600

.PHONY: deps build test demo bench fuzz clean

deps:
	@tools/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DTARVOLIN_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@demo/run-demo $(BUILD) $(DEMO_ARGS)

# Benchmarks beside peer tools (bench/run); figures only, never a failure on time.
bench:
	@bench/run

# Every fuzz target for FUZZ_SECONDS seconds, two at a time (clang, libFuzzer).
fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run

clean:
	rm -rf $(BUILD)

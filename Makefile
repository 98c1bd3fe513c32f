# Vesket. The two commands: `make demo` shows the main job, `make test` builds
# everything with warnings as errors and runs the whole test suite. Both
# install the Debian packages they need first (scripts/install-deps.sh).

BUILD ?= build
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo bench clean help

all: build

help:
	@echo "make demo   build, then render examples/sample.html to $(BUILD)/demo.png"
	@echo "make test   build with -Werror and run every test through CTest"
	@echo "make bench  build $(BENCH_BUILD) in Release and run the benchmarks"
	@echo "make deps   install the missing Debian packages"
	@echo "make clean  remove $(BUILD) and $(BENCH_BUILD)"

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DVESKET_WERROR=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error --timeout 600 -j$(JOBS)

# Until the demonstration window exists, the demo is the sample markup drawn
# by vesket-render.
demo: configure
	cmake --build $(BUILD) -j$(JOBS) --target vesket-render
	$(BUILD)/tools/render/vesket-render --size 520x300 --png $(BUILD)/demo.png examples/sample.html
	@echo "$(abspath $(BUILD)/demo.png)"

bench: deps
	@if [ ! -f bench/CMakeLists.txt ]; then echo "make bench: no benchmarks in bench/ yet"; exit 0; fi; \
	set -e; \
	cmake -S . -B $(BENCH_BUILD) -DVESKET_BENCH=ON -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_FLAGS); \
	cmake --build $(BENCH_BUILD) -j$(JOBS); \
	ran=0; \
	for program in $$(find $(BENCH_BUILD)/bench -maxdepth 1 -type f -executable | sort); do \
	  echo "== $$program"; \
	  "$$program"; \
	  ran=1; \
	done; \
	if [ $$ran = 0 ]; then echo "make bench: bench/ builds no benchmark program"; fi

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)

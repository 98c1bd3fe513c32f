# Vesket. The two commands: `make demo` shows the main job, `make test` builds
# everything with warnings as errors and runs the whole test suite. Both
# install the Debian packages they need first (scripts/install-deps.sh).

BUILD ?= build
BENCH_BUILD ?= build-bench
SAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test sanitize fuzz demo bench clean help

all: build

help:
	@echo "make demo   build, then show the demonstration window (without a display: take its tour"
	@echo "            into $(BUILD)/demo-tour and print the screenshots' paths)"
	@echo "make test   build with -Werror and run every test through CTest, including an application"
	@echo "            built against the installed package (tests/consumer)"
	@echo "make sanitize  build $(SAN_BUILD) with ASan and UBSan and run every test (part of make test)"
	@echo "make fuzz   run each fuzz target for FUZZ_SECONDS (default 300)"
	@echo "make bench  build $(BENCH_BUILD) in Release and run the benchmarks"
	@echo "make deps   install the missing Debian packages"
	@echo "make clean  remove the build trees $(BUILD), $(BENCH_BUILD), $(SAN_BUILD) and $(FUZZ_BUILD)"

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DVESKET_WERROR=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error --timeout 600 -j$(JOBS)
	$(MAKE) --no-print-directory sanitize

# The whole suite again under AddressSanitizer (with leak detection) and
# UndefinedBehaviorSanitizer, in its own build tree; any report fails it.
# The benchmarks are compiled once, in $(BUILD); not again here.
sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DVESKET_WERROR=ON -DVESKET_SANITIZE=ON -DVESKET_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(SAN_BUILD) --output-on-failure --no-tests=error --timeout 900 -j$(JOBS)

# Each libFuzzer target for FUZZ_SECONDS (CI: 60), built with clang and the
# sanitizers in its own tree.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DVESKET_FUZZ=ON -DVESKET_SANITIZE=ON -DBUILD_TESTING=OFF -DVESKET_BENCH=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target render_fuzz attributes_fuzz control_fuzz picture_fuzz repaint_fuzz
	scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The demonstration window on the display; without one, its tour off screen,
# which prints the path of each screenshot and of the tour's log.
demo: configure
	cmake --build $(BUILD) -j$(JOBS) --target vesket-demo
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/demo/vesket-demo; \
	else \
	  echo "make demo: no display; taking the window's tour off screen"; \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/demo/vesket-demo --tour $(abspath $(BUILD))/demo-tour; \
	fi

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
	rm -rf $(BUILD) $(BENCH_BUILD) $(SAN_BUILD) $(FUZZ_BUILD)

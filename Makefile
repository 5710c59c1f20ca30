# Two entry points: `make run` plays the game, `make test` runs every test (`make check`: the native tests
# only, for the edit loop).
JOBS ?= $(shell nproc)
BUILD ?= build/dev

.PHONY: deps configure build run test check bench clang clean web-deps web web-serve web-test

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake --preset dev

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/frosting --resources $(BUILD)/resources

test: check web
	node tests/web/run.cjs
	$(MAKE) clang

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

bench: build
	$(BUILD)/bench/frosting_bench

# clang with warnings as errors, ASan and UBSan: every target, then the tests under the sanitizers. Leaks are
# the monkey's to find (scripts/monkey.sh): the GL driver's own allocations are lost to LeakSanitizer when it is
# unloaded, so the tests that render would all report them.
clang: deps
	cmake --preset clang && cmake --build build/clang -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/clang --output-on-failure -j $(JOBS) --timeout 600

# The browser build (build/web) and its tests in headless Chromium. The web libraries are built once
# under build/web-libs; later runs only relink.
web-deps:
	bash scripts/web/install-deps.sh

web: build web-deps
	JOBS=$(JOBS) NATIVE=$(BUILD) bash scripts/web/build.sh

PORT ?= 8080
web-serve: web
	node scripts/web/serve.cjs build/web $(PORT)

web-test: web
	node tests/web/run.cjs

clean:
	rm -rf build

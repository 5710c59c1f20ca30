# Two entry points: `make run` plays the game, `make test` runs every test.
JOBS ?= $(shell nproc)
BUILD ?= build/dev

.PHONY: deps configure build run test bench asan clean web-deps web web-serve web-test

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake --preset dev

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/frosting --resources $(BUILD)/resources

test: build web
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300
	node tests/web/run.cjs

bench: build
	$(BUILD)/bench/frosting_bench

asan: deps
	cmake --preset asan && cmake --build build/asan -j $(JOBS) && ctest --test-dir build/asan --output-on-failure -j $(JOBS)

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

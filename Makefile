# Two entry points: `make run` plays the game, `make test` runs every test.
JOBS ?= $(shell nproc)
BUILD ?= build/dev

.PHONY: deps configure build run test bench asan clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake --preset dev

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/frosting --resources $(BUILD)/resources

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

bench: build
	$(BUILD)/bench/frosting_bench

asan: deps
	cmake --preset asan && cmake --build build/asan -j $(JOBS) && ctest --test-dir build/asan --output-on-failure -j $(JOBS)

clean:
	rm -rf build

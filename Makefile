# Wraps CMake: `make run` builds and runs examples/hello.tyx, `make test`
# builds both builds of every library and runs all tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all configure run test clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

run: all
	$(BUILD)/bin/tyx_run examples/hello.tyx

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

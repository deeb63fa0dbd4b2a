# Wraps CMake: `make run` builds what examples/hello.tyx needs (the
# runner and libtyx; the build tree links the module library) and runs
# it, `make test` builds both builds of everything and runs all tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all configure run test clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target tyx_run
	$(BUILD)/bin/tyx_run examples/hello.tyx

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

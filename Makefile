# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build programs run test clean

all: build

# `make run` needs no test servers; the variable reaches its prerequisites.
deps:
	@scripts/install-deps $(DEPS_FLAGS)

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The programs, our shared libraries and the resources (all that an install copies),
# without the tests and benchmarks.
programs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target programs

run: DEPS_FLAGS = --no-test-peers
run: programs
	$(BUILD)/bin/quillmere

test: build
	@scripts/run-tests $(BUILD) $(JOBS)

clean:
	rm -rf $(BUILD)

# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build programs run test clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The programs, our shared libraries and the resources (all that an install copies),
# without the tests and benchmarks.
programs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target programs

# The application against the tests' fake service, which names its own pages and
# RUN_LATEST_VERSION as the latest version (0.0.0: never newer than this one).
RUN_LATEST_VERSION ?= 0.0.0
run: programs
	@scripts/run $(BUILD) $(RUN_LATEST_VERSION)

test: build
	@scripts/run-tests $(BUILD) $(JOBS)

clean:
	rm -rf $(BUILD)

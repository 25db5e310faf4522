# The two commands of the README are `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

WINDOWS_BUILD ?= build-windows

.PHONY: all deps demo-deps build test demo bench fuzz sanitize clean windows windows-deps test-windows \
  test-slurm

all: build

deps:
	@scripts/install-deps.sh

demo-deps:
	@SNIPSITE_DEMO_DEPS=1 scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The demo needs only the program: no test program is built and the HTML
# checker of the example's end-to-end test is not installed.
demo: demo-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target snipsite
	@scripts/demo.sh $(BUILD)/snipsite

bench: build
	@scripts/bench.sh $(BUILD)

fuzz: deps
	@SNIPSITE_FUZZ_DEPS=1 scripts/install-deps.sh
	@scripts/fuzz.sh $(or $(SECONDS),60)

# Planned exports as the tasks of a Slurm job array, on a one-machine
# cluster started from Debian's packages for the run (as root).
test-slurm: build
	@SNIPSITE_SLURM_DEPS=1 scripts/install-deps.sh
	@scripts/test-slurm.sh $(BUILD)

# The Windows program, cross-built: $(WINDOWS_BUILD)/snipsite.exe.
windows-deps:
	@scripts/install-windows-deps.sh

$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DSNIPSITE_BENCH=OFF

windows: windows-deps $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target snipsite snipsite-batch

# The unit and end-to-end tests, cross-built and run under wine.
test-windows: windows
	@scripts/test-windows.sh $(WINDOWS_BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) build-*

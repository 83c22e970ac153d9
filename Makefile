# The front door: `make run` starts Pickwire against the simulated League
# client; `make test` installs what is missing, builds and runs every test.
.PHONY: all deps configure build linux windows run test bench soak screenshots asan clean

JOBS ?= 2

# Let ccache reuse objects across clones of the repository (CI builds a fresh one).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

all: build

deps:
	@bash scripts/install-deps.sh

build/linux/build.ninja:
	cmake --preset linux

build/windows/build.ninja:
	cmake --preset windows

linux: deps build/linux/build.ninja
	cmake --build build/linux -j $(JOBS)

windows: deps build/windows/build.ninja
	cmake --build build/windows -j $(JOBS)

build: linux windows

run: deps build/linux/build.ninja
	cmake --build build/linux -j $(JOBS) --target pickwire pickwire-lcu-sim
	@bash scripts/run.sh

test: build
	cd build/linux && ctest --output-on-failure -j $(JOBS) --timeout 300

# The fault soak, ten minutes unless SOAK_SECONDS says otherwise.
SOAK_SECONDS ?= 600
soak: deps build/linux/build.ninja
	cmake --build build/linux -j $(JOBS) --target pickwire-soak
	build/linux/pickwire-soak --seconds $(SOAK_SECONDS)

bench: linux windows
	@bash scripts/bench.sh

# Phone-size pictures of the app's screens, from the simulator, into docs/screenshots/.
screenshots: deps build/linux/build.ninja
	cmake --build build/linux -j $(JOBS) --target pickwire pickwire-lcu-sim
	node scripts/screenshots.js

asan: deps
	cmake --preset linux-asan
	cmake --build build/linux-asan -j $(JOBS)
	cd build/linux-asan && ctest --output-on-failure -j $(JOBS) --timeout 600

clean:
	rm -rf build

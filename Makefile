# The front door: `make run` starts Pickwire against the simulated League
# client; `make test` installs what is missing, builds and runs every test,
# then the sanitizer runs and a short pass of every fuzz target.
.PHONY: all deps configure build linux windows run test bench soak screenshots sanitize asan tsan fuzz fuzz-corpus dist clean

JOBS ?= 2

# Let ccache reuse objects across clones of the repository (CI builds a fresh one).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# Targets precompile their common headers; ccache caches such units only with these.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# The Linux, sanitizer and Windows trees with their precompiled headers outgrow
# ccache's default 5 GB, which then evicts one tree's objects while building the next.
export CCACHE_MAXSIZE ?= 12G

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

# The download for players: build/dist/pickwire-<version>-windows-x64.zip with
# SHA256SUMS and the symbols beside it (scripts/dist.sh). The zip's entries
# carry the last commit's time, so one commit gives one zip.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
dist: deps build/windows/build.ninja
	cmake --build build/windows -j $(JOBS) --target pickwire
	@SOURCE_DATE_EPOCH='$(SOURCE_DATE_EPOCH)' bash scripts/dist.sh

run: deps build/linux/build.ninja
	cmake --build build/linux -j $(JOBS) --target pickwire pickwire-lcu-sim
	@bash scripts/run.sh

# The Linux suite, then the sanitizer suites; each sanitizer tree is built
# behind the suite before it (scripts/test.sh says why). The Windows tree is
# brought up to date by the suite itself, before the tests that run it, so
# that its build runs beside the browser tests rather than before them.
test: linux build/windows/build.ninja build/linux-asan/build.ninja build/linux-tsan/build.ninja
	@JOBS='$(JOBS)' NOT_SANITIZED='$(NOT_SANITIZED)' NOT_SANITIZED_FIXTURES='$(NOT_SANITIZED_FIXTURES)' \
	  TSAN_PROGRAMS='$(TSAN_PROGRAMS)' bash scripts/test.sh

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

# The sanitizer runs test the Linux program; the Wine and browser tests run
# other binaries and stay out of them.
NOT_SANITIZED := ^(Windows|WinHttp)|UnderWine|^web_|^build\.windows$$|^wine\.prefix$$
NOT_SANITIZED_FIXTURES := ^(windows|wine)$$

# The sanitizer runs, with which make test ends.
sanitize: asan tsan

build/linux-asan/build.ninja:
	cmake --preset linux-asan

# One clang build with ASan and UBSan: the whole Linux suite and the fuzz
# targets, whose ctest pass runs each over its corpus for a few seconds.
# The sanitizer builds run the Linux build's simulator, a test tool.
asan: deps build/linux-asan/build.ninja build/linux/build.ninja
	cmake --build build/linux -j $(JOBS) --target pickwire-lcu-sim
	cmake --build build/linux-asan -j $(JOBS)
	cd build/linux-asan && ctest --output-on-failure -j $(JOBS) --timeout 900 \
	  -E '$(NOT_SANITIZED)' -FA '$(NOT_SANITIZED_FIXTURES)'

# ThreadSanitizer over the test programs of the parts that share state
# between threads: the server, the client's connection pool, the loops, the
# armed record, the settings and the alerts (the preset defines only these),
# and the fault soak with the program built the same way (the simulated client
# it runs against is the Linux build's).
build/linux-tsan/build.ninja:
	cmake --preset linux-tsan

TSAN_PROGRAMS := $(addsuffix _tests,http host client league champselect alerts app) pickwire pickwire-lcu-sim pickwire-soak

tsan: deps build/linux-tsan/build.ninja build/linux/build.ninja
	cmake --build build/linux -j $(JOBS) --target pickwire-lcu-sim
	cmake --build build/linux-tsan -j $(JOBS) --target $(TSAN_PROGRAMS)
	cd build/linux-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) --timeout 900 \
	  -E '$(NOT_SANITIZED)' -FA '$(NOT_SANITIZED_FIXTURES)'

# Every fuzz target for FUZZ_SECONDS each, one after another. What they find
# stays in build/linux-asan/fuzz/work; `make fuzz-corpus` folds it, minimised,
# into the committed corpora.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/*.cpp)))

fuzz: deps build/linux-asan/build.ninja
	cmake --build build/linux-asan -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@set -e; for t in $(FUZZ_TARGETS); do \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  bash scripts/fuzz.sh run build/linux-asan/fuzz/fuzz_$$t fuzz/corpus/$$t.zip $(FUZZ_SECONDS) build/linux-asan/fuzz/work/$$t; \
	done

fuzz-corpus: deps build/linux-asan/build.ninja
	cmake --build build/linux-asan -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@set -e; for t in $(FUZZ_TARGETS); do \
	  bash scripts/fuzz.sh merge build/linux-asan/fuzz/fuzz_$$t fuzz/corpus/$$t.zip build/linux-asan/fuzz/work/$$t; \
	done

clean:
	rm -rf build

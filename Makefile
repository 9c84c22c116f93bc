# The two set-up commands: `make run` and `make test`.
BUILD ?= build
BUILD_WIN ?= build-win
UI := ui
JOBS ?= $(shell nproc)
# The sanitizer trees of the checks: ASan + UBSan with the fuzz targets, and TSan.
ASAN := $(BUILD)/asan
TSAN := $(BUILD)/tsan
# `make crash` kills per crash case; `make fuzz` seconds per fuzz target; `make sync-property` runs.
CRASH_KILLS ?= 1000
FUZZ_SECONDS ?= 600
SYNC_RUNS ?= 3000
# The Ed25519 public keys (hexadecimal, comma-separated) that the program's updates must be signed
# with, as `hmsync keygen` writes them into KEYFILE.pub; kept in each tree's CMake cache once given.
UPDATE_KEYS ?=
KEYS_FLAG := $(if $(UPDATE_KEYS),-DHM_UPDATE_KEYS=$(UPDATE_KEYS))

.PHONY: run test deps ui build configure checks crash fuzz sync-property clean windows \
  windows-configure windows-tests package e2e-clock

deps:
	@bash tools/deps.sh

# The UI is built first because the host embeds ui/dist.
ui: deps
	@if [ -f $(UI)/package.json ]; then \
	  if [ ! -d $(UI)/node_modules ] || [ $(UI)/package-lock.json -nt $(UI)/node_modules/.package-lock.json ]; then \
	    npm ci --prefix $(UI) --no-audit --no-fund; \
	  fi; \
	  npm --prefix $(UI) run build; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHM_WERROR=ON \
	  "-DHM_CHECK_TREES=$(abspath $(ASAN));$(abspath $(TSAN))" \
	  -DHM_WINDOWS_BUILD=$(abspath $(BUILD_WIN)) $(KEYS_FLAG) >/dev/null

build: ui configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/hmdesktop

# The sanitizer trees build only what their checks run; the main tree's CTest runs those too.
# Their warnings (clang's) are shown, not errors: the main tree holds the code to its warnings.
checks: ui
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DHM_SANITIZE=address,undefined \
	  -DHM_FUZZ=ON -DHM_WERROR=OFF >/dev/null
	@cmake --build $(ASAN) -j $(JOBS) --target hm_checks
	@cmake -S . -B $(TSAN) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DHM_SANITIZE=thread \
	  -DHM_WERROR=OFF >/dev/null
	@cmake --build $(TSAN) -j $(JOBS) --target hm_checks

test: build checks windows-tests package
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The crash tests with many more kills than `make test` gives them.
crash: build
	cd $(BUILD) && HM_CRASH_KILLS=$(CRASH_KILLS) ctest --output-on-failure -j $(JOBS) -R '^hm_crash_tests\.'

# The sync property (several computers against a real hmsync) SYNC_RUNS times; `make test` runs 200.
# A failure prints its seed: HM_SYNC_SEED=N with the same SYNC_RUNS replays it.
sync-property: build
	HMSYNC_BIN=$(abspath $(BUILD))/hmsync HM_SYNC_RUNS=$(SYNC_RUNS) npm --prefix $(UI) run test:sync-property

# The browser suite at moments that trip clock-bound tests (before midnight on a Friday, a
# Sunday, the turn of the year in Shanghai, a public holiday) and the UI's unit tests near
# midnight in two time zones; `make test` runs the browser suite once at the real time.
e2e-clock: build
	node tools/e2e-clock.mjs $(BUILD)

# Every fuzz target for FUZZ_SECONDS, JOBS at a time.
fuzz: checks
	@bash tools/fuzz.sh $(ASAN) $(FUZZ_SECONDS) $(JOBS)

# The Windows x64 program, cross-built with mingw-w64: $(BUILD_WIN)/hmdesktop.exe.
windows-configure: deps
	@cmake -S . -B $(BUILD_WIN) -G Ninja -DHM_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $(KEYS_FLAG) >/dev/null

windows: ui windows-configure
	@cmake --build $(BUILD_WIN) -j $(JOBS) --target hmdesktop

# The program and the host's test programs, which `make test` runs under Wine (tests/wine).
windows-tests: ui windows-configure
	@cmake --build $(BUILD_WIN) -j $(JOBS) --target hmdesktop hm_wine_tests

# What a user installs, into $(BUILD)/packages: the Debian packages of the program and of hmsync
# (checked with lintian), the portable Windows zip and the NSIS installer.
package: build windows
	@bash packaging/linux/build-debs.sh $(BUILD) $(BUILD)/packages
	@bash packaging/windows/build-windows.sh $(BUILD_WIN) $(BUILD)/packages

clean:
	rm -rf $(BUILD) $(BUILD_WIN) $(UI)/dist

# The two set-up commands: `make run` and `make test`.
BUILD ?= build
BUILD_WIN ?= build-win
UI := ui
JOBS ?= $(shell nproc)

.PHONY: run test deps ui build configure clean windows windows-configure windows-tests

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
	@cmake -S . -B $(BUILD) -G Ninja -DHM_WERROR=ON -DHM_WINDOWS_BUILD=$(abspath $(BUILD_WIN)) >/dev/null

build: ui configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/hmdesktop

test: build windows-tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The Windows x64 program, cross-built with mingw-w64: $(BUILD_WIN)/hmdesktop.exe.
windows-configure: deps
	@cmake -S . -B $(BUILD_WIN) -G Ninja -DHM_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null

windows: ui windows-configure
	@cmake --build $(BUILD_WIN) -j $(JOBS) --target hmdesktop

# The program and the host's test programs, which `make test` runs under Wine (tests/wine).
windows-tests: ui windows-configure
	@cmake --build $(BUILD_WIN) -j $(JOBS) --target hmdesktop hm_wine_tests

clean:
	rm -rf $(BUILD) $(BUILD_WIN) $(UI)/dist

# The two set-up commands: `make run` and `make test`.
BUILD ?= build
UI := ui
JOBS ?= $(shell nproc)

.PHONY: run test deps ui build configure clean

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
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHM_WERROR=ON >/dev/null

build: ui configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/hmdesktop

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

clean:
	rm -rf $(BUILD) $(UI)/dist

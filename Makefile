# Two entry points: `make run` opens the app against the stand-in hub, `make test` runs every test.
# Both install what they need on a fresh Debian 12 machine (run as root).
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps npm ui host build test test-native test-ui test-devhub test-e2e bench run install clean

deps:
	bash scripts/setup-deps.sh

npm: deps
	@if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then npm ci --no-audit --no-fund; fi

# The page is built again only when one of its sources (or the installed packages) changed.
UI_SOURCES := $(shell find ui -path ui/dist -prune -o -path ui/node_modules -prune -o -type f \
	\( -name '*.ts' -o -name '*.tsx' -o -name '*.css' -o -name '*.html' -o -name '*.json' -o -name '*.svg' \
	-o -name '*.woff2' -o -name '*.png' \) ! -name '*.test.ts' ! -name '*.test.tsx' -print)

ui: npm ui/dist/index.html

ui/dist/index.html: $(UI_SOURCES) package-lock.json
	npm run build -w ui
	@touch $@

# Ninja re-runs CMake itself when a CMakeLists.txt changes; the configure step runs once per build folder.
# With ccache, objects are shared between build folders of the same depth (the update suite's second build).
CCACHE_ENV := CCACHE_BASEDIR=$(CURDIR) CCACHE_NOHASHDIR=1
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
host: deps ui
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER); fi
	$(CCACHE_ENV) cmake --build $(BUILD) -j $(JOBS)

build: host

test: build
	bash scripts/test-all.sh $(BUILD)

bench: build
	node_modules/.bin/tsx bench/fold/run.ts
	node_modules/.bin/tsx bench/entry/run.ts
	node_modules/.bin/tsx --tsconfig ui/tsconfig.json bench/entry/keystroke.mts
	node_modules/.bin/tsx bench/ledger/run.ts
	node_modules/.bin/tsx bench/stats/run.ts
	node_modules/.bin/tsx bench/ring/run.ts
	node_modules/.bin/tsx bench/busybar/run.ts
	node_modules/.bin/tsx bench/queue/run.ts
	node_modules/.bin/tsx bench/follow/run.ts
	node_modules/.bin/tsx bench/sprint/run.ts
	node_modules/.bin/tsx bench/reminders/run.ts
	node bench/queue/window-browser.mjs
	node bench/shared/panel-browser.mjs
	node_modules/.bin/tsx bench/jobs/run.ts
	node_modules/.bin/tsx bench/files/run.ts
	node_modules/.bin/tsx bench/hub/bodies.mts
	node_modules/.bin/tsx --tsconfig ui/tsconfig.json bench/settings/connection.mts
	node bench/settings/browser.mjs
	VANTLE_APP=$(abspath $(BUILD))/app/vantle-desktop node bench/board/run.mjs
	node_modules/.bin/tsx --tsconfig ui/tsconfig.json bench/team/run.mts
	bash bench/host/run.sh $(BUILD)
	bash bench/apple/run.sh $(BUILD)
	bash bench/notes/run.sh $(BUILD)
	bash bench/update/run.sh $(BUILD)
	node bench/shortcuts/keydown.mjs
	node bench/page/windows.mjs
	JOBS=$(JOBS) VANTLE_APP=$(abspath $(BUILD))/app/vantle-desktop node_modules/.bin/tsx bench/host/compare.mts
	VANTLE_APP=$(abspath $(BUILD))/app/vantle-desktop node_modules/.bin/tsx bench/host/jit.mts
	VANTLE_APP=$(abspath $(BUILD))/app/vantle-desktop bash tests/with-display.sh node_modules/.bin/tsx bench/host/firstopen.mts
	VANTLE_APP=$(abspath $(BUILD))/app/vantle-desktop bash tests/with-display.sh node_modules/.bin/tsx bench/host/memory.mts

run: build
	bash scripts/run.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf $(BUILD) ui/dist

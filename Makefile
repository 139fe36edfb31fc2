# The two entry points of the README: `make demo` and `make test`; `make web` for the page.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

SANITIZE_BUILD ?= build-sanitize
# The web page: built with Emscripten in WEB_BUILD, the static folder to serve in WEB.
WEB ?= build-web
WEB_BUILD ?= build-wasm
# Emscripten's helper scripts run on node and need Debian's node modules.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
WEB_DATA = zelk.res 5x3.fon 8x5.fon 13x8.fon 20x12.fon

.PHONY: all deps configure build test sanitize demo bench package web clean

all: build

deps:
	@bash tools/setup-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again in an address- and undefined-behaviour-sanitizer build (no benchmarks).
# Undefined behaviour fails the test it happens in; tools/lsan.supp names the system libraries
# whose leaks are not ours; a test still running after 10 minutes fails. The windows use SDL's
# software renderer on a plain X11 framebuffer: the GL driver SDL loads otherwise leaks from a
# module it unloads, which no suppression can name.
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_SANITIZE=ON -DZELK_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && \
	  SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure --timeout 600 -j $(JOBS)

demo: build
	@bash tools/demo.sh $(BUILD)

# The Debian package, $(BUILD)/zelk_VERSION_amd64.deb.
package: build
	@cmake --build $(BUILD) --target package

# The viewer as a static web page in $(WEB): index.html, zelk.js and zelk.wasm, the fonts and
# "zelk.res" (made by the native build's tools).
web: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zelk_fonts zelk_res
	@$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DZELK_WEB_DIR=$(abspath $(WEB)) >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target zelk
	@cp dist/web/index.html dist/web/page.js dist/web/page.css $(WEB)/
	@cd $(BUILD) && cp $(WEB_DATA) $(abspath $(WEB))/
	@echo "The page is in $(WEB)/; serve it with any static server: python3 -m http.server -d $(WEB)"

bench: build
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WEB) $(WEB_BUILD)

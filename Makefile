# Thin wrapper around CMake. `make demo` runs the tool against the bundled
# sample instance; `make test` builds and runs the tests. Each target installs
# the Debian packages it needs first (scripts/install-deps) and builds only
# the targets it runs.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
PACKAGE_BUILD_DIR ?= build-package
WINDOWS_BUILD_DIR ?= build-windows
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc)
# Options passed to tavrine by `make demo`, e.g. make demo ARGS="--values".
ARGS ?=
# Where `make editor` serves the editor.
EDITOR_ADDR ?= :3000
# Where `make serve` serves the team server.
SERVE_ADDR ?= :8080

# Compiles through ccache when it is installed.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# A new build tree leaves out what the target at hand does not need; an
# existing one keeps its settings.
FRESH = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,$(1))
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja $(LAUNCHER)

.PHONY: all deps configure build test demo editor serve bench asan-test fuzz install package vsix windows windows-test clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@$(CONFIGURE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

demo:
	@bash scripts/install-deps demo
	@$(CONFIGURE) $(call FRESH,-DTAVRINE_BUILD_TESTS=OFF -DTAVRINE_BUILD_BENCH=OFF) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tavrine fake_instance
	@BUILD_DIR=$(BUILD_DIR) bash scripts/demo $(ARGS)

# Builds the program with its editor page (web/, npm packages from the lock
# file) and serves the editor until Ctrl+C.
editor:
	@bash scripts/install-deps demo
	@$(CONFIGURE) $(call FRESH,-DTAVRINE_BUILD_TESTS=OFF -DTAVRINE_BUILD_BENCH=OFF) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tavrine
	@$(BUILD_DIR)/tavrine --editor $(EDITOR_ADDR)

# Builds the program and the fake instance, and serves the team server beside
# the sample instance until Ctrl+C.
serve:
	@bash scripts/install-deps demo
	@$(CONFIGURE) $(call FRESH,-DTAVRINE_BUILD_TESTS=OFF -DTAVRINE_BUILD_BENCH=OFF) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tavrine fake_instance
	@BUILD_DIR=$(BUILD_DIR) SERVE_ADDR=$(SERVE_ADDR) bash scripts/serve-demo

test:
	@bash scripts/install-deps test
	@$(CONFIGURE) -DTAVRINE_BUILD_TESTS=ON $(call FRESH,-DTAVRINE_BUILD_BENCH=OFF) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tavrine_tests
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench:
	@bash scripts/install-deps bench
	@$(CONFIGURE) -DTAVRINE_BUILD_BENCH=ON $(call FRESH,-DTAVRINE_BUILD_TESTS=OFF) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tavrine fake_instance tavrine_benches
	@BUILD_DIR=$(BUILD_DIR) bash scripts/bench

asan-test:
	@bash scripts/install-deps test
	@cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DTAVRINE_SANITIZE=ON \
		-DTAVRINE_BUILD_TESTS=ON -DTAVRINE_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS) --target tavrine_tests
	@cd $(ASAN_BUILD_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Runs every libFuzzer target for FUZZ_SECONDS (default 30) each; see scripts/fuzz.
fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/fuzz

# Installs the program, its man page, the language reference and the shell
# completions under PREFIX (DESTDIR is honoured).
install:
	@bash scripts/install-deps demo
	@$(CONFIGURE) $(call FRESH,-DTAVRINE_BUILD_TESTS=OFF -DTAVRINE_BUILD_BENCH=OFF) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tavrine
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Builds the Debian package in its own tree and prints its path.
package:
	@bash scripts/install-deps package
	@cmake -S . -B $(PACKAGE_BUILD_DIR) -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release \
		-DTAVRINE_BUILD_TESTS=OFF -DTAVRINE_BUILD_BENCH=OFF -DTAVRINE_BUILD_TOOLS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS)
	@cd $(PACKAGE_BUILD_DIR) && cpack -G DEB >/dev/null
	@ls $(PACKAGE_BUILD_DIR)/*.deb

# Packages the VS Code extension (editors/vscode, npm packages from its lock
# file) as $(BUILD_DIR)/tavrine-flows.vsix; it runs the tavrine on the PATH.
vsix:
	@cd editors/vscode && npm ci --no-audit --no-fund --loglevel=error && \
		npx vsce package --allow-missing-repository --skip-license --out ../../$(BUILD_DIR)/tavrine-flows.vsix

# Cross-compiles tavrine.exe for 64-bit Windows (mingw-w64; libraries built
# once from Debian's sources and cached outside the clone), and runs the test
# suite's Windows build under Wine; see scripts/windows.
windows:
	@WINDOWS_BUILD_DIR=$(WINDOWS_BUILD_DIR) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/windows build

windows-test:
	@WINDOWS_BUILD_DIR=$(WINDOWS_BUILD_DIR) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/windows test

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(PACKAGE_BUILD_DIR) $(WINDOWS_BUILD_DIR) build-fuzz

# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Kelvo — build, run, test and benchmark. Each target first installs whatever
# Debian packages are missing (scripts/install-deps.sh).
#   make run         build and start Kelvo on the current X display
#   make test        the whole test suite, each suite on a private Xvfb
#   make bench       the benchmarks
#   make test SANITIZE=1   the suite under AddressSanitizer and UBSan
#   make fuzz        the bitmap, PNG, JPEG, TIFF, WebP, SVG, HEIF and JPEG XL readers and the profile engine under libFuzzer
#                    (clang), FUZZ_SECONDS each (default 120)
#   make screenshots the README's screenshots, on a private Xvfb
#   make deb         the Debian package kelvo_<version>_<arch>.deb, from a clean
#                    build in DEB_DIR (no root needed)
#   make test-package  the package checked by lintian, installed into a fresh
#                    Debian 12 chroot, run there and purged (as root)

MAKEFLAGS += --no-print-directory
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE ?= 0
FUZZ_SECONDS ?= 120
FUZZ_DIR ?= build-fuzz
DEB_DIR  ?= build-deb

ifeq ($(SANITIZE),1)
BUILD_DIR  ?= build-sanitize
CMAKE_ARGS += -DKELVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
BUILD_DIR  ?= build
CMAKE_ARGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: all deps configure build run test bench fuzz screenshots deb test-package clean

all: build

# What `make run` installs; `make test` and `make bench` add their own sets.
DEPS_SET ?= run

deps:
	@sh scripts/install-deps.sh $(DEPS_SET)

# Configured once; after that the build itself runs CMake again when a
# CMakeLists.txt changes.
configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ] || [ ! -f $(BUILD_DIR)/Makefile ]; then \
	    cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS) >/dev/null; \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds what it runs: Kelvo and the 3D controls library beside it, no tests.
run:
	@if [ -z "$${DISPLAY:-}" ]; then \
	    echo "make run: no X display (DISPLAY is not set); start Kelvo from an X11 desktop session." >&2; \
	    exit 1; \
	fi
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kelvo kelvo-desktop
	@$(BUILD_DIR)/kelvo

test:
	@$(MAKE) build DEPS_SET=test
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

bench:
	@$(MAKE) build DEPS_SET=bench
	@sh scripts/run-benchmarks.sh $(BUILD_DIR)

# Kelvo's code built by clang with coverage, AddressSanitizer and UBSan.
fuzz:
	@sh scripts/install-deps.sh fuzz
	@cmake -S . -B $(FUZZ_DIR) -DKELVO_FUZZ=ON -DKELVO_WERROR=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_dibreader fuzz_pngreader fuzz_jpegimage fuzz_tiffimage fuzz_webpimage \
	    fuzz_svgimage fuzz_heifimage fuzz_jxlimage fuzz_profile kelvo-fuzz-seed-corpus
	@sh scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

screenshots: build
	@sh scripts/screenshots.sh $(BUILD_DIR)

deb:
	@sh scripts/install-deps.sh deb
	@sh scripts/build-deb.sh $(DEB_DIR) $(JOBS)

test-package: deb
	@sh scripts/install-deps.sh package
	@sh scripts/test-package.sh $$(ls $(DEB_DIR)/kelvo_*.deb)

clean:
	rm -rf build build-sanitize build-fuzz build-deb

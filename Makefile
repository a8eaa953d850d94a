# The two set-up commands: `make demo` and `make test`.
.PHONY: deps build build-asan test demo bench clean

BUILD_TYPE ?= RelWithDebInfo

deps:
	@scripts/bootstrap

build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build build

# Unit and integration tests again under AddressSanitizer and UBSan; the web
# client is taken from the main build rather than built twice.
build-asan: build
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUNO_SANITIZE=ON \
	  -DZUNO_BUILD_WEB=OFF -DZUNO_CLIENT_DIR=$(CURDIR)/build/client >/dev/null
	@cmake --build build-asan

test: build build-asan
	cd web && npm test --silent
	ctest --test-dir build --output-on-failure
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -E '^e2e$$'

demo: build
	@scripts/demo

bench: build
	@scripts/bootstrap bench
	@bench/run

clean:
	rm -rf build build-asan

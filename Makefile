# Vaktavlen 3: build, run and test.
#   make run    installs what is missing, builds, lays out the program folder, starts the demo central
#               server (tools/demo) and Vaktavle3; the server stops when the program ends
#   make test   the same set-up, then every test (with private database and FTP servers)

BUILD_DIR   ?= build
PROGRAM_DIR ?= $(BUILD_DIR)/program
JOBS        ?= $(shell nproc)

.PHONY: all deps configure build program run test bench clean

all: build

deps:
	@tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

program: build
	@tools/layout-program.sh $(BUILD_DIR) $(PROGRAM_DIR)

run: program
	@tools/demo/demo.sh run $(BUILD_DIR) $(PROGRAM_DIR)

test: program
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout 900 -j $(JOBS)

bench: build
	@tools/run-benchmarks.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# make demo   builds the plug-in, pcbhost and orvexcheck only, exports the bundled demo board, checks
#             the file, draws it (out/demo.svg) and prints where the file, its report and its picture went
# make test   runs the whole test suite, also under AddressSanitizer and UBSan
# make fuzz   builds the libFuzzer programs with clang and runs each for
#             FUZZ_SECONDS seconds (their new inputs go to build-fuzz/corpus)
#
# Both install missing Debian packages first when run as root.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= 2
CMAKE_ARGS ?=

DEBIAN_PACKAGES := cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev rapidjson-dev \
                   libtinyxml2-dev librsvg2-bin python3 python3-jsonschema libcli11-dev help2man
# KiCad's demo boards and footprint libraries: test data of the KiCad reader,
# without KiCad itself (so without the packages they recommend).
KICAD_DATA_PACKAGES := kicad-demos kicad-footprints
# Only `make fuzz` needs clang and its libFuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_TARGETS := loader parameters export kicad

.PHONY: all deps fuzz-deps install-missing configure build build-demo build-asan build-fuzz fuzz test test-linux \
        test-asan test-windows demo clean

all: build

deps:
	@$(MAKE) --no-print-directory install-missing PACKAGES="$(DEBIAN_PACKAGES)"
	@$(MAKE) --no-print-directory install-missing PACKAGES="$(KICAD_DATA_PACKAGES)" APT_OPTIONS=--no-install-recommends

fuzz-deps:
	@$(MAKE) --no-print-directory install-missing PACKAGES="$(DEBIAN_PACKAGES) $(FUZZ_PACKAGES)"

install-missing:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $(APT_OPTIONS) $$missing; \
	  else \
	    echo "missing Debian packages:$$missing (run as root to install them)"; exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# What the demo runs, and nothing else: no tests, no benchmarks.
build-demo: configure
	cmake --build $(BUILD) -j$(JOBS) --target SaveVORNPCB HostPcb pcbhost orvexcheck

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DORVEX_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)

# clang warns of more than GCC does: in the fuzz build warnings stay warnings.
build-fuzz: fuzz-deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DORVEX_FUZZ=ON -DORVEX_WERROR=OFF -DORVEX_TESTS=OFF -DORVEX_BENCHMARKS=OFF \
	  $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

# Each program starts from its own findings so far, the checked-in corpus and
# the examples; a fault stops it with the input that shows it in $(FUZZ_BUILD).
# An input of a few kilobytes that takes 30 s is a fault too.
fuzz: build-fuzz
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  case $$t in parameters) seeds=fuzz/corpus/parameters;; \
	    kicad) seeds="fuzz/corpus/kicad $$(test -d /usr/share/kicad/demos && echo /usr/share/kicad/demos)";; \
	    *) seeds="fuzz/corpus/board examples";; esac; \
	  echo "fuzzing $$t for $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ./$(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=30 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$$t $$seeds; \
	done

test-linux: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

test-windows: build
	bash scripts/windows-smoke.sh $(BUILD)

test: test-linux test-asan test-windows

demo: build-demo
	@mkdir -p out
	./$(BUILD)/pcbhost --check export examples/demo.json out/demo.pcb
	@echo "target: $(CURDIR)/out/demo.pcb"
	@echo "report: $(CURDIR)/out/demo.Rep"
	@./$(BUILD)/orvexcheck out/demo.pcb --svg out/demo.svg >/dev/null
	@echo "picture: $(CURDIR)/out/demo.svg"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) out

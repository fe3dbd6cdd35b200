# Sourced by the other scripts, from the project's root. Where scripts/setup
# made a virtual environment in the project (.venv/, for a python3 that refuses
# pip installs), its python3, pip, cmake and ctest come first on the search path.
if [[ -x .venv/bin/python3 ]]; then
  export VIRTUAL_ENV="$PWD/.venv"
  export PATH="$VIRTUAL_ENV/bin:$PATH"
fi

# One line, after the prefix "$1: ", when python3 holds a release build of
# vormell, which the test build (<version>+tests) is about to replace.
say_if_release_build_replaced() {
  command -v python3 > /dev/null || return 0
  python3 - "$1" <<'PY'
import importlib.metadata, sys
try:
    version = importlib.metadata.version("vormell")
except importlib.metadata.PackageNotFoundError:
    sys.exit(0)
if "+tests" not in version:
    print(f"{sys.argv[1]}: the test build replaces the release build vormell {version} in {sys.prefix}"
          " (it acts as the release build while no VORMELL_TEST_* variable is set;"
          " 'python3 -m pip install .' brings the release build back)")
PY
}

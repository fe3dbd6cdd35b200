# Sourced by the other scripts, from the project's root. Where scripts/setup
# made a virtual environment in the project (.venv/, for a python3 that refuses
# pip installs), its python3, pip, cmake and ctest come first on the search path.
if [[ -x .venv/bin/python3 ]]; then
  export VIRTUAL_ENV="$PWD/.venv"
  export PATH="$VIRTUAL_ENV/bin:$PATH"
fi

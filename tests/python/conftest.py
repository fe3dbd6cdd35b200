import os
import sys

# A developer may test a module built in a CMake tree of their own instead of
# the installed one: VORMELL_MODULE_DIR=build/mine python3 -m pytest ...
_module_dir = os.environ.get("VORMELL_MODULE_DIR")
if _module_dir:
    sys.path.insert(0, os.path.abspath(_module_dir))

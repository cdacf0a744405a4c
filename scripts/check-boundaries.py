#!/usr/bin/env python3
"""Checks the module boundaries CI holds the tree to; prints each breach and exits 1.

- No Qt include anywhere under kernel/.
- Nothing under kernel/, common/ or platform/ includes viewer/ or setup/.
- The programs (viewer/, setup/) reach the kernel only through kernel/include/drumvane_nb/:
  no "kernel/..." include, no kernel_* target in their CMake files.
- kernel/include/drumvane_nb/ includes nothing of the kernel's insides.
- Each kernel module names in LIBS exactly the kernel modules whose headers its own files
  include (kernel/readme.md, "Linking").

Usage: scripts/check-boundaries.py [source-root]
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r"^(Qt[A-Za-z]*/|Q[A-Z][A-Za-z0-9]*(\.h)?$)")
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".h", ".hpp"}
MODULE_CALL = re.compile(r"dv_add_module\(\s*(\w+)(.*?)\)", re.S)


def sources(folder: pathlib.Path):
    return sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def includes(path: pathlib.Path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def keyword_values(body: str, keyword: str):
    """The words after KEYWORD up to the next upper-case keyword of dv_add_module."""
    words = body.split()
    out, taking = [], False
    for w in words:
        if w in ("KIND", "SOURCES", "LIBS"):
            taking = w == keyword
            continue
        if taking:
            out.append(w)
    return out


def kernel_modules(root: pathlib.Path):
    """{folder (relative): (target, [LIBS])} for every kernel module."""
    modules = {}
    for cm in sorted((root / "kernel").rglob("CMakeLists.txt")):
        rel = cm.parent.relative_to(root)
        if "tests" in rel.parts:
            continue
        for m in MODULE_CALL.finditer(cm.read_text()):
            body = re.sub(r"#.*", "", m.group(2))
            if "KIND kernel" not in " ".join(body.split()):
                continue
            modules[rel.as_posix()] = (m.group(1), keyword_values(body, "LIBS"))
    return modules


def owner(path: str, folders):
    """The module folder holding PATH (the longest folder that is a prefix), or None."""
    best = None
    for f in folders:
        if path.startswith(f + "/") and (best is None or len(f) > len(best)):
            best = f
    return best


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    breaches = []

    def breach(path, text):
        breaches.append(f"{path.relative_to(root)}: {text}")

    for path in sources(root / "kernel"):
        for inc in includes(path):
            if QT_HEADER.match(inc):
                breach(path, f"Qt include <{inc}> in the kernel")

    for top in ("kernel", "common", "platform"):
        for path in sources(root / top):
            for inc in includes(path):
                if inc.startswith(("viewer/", "setup/")):
                    breach(path, f'includes "{inc}": {top}/ never depends on the programs')

    for top in ("viewer", "setup"):
        if not (root / top).is_dir():
            continue
        for path in sources(root / top):
            for inc in includes(path):
                if inc.startswith("kernel/"):
                    breach(path, f'includes "{inc}": programs use kernel/include/drumvane_nb/ only')
        for cm in sorted((root / top).rglob("CMakeLists.txt")):
            text = re.sub(r"#.*", "", cm.read_text())
            for target in sorted(set(re.findall(r"\bkernel_\w+", text))):
                breach(cm, f"links {target}: programs load the kernel library, never its modules")

    for path in sources(root / "kernel" / "include"):
        for inc in includes(path):
            if inc.startswith("kernel/"):
                breach(path, f'includes "{inc}": the public headers stand alone')

    modules = kernel_modules(root)
    folders = list(modules)
    for folder, (target, libs) in sorted(modules.items()):
        used = set()
        for path in sources(root / folder):
            rel = path.relative_to(root).as_posix()
            if owner(rel, folders) != folder or "/tests/" in rel or "/fuzz/" in rel:
                continue
            for inc in includes(path):
                if not inc.startswith("kernel/"):
                    continue
                f = owner(inc, folders)
                if f and f != folder:
                    used.add(modules[f][0])
        named = {lib for lib in libs if lib.startswith("kernel_")}
        cm = root / folder / "CMakeLists.txt"
        for missing in sorted(used - named):
            breach(cm, f"{target} includes headers of {missing} but does not name it in LIBS")
        for extra in sorted(named - used):
            breach(cm, f"{target} names {extra} in LIBS but includes none of its headers")

    for line in breaches:
        print(line)
    if breaches:
        print(f"{len(breaches)} boundary breach(es)")
        return 1
    print("module boundaries hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The package's build backend: makes the wheel (and the sdist) with the
standard library alone, so that an offline ``pip install ./python`` or
``pip wheel ./python`` needs neither setuptools nor wheel (a fresh venv has
neither in a usable form, and offline nothing can fetch them).

A wheel carries the package's sources and, when given, a copy of the
library and of the sample dictionary::

    pip wheel --no-deps --no-build-isolation --no-index -w DIR \\
        --config-settings library=BUILD/src/libvorla.so.0 \\
        --config-settings dictionary=BUILD/tools/sample.dict ./python

(the CMake target ``python-wheel`` runs that). A library placed beside the
package (vorla/libvorla.so.0) is taken too when no setting names one. A
wheel that carries the library is tagged for this machine's platform
(py3-none-linux_x86_64); one without is py3-none-any and uses the system's
library.
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import re
import sysconfig
import tarfile
import time
import zipfile
from pathlib import Path

NAME = "vorla"
SUMMARY = "Morphological dictionary lookup (Czech, Slovak, Polish) over libvorla.so.0"
REQUIRES_PYTHON = ">=3.9"
CLASSIFIERS = [
    "Programming Language :: Python :: 3",
    "Operating System :: POSIX :: Linux",
    "Topic :: Text Processing :: Linguistic",
    "Typing :: Typed",
]
LIBRARY = "libvorla.so.0"
DICTIONARY = "sample.dict"

ROOT = Path(__file__).resolve().parent.parent
PACKAGE = ROOT / NAME
# Decision: every file gets the same time stamp (SOURCE_DATE_EPOCH when
# set), so that the same inputs give the same wheel byte for byte.
_EPOCH = max(int(os.environ.get("SOURCE_DATE_EPOCH", "315532800")), 315532800)


def _version() -> str:
    text = (PACKAGE / "__init__.py").read_text(encoding="utf-8")
    match = re.search(r'^__version__ = "([^"]+)"', text, re.MULTILINE)
    if not match:
        raise RuntimeError(f"no __version__ in {PACKAGE / '__init__.py'}")
    return match.group(1)


def _metadata(version: str) -> bytes:
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {NAME}",
        f"Version: {version}",
        f"Summary: {SUMMARY}",
        f"Requires-Python: {REQUIRES_PYTHON}",
        *(f"Classifier: {c}" for c in CLASSIFIERS),
        "Description-Content-Type: text/markdown",
        "",
        (ROOT / "README.md").read_text(encoding="utf-8"),
    ]
    return "\n".join(lines).encode("utf-8")


def _setting(config_settings: dict | None, key: str) -> str | None:
    value = (config_settings or {}).get(key)
    if isinstance(value, list):  # given more than once: the last wins
        value = value[-1] if value else None
    return value or None


def _sources() -> list[tuple[str, Path]]:
    """(name in the wheel, file) for the package's own files."""
    files = []
    for path in sorted(PACKAGE.iterdir()):
        if path.is_file() and (path.suffix == ".py" or path.name == "py.typed"):
            files.append((f"{NAME}/{path.name}", path))
    return files


def _extras(config_settings: dict | None) -> list[tuple[str, Path]]:
    """The library and the sample dictionary to carry, if any."""
    extras = []
    for key, name in (("library", LIBRARY), ("dictionary", DICTIONARY)):
        given = _setting(config_settings, key)
        path = Path(given) if given else PACKAGE / name
        if given and not path.is_file():
            raise FileNotFoundError(f"--config-settings {key}={given}: no such file")
        if path.is_file():
            # The library's real file (resolve() follows the soname link),
            # under its soname.
            extras.append((f"{NAME}/{name}", path.resolve()))
    return extras


def _platform_tag() -> str:
    return re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _zip_write(archive: zipfile.ZipFile, name: str, data: bytes, mode: int = 0o644) -> None:
    info = zipfile.ZipInfo(name, date_time=time.gmtime(_EPOCH)[:6])
    info.external_attr = (0o100000 | mode) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    archive.writestr(info, data)


# ------------------------------------------------------------ PEP 517 hooks
def get_requires_for_build_wheel(config_settings: dict | None = None) -> list[str]:
    return []


def get_requires_for_build_sdist(config_settings: dict | None = None) -> list[str]:
    return []


def build_wheel(wheel_directory: str, config_settings: dict | None = None,
                metadata_directory: str | None = None) -> str:
    version = _version()
    extras = _extras(config_settings)
    native = any(name.endswith(LIBRARY) for name, _ in extras)
    tag = f"py3-none-{_platform_tag()}" if native else "py3-none-any"
    wheel_name = f"{NAME}-{version}-{tag}.whl"
    dist_info = f"{NAME}-{version}.dist-info"
    records: list[str] = []
    target = Path(wheel_directory) / wheel_name
    partial = target.with_name(target.name + ".part")
    with zipfile.ZipFile(partial, "w") as archive:
        for name, path in _sources() + extras:
            data = path.read_bytes()
            mode = 0o755 if name.endswith(LIBRARY) else 0o644
            _zip_write(archive, name, data, mode)
            records.append(_record_line(name, data))
        wheel_file = (f"Wheel-Version: 1.0\nGenerator: vorla_wheel\n"
                      f"Root-Is-Purelib: {'false' if native else 'true'}\nTag: {tag}\n").encode()
        for name, data in ((f"{dist_info}/METADATA", _metadata(version)),
                           (f"{dist_info}/WHEEL", wheel_file),
                           (f"{dist_info}/top_level.txt", f"{NAME}\n".encode())):
            _zip_write(archive, name, data)
            records.append(_record_line(name, data))
        records.append(f"{dist_info}/RECORD,,")
        _zip_write(archive, f"{dist_info}/RECORD", ("\n".join(records) + "\n").encode())
    os.replace(partial, target)
    return wheel_name


def build_sdist(sdist_directory: str, config_settings: dict | None = None) -> str:
    version = _version()
    base = f"{NAME}-{version}"
    files = [("pyproject.toml", ROOT / "pyproject.toml"), ("README.md", ROOT / "README.md"),
             ("backend/vorla_wheel.py", Path(__file__).resolve())]
    files += [(name, path) for name, path in _sources()]
    target = Path(sdist_directory) / f"{base}.tar.gz"
    partial = target.with_name(target.name + ".part")
    with tarfile.open(partial, "w:gz", format=tarfile.PAX_FORMAT) as archive:
        entries = [(f"{base}/PKG-INFO", _metadata(version))]
        entries += [(f"{base}/{name}", path.read_bytes()) for name, path in files]
        for name, data in entries:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = _EPOCH
            info.mode = 0o644
            archive.addfile(info, io.BytesIO(data))
    os.replace(partial, target)
    return target.name

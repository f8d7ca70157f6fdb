#!/usr/bin/env bash
# Sets up the machine, builds, runs the installer on the demonstration drive
# root (by default demo/c in the project), copies the invoicing library into
# its \TARVELON\Dll and starts the installed launcher.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export TARVELON_DRIVE="${TARVELON_DRIVE:-$PWD/demo/c}"
mkdir -p "$TARVELON_DRIVE"
# The installer always ends with exit code 3 after a complete installation.
rc=0
./build/installer/instalar || rc=$?
if [ "$rc" -ne 3 ]; then
  echo "instalar terminó con el código $rc" >&2
  exit 1
fi
# The installed tree's folder is "Tarvelon", or an existing one in another case.
tarvelon="$(find "$TARVELON_DRIVE" -mindepth 1 -maxdepth 1 -type d -iname tarvelon | sort | head -n1)"
# The invoicing library comes apart from the installer: into \TARVELON\Dll.
mkdir -p "$tarvelon/Dll"
cp build/launcher/VirtualXML.dll "$tarvelon/Dll/VirtualXML.dll"
exec "$tarvelon/launcher.EXE"

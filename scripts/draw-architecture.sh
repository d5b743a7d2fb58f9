#!/usr/bin/env bash
# Draws docs/architecture.svg from docs/architecture.dot with Graphviz (installed when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing_packages "${DOC_PACKAGES[@]}"
dot -Tsvg docs/architecture.dot -o docs/architecture.svg
echo "docs/architecture.svg"

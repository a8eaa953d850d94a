#!/usr/bin/env bash
# Building a full receipt's bytes: QR code, EAN-13 till barcode, logo.
set -euo pipefail
cd "$(dirname "$0")/.."
build/printing_bench receipt 2000

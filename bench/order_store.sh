#!/usr/bin/env bash
# Concurrent order storage: 8 writers, 250 orders each.
set -euo pipefail
cd "$(dirname "$0")/.."
build/order_store_bench 8 250

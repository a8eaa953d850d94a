#!/usr/bin/env bash
# 8 clients x 250 orders through POST /api/process-order, then one batch upload.
# The kiosk's per-order "Info: Skipping ... printing" lines are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
build/order_api_bench 8 250 | grep -v '^Info: Skipping'

#!/usr/bin/env bash
# salvage-basket-deletions-lost.sh in the French shop, its record of deletions damaged rather than removed.
#   salvage-french-deletions-lost.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
exec bash "$3/tests/app/journeys/salvage-basket-deletions-lost.sh" "$@" french

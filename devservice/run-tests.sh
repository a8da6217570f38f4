#!/usr/bin/env bash
# Runs the dev service's tests with node's test runner (TAP on stdout).
cd "$(dirname "${BASH_SOURCE[0]}")" && exec node --test test/

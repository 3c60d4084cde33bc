#!/bin/sh
# Runs a command in a network namespace of its own whose only interface is a loopback that is up:
# whatever it sends (discovery broadcasts included) cannot leave the machine. Needs root.
set -e
exec unshare -n sh -c 'ip link set lo up && exec "$@"' in-private-netns "$@"

#!/bin/sh
# Runs a command with a numbering of pseudo-terminals of its own: a devpts
# instance in a mount namespace of its own (as the superuser of a user
# namespace), so that a terminal it gives up is never handed to another
# program while it waits for it, and the next one it asks for is that one.
# Ends with status 77 where the system has no user namespaces for it.
#
#   testing/in_private_terminals.sh COMMAND [ARGUMENTS...]
set -eu
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
if ! unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "in_private_terminals: no user namespaces here" >&2
    exit 77
fi
exec unshare --user --map-root-user --mount --propagation private -- /bin/sh -c '
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts &&
        mount --bind /dev/pts/ptmx /dev/ptmx || exit 77
    exec "$@"' in_private_terminals "$@"

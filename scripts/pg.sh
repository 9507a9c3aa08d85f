#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests that run an account set on PostgreSQL.
#
#   scripts/pg.sh start   installs PostgreSQL from the Debian packages when it is missing
#                         (needs root), creates a cluster in a private folder, starts it on a
#                         free port of 127.0.0.1 and prints the environment the tests read;
#                         when the server already runs, prints the environment again.
#   scripts/pg.sh env     prints the environment of the running server (fails when none runs).
#   scripts/pg.sh stop    stops the server and removes its folder (nothing to do when none runs).
#
# Use:  eval "$(scripts/pg.sh start)"; ctest ...; scripts/pg.sh stop
#
# The environment printed:
#   VELMORA_PG_HOST=127.0.0.1  VELMORA_PG_PORT=<port>  VELMORA_PG_DB=velmora_test
#   VELMORA_PG_USER=velmora_test  VELMORA_PG_PASSWORD_FILE=<file>
# The test role's password is random, made at start, and kept only in that file, which
# only the caller can read; it never appears on a command line or in the output. The test
# role owns the test database and nothing else (no superuser, no CREATEDB, no CREATEROLE).
#
# The folder is $VELMORA_PG_STATE, by default ${TMPDIR:-/tmp}/velmora-pg-<uid>, made with
# mode 700 and refused when it exists but is a link or belongs to someone else. Run as root,
# the server runs as the Debian "postgres" user (PostgreSQL refuses to run as root), in a
# subfolder only that user can enter; the server's own socket lives there too, so only its
# owner can use the superuser over the socket. Over TCP every role needs its password.
set -euo pipefail

state="${VELMORA_PG_STATE:-${TMPDIR:-/tmp}/velmora-pg-$(id -u)}"
marker="$state/velmora-pg"
role=velmora_test
database=velmora_test

die() {
    echo "pg.sh: $*" >&2
    exit 1
}

pg_bin() {
    local dir
    dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
    [ -n "$dir" ] && [ -x "$dir/initdb" ] && echo "$dir"
}

install_server() {
    pg_bin >/dev/null && return 0
    [ "$(id -u)" -eq 0 ] || die "PostgreSQL is not installed; run as root to install it"
    echo "pg.sh: installing postgresql" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2
    apt-get install -y --no-install-recommends postgresql >&2
    pg_bin >/dev/null || die "postgresql installed, but no initdb found"
}

# The user the server runs as, and a command prefix that runs a program as that user.
if [ "$(id -u)" -eq 0 ]; then
    run_user=postgres
    as_server() { (cd / && runuser -u "$run_user" -- "$@"); }
else
    run_user=$(id -un)
    as_server() { "$@"; }
fi

# The state folder exists, is a real folder and is the caller's.
state_is_ours() {
    [ -d "$state" ] && [ ! -L "$state" ] && [ "$(stat -c %u "$state")" -eq "$(id -u)" ]
}

running() {
    state_is_ours && [ -f "$marker" ] && [ -f "$state/port" ] || return 1
    as_server "$(pg_bin)/pg_ctl" status -D "$state/server/data" >/dev/null 2>&1
}

print_env() {
    cat <<EOF
export VELMORA_PG_HOST=127.0.0.1
export VELMORA_PG_PORT=$(cat "$state/port")
export VELMORA_PG_DB=$database
export VELMORA_PG_USER=$role
export VELMORA_PG_PASSWORD_FILE=$state/password
EOF
}

# A port of 127.0.0.1 nobody listens on (the server's start is the final check).
free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 40000))
        if [ -z "$(ss -Hltn "sport = :$port" 2>/dev/null)" ]; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

start() {
    if running; then
        print_env
        return 0
    fi
    install_server
    local bin
    bin=$(pg_bin)
    # A folder left by a server that is gone (a reboot, a killed run) is made anew.
    if [ -e "$state" ] || [ -L "$state" ]; then
        state_is_ours && [ -f "$marker" ] || die "$state exists and is not a server folder of this script; remove it or set VELMORA_PG_STATE"
        stop_server
    fi
    (umask 077 && mkdir "$state")
    touch "$marker"
    local server="$state/server"
    mkdir -m 700 "$server"
    if [ "$(id -u)" -eq 0 ]; then
        chmod 711 "$state" # the server user passes through to its own subfolder only
        chown "$run_user": "$server"
    fi

    # The test role's password: random, in a file only the caller reads.
    (umask 077 && head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$state/password")

    as_server "$bin/initdb" -D "$server/data" -U "$run_user" --auth-local=peer \
        --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$state/initdb.log" 2>&1 ||
        die "initdb failed, see $state/initdb.log"

    # A server for tests only, thrown away at the end: it need not survive a crash of the
    # machine, so it does not wait for the disk at each commit (each test makes and drops
    # whole schemas).
    local durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    local port started=0
    for _ in 1 2 3 4 5; do
        port=$(free_port) || die "no free port found"
        if as_server "$bin/pg_ctl" start -w -t 30 -D "$server/data" -l "$server/server.log" \
            -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$server $durability" \
            >/dev/null 2>&1; then
            started=1
            break
        fi
    done
    [ "$started" -eq 1 ] || die "the server did not start, see $server/server.log"
    echo "$port" >"$state/port"

    # The password reaches psql on its standard input, never on a command line, and goes
    # into the statement through psql's quoting of a variable.
    {
        printf '\\set pw %s\n' "$(cat "$state/password")"
        printf "CREATE ROLE %s LOGIN PASSWORD :'pw';\n" "$role"
        printf 'CREATE DATABASE %s OWNER %s;\n' "$database" "$role"
    } | as_server "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$server" -p "$port" -U "$run_user" \
        -d postgres >/dev/null || die "could not create the test role and database"
    print_env
}

# Stops the server of the state folder (if any runs) and removes the folder.
stop_server() {
    local bin
    bin=$(pg_bin || true)
    if [ -n "$bin" ] && [ -d "$state/server/data" ]; then
        as_server "$bin/pg_ctl" stop -w -m fast -D "$state/server/data" >/dev/null 2>&1 || true
    fi
    rm -rf -- "$state"
}

stop() {
    if [ ! -e "$state" ] && [ ! -L "$state" ]; then
        return 0
    fi
    state_is_ours && [ -f "$marker" ] || die "$state is not a server folder of this script; left as it is"
    stop_server
}

case "${1:-}" in
start) start ;;
stop) stop ;;
env)
    running || die "no server runs (scripts/pg.sh start)"
    print_env
    ;;
*)
    echo "usage: $0 start|stop|env" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Runs inside a network namespace of its own (unshare -rn), so no packet can
# leave the machine: gives it a veth pair, starts Pickwire and asks it from
# the pair's other address, a peer that is not loopback. Prints one line per
# request: "<status> <body>".
# Arguments: the pickwire program, a data folder holding pin.txt, the PIN,
# the PC's host name.
set -euo pipefail
program=$1 data=$2 pin=$3 name=$4
port=8765

ip link set lo up
ip link add pkw0 type veth peer name pkw1
ip addr add 10.77.0.1/24 dev pkw0
ip addr add 10.77.0.2/24 dev pkw1
ip link set pkw0 up
ip link set pkw1 up

PKW_PORT=$port PKW_DATA=$data PKW_NO_BROWSER=1 PKW_MOCK= LOL_PATH=$data "$program" > "$data/console.txt" 2>&1 < /dev/null &
pickwire=$!
trap 'kill $pickwire 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "Your PIN" "$data/console.txt" 2>/dev/null && break
  sleep 0.1
done

ask() {  # path, Host header
  curl --noproxy '*' -s --max-time 10 --interface 10.77.0.2 -H "Host: $2" -H "X-Pin: $pin" \
    -w ' %{http_code}\n' "http://10.77.0.1:$port$1" | awk '{code=$NF; $NF=""; sub(/ $/, ""); print code " " $0}'
}
ask /api/state "rebind.attacker.example:$port"
ask /api/state "$name.rebind.attacker.example:$port"
ask /api/state "10.77.0.1:$port"
ask /api/state "$name.local:$port"
ask /connect "10.77.0.1:$port"
ask /connect "rebind.attacker.example"

#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on the demo account set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
# The demo account set is made for the month it is built in (its current period holds that
# day): a copy from an earlier month is made anew so that today's login date is accepted.
demo="build/bin/演示帐套.Kvz"
if [ -f "$demo" ] && [ "$(date -r "$demo" +%Y-%m)" != "$(date +%Y-%m)" ]; then
    echo "演示帐套建立于以前的月份，重新生成。"
    rm -f "$demo"
fi
cmake --build build --target velmora velmora_demo
if [ -z "${DISPLAY:-}" ]; then
    # No screen: run on a virtual one and say how to look at it.
    display=:99
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    export DISPLAY=$display
    sleep 1
    echo "没有图形显示：程序运行在虚拟显示 $display 上。"
    echo "No display: the program runs on the virtual display $display. To look at it:"
    echo "    DISPLAY=$display import -window root /tmp/velmora.png   (then open /tmp/velmora.png)"
fi
exec ./build/bin/velmora "$@"

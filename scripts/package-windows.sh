#!/usr/bin/env bash
# Makes compass-windows.zip: a folder a technician unpacks anywhere and runs
# from, holding compass25.exe, compass20.exe and compass-log.exe, the Qt,
# QCustomPlot and compiler libraries and plug-ins they load, Qt's Chinese
# translation and 使用说明.txt.
# Builds first (scripts/build-windows.sh). COMPASS_WINDOWS_BUILD names the
# build folder (default build-windows).
#
#   ./scripts/package-windows.sh [ZIP]   (default build-windows/compass-windows.zip)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

./scripts/build-windows.sh
build=${COMPASS_WINDOWS_BUILD:-build-windows}
# The prefixes the build was made with: Qt's holds the plug-ins.
prefixes=$(sed -n 's/^COMPASS_WINDOWS_PREFIXES:[A-Z]*=//p' "$build/CMakeCache.txt")
IFS=';' read -r -a prefix_list <<<"$prefixes"
qt=
qcustomplot=
for prefix in "${prefix_list[@]}"; do
    [ -e "$prefix/bin/Qt6Core.dll" ] && qt=$prefix
    [ -e "$prefix/bin/libQCustomPlotQt6.dll" ] && qcustomplot=$prefix
done
zip_file=$(realpath -m "${1:-$build/compass-windows.zip}")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/compass
mkdir -p "$folder/platforms" "$folder/styles" "$folder/imageformats" "$folder/translations"

cp "$build/compass25/compass25.exe" "$build/compass20/compass20.exe" "$folder/"
[ -e "$build/logger/compass-log.exe" ] && cp "$build/logger/compass-log.exe" "$folder/"
# The trend view's plot and the print support it asks for.
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6PrintSupport; do
    cp "$qt/bin/$dll.dll" "$folder/"
done
cp "$qcustomplot/bin/libQCustomPlotQt6.dll" "$folder/"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
cp "$qt/plugins/imageformats/qico.dll" "$folder/imageformats/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$folder/"
done
# Without their symbols: the compiler's library alone holds 20 MB of them.
find "$folder" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
# Qt's own texts (its dialogs and menus) in Chinese: those of Qt's base, the
# part the windows use, where the consoles look for them.
translations=$(dirname "$(dpkg -L qt6-translations-l10n | grep -m1 '/qtbase_zh_CN.qm$')")
cp "$translations/qtbase_zh_CN.qm" "$folder/translations/"
# Qt looks for its plug-ins and translations beside the programs.
printf '[Paths]\r\nPrefix=.\r\nPlugins=.\r\nTranslations=translations\r\n' >"$folder/qt.conf"

# In code page 936 with CR LF, as Notepad on the technicians' PCs reads it.
iconv -f UTF-8 -t CP936 <<'EOF_TEXT' | sed 's/$/\r/' >"$folder/使用说明.txt"
罗盘调试程序 使用说明

compass25.exe  QM7160 等带地址的罗盘模块（协议 25）的调试程序
compass20.exe  旧型罗盘模块（协议 20）的调试程序
compass-log.exe  不带窗口的记录程序，在命令提示符中运行，用法见 compass-log.exe --help

串口：在程序的“串口”框里填写设备管理器中“端口 (COM 和 LPT)”下
显示的 COM 口号，例如 COM5 填 5。一个串口同一时间只能由一个程序打开，
已被其他程序占用时显示“串口被占用”，没有这个串口时显示“串口不存在”。

USB 转串口线：FTDI 芯片的转换器默认每 16 毫秒才送出一次收到的数据，
一帧会被分成两次送来，状态条里的“错误”随之增加。请在设备管理器中
这个 COM 口的“属性”→“端口设置”→“高级”里，把 Latency Timer (msec)
（延迟计时器）设为 1。

文件：数据记录文件、出厂记录和 QM7160记录数据.txt 写在 C:\ 下，
compass20 的标题文件 compass.txt 在 C:\Program Files 下。
设置了环境变量 COMPASS_ROOT 时，文件写在它所指的文件夹下。

本文件夹可以放在任何位置，直接运行其中的程序即可，无需安装。
EOF_TEXT

rm -f "$zip_file"
(cd "$stage" && zip -qr "$zip_file" compass)
echo "$zip_file"

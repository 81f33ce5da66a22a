#!/usr/bin/env python3
"""Writes a registry file that lets wine show Chinese text: the fonts that Windows programs ask
for by name are replaced by WenQuanYi Micro Hei, and the dialog fonts link it for the characters
they lack. Import it with `wine regedit /S <file>`.

    python3 scripts/wine-cjk-fonts.py <file.reg>
"""
import sys

FONT = "WenQuanYi Micro Hei"
REPLACED = ["SimSun", "NSimSun", "Microsoft YaHei", "宋体", "微软雅黑", "新宋体"]
LINKED = ["Tahoma", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Segoe UI"]


def multi_string(values):
    data = "".join(v + "\0" for v in values) + "\0"
    return "hex(7):" + ",".join(f"{b:02x}" for b in data.encode("utf-16-le"))


def main():
    lines = ["Windows Registry Editor Version 5.00", ""]
    lines.append(r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]")
    lines += [f'"{name}"="{FONT}"' for name in REPLACED]
    lines.append("")
    lines.append(r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]")
    lines += [f'"{name}"={multi_string(["wqy-microhei.ttc," + FONT])}' for name in LINKED]
    lines.append("")
    # Without a window manager, wine draws the windows' frames itself, and hiding a window
    # takes no wait for one.
    lines.append(r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]")
    lines.append('"Managed"="N"')
    lines.append("")
    with open(sys.argv[1], "w", encoding="utf-16") as out:
        out.write("\r\n".join(lines))


if __name__ == "__main__":
    main()

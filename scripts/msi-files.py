#!/usr/bin/env python3
"""Writes the installer's fragment of files: each file the build ships, as listed in
<build>/packaging/windows-package.txt, in a component of its own, in the folder it has in the zip
and in the component group of its feature (ProgramFiles, SimulatedBoardFiles), for wixl beside
packaging/windows/brellix-test.wxs.in.

Each file's File and Component id is its path with every character an id cannot hold made "_"
(brellix-test.exe: brellix_test.exe), and its component's GUID is made from its path in the space
of the upgrade code, so that a file keeps its component in every version, as Windows Installer
wants of a component that keeps its place.

usage: msi-files.py LISTING FRAGMENT
"""
import re
import sys
import uuid
import xml.etree.ElementTree as ElementTree

WIX = "http://schemas.microsoft.com/wix/2006/wi"


def read_listing(path):
    """The upgrade code, whether the build is 64-bit, and the (feature, relative path) of every
    file, in the listing's order."""
    upgrade_code, win64, files = None, None, []
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            key, _, value = line.rstrip("\n").partition(" ")
            if key == "upgrade_code":
                upgrade_code = uuid.UUID(value)
            elif key == "platform":
                win64 = {"win64": True, "win32": False}[value]
            elif key == "file":
                feature, _, relative = value.partition(" ")
                files.append((feature, relative))
    if upgrade_code is None or win64 is None or not files:
        sys.exit(f"{path} names no upgrade code, no platform or no file")
    return upgrade_code, win64, files


def fragment(upgrade_code, win64, files):
    ElementTree.register_namespace("", WIX)
    wix = ElementTree.Element(f"{{{WIX}}}Wix")
    folders = {"": ElementTree.SubElement(ElementTree.SubElement(wix, f"{{{WIX}}}Fragment"),
                                          f"{{{WIX}}}DirectoryRef", Id="INSTALLDIR")}
    groups = {}
    for feature, relative in files:
        folder, _, name = relative.rpartition("/")
        if folder not in folders:
            folders[folder] = ElementTree.SubElement(
                folders[""], f"{{{WIX}}}Directory", Id="dir_" + re.sub(r"\W", "_", folder),
                Name=folder)
        identifier = re.sub(r"[^\w.]", "_", relative)
        guid = str(uuid.uuid5(upgrade_code, "component:" + relative)).upper()
        component = ElementTree.SubElement(folders[folder], f"{{{WIX}}}Component", Id=identifier,
                                           Guid=guid, Win64="yes" if win64 else "no")
        ElementTree.SubElement(component, f"{{{WIX}}}File", Id=identifier,
                               Source=f"$(var.Stage)/{relative}", KeyPath="yes")
        if feature not in groups:
            groups[feature] = ElementTree.SubElement(
                ElementTree.SubElement(wix, f"{{{WIX}}}Fragment"), f"{{{WIX}}}ComponentGroup",
                Id=feature + "Files")
        ElementTree.SubElement(groups[feature], f"{{{WIX}}}ComponentRef", Id=identifier)
    ElementTree.indent(wix)
    return ElementTree.ElementTree(wix)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[-1])
    fragment(*read_listing(sys.argv[1])).write(sys.argv[2], encoding="utf-8",
                                               xml_declaration=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks a Windows build's zip and installer as they are, without installing or running anything:
what a machine that cannot run the build's programs (wine without its 32-bit side, for the 32-bit
build) still checks, and what the tests under wine take for granted.

The zip holds one folder, brellix-test-<version>-<platform>, with exactly the files the build
lists (<build>/packaging/windows-package.txt), every program and DLL of the build's bitness, and a
README.txt that says which build it is and which the other. The installer's tables (read with
msitools' msiinfo): the product's name, version and upgrade code, its architecture, the folder it
installs into (Program Files, or Program Files (x86) for the 32-bit build), every component of
the build's bitness, the shipped files, the Start menu entries (named "(32-bit)" in the 32-bit
build), the search for the vendor's pair in the system folders of the build's bitness and of the
other that leaves the simulated board out where the pair is in either, and the row that replaces an installed package of the same build up to
this version.

usage: check-windows-packages.py BUILD_DIR ZIP MSI
"""
import os
import subprocess
import sys
import zipfile

# The machine field of a PE image's COFF header, by the build's platform.
MACHINES = {"win64": 0x8664, "win32": 0x014C}
# msidbComponentAttributes64bit
COMPONENT_64BIT = 256


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def read_listing(build):
    listing = {"file": []}
    with open(os.path.join(build, "packaging", "windows-package.txt"), encoding="utf-8") as lines:
        for line in lines:
            key, _, value = line.rstrip("\n").partition(" ")
            if key == "file":
                listing["file"].append(value.partition(" ")[2])
            else:
                listing[key] = value
    return listing


def machine(image):
    """The machine of a PE image's bytes, or None for what is no PE image."""
    if image[:2] != b"MZ" or len(image) < 0x40:
        return None
    offset = int.from_bytes(image[0x3C:0x40], "little")
    if image[offset:offset + 4] != b"PE\0\0":
        return None
    return int.from_bytes(image[offset + 4:offset + 6], "little")


def check_zip(path, listing):
    platform = listing["platform"]
    folder = f"brellix-test-{listing['version']}-{platform}/"
    with zipfile.ZipFile(path) as archive:
        names = {name for name in archive.namelist() if not name.endswith("/")}
        expected = {folder + relative for relative in listing["file"]}
        expect(names == expected,
               f"{path} holds {sorted(names - expected)} beyond the build's files and lacks "
               f"{sorted(expected - names)}")
        for name in sorted(names):
            if name.lower().endswith((".exe", ".dll")):
                found = machine(archive.read(name))
                expect(found == MACHINES[platform],
                       f"{name} is for machine {found!r}, not the {platform} build's")
        readme = archive.read(folder + "README.txt").decode("utf-8")
    bits, other = ("64", "32") if platform == "win64" else ("32", "64")
    for text in (f"Brellix Test for {bits}-bit Windows", f"This is the {bits}-bit build",
                 f"there is a {other}-bit build as well", "dumpbin /headers",
                 f"brellix-test-{listing['version']}-{platform}"):
        expect(text in readme, f"README.txt does not say \"{text}\"")
    expect("@" not in readme.replace("[@n]", ""), "README.txt has a placeholder left in it")


def table(msi, name):
    """The rows of the installer's table `name`, each a dict by column."""
    exported = subprocess.run(["msiinfo", "export", msi, name], check=True, capture_output=True,
                              text=True).stdout.splitlines()
    columns = exported[0].split("\t")
    return [dict(zip(columns, row.split("\t"))) for row in exported[3:] if row]


def check_msi(msi, listing):
    platform = listing["platform"]
    win64 = platform == "win64"
    summary = subprocess.run(["msiinfo", "suminfo", msi], check=True, capture_output=True,
                             text=True).stdout
    template = "x64;1033" if win64 else "Intel;1033"
    expect(f"Template: {template}" in summary, f"the package is not for {template}:\n{summary}")

    properties = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    expect(properties.get("ProductName") == listing["product_name"],
           f"the product is named {properties.get('ProductName')!r}")
    expect(properties.get("ProductVersion") == listing["version"],
           f"the product's version is {properties.get('ProductVersion')!r}")
    expect(properties.get("UpgradeCode", "").strip("{}").lower() == listing["upgrade_code"],
           f"the upgrade code is {properties.get('UpgradeCode')!r}")

    folders = {row["Directory"]: row for row in table(msi, "Directory")}
    program_files = "ProgramFiles64Folder" if win64 else "ProgramFilesFolder"
    expect(folders["INSTALLDIR"]["Directory_Parent"] == program_files
           and folders["INSTALLDIR"]["DefaultDir"].split("|")[-1] == "Brellix Test",
           f"it installs into {folders['INSTALLDIR']}, not {program_files}\\Brellix Test")

    for component in table(msi, "Component"):
        is_64bit = int(component["Attributes"]) & COMPONENT_64BIT != 0
        expect(is_64bit == win64, f"component {component['Component']} is not of the build's "
                                  f"bitness (attributes {component['Attributes']})")

    shipped = sorted(row["FileName"].split("|")[-1] for row in table(msi, "File"))
    expect(shipped == sorted(os.path.basename(relative) for relative in listing["file"]),
           f"the package ships {shipped}")

    suffix = "" if win64 else " (32-bit)"
    entries = sorted(row["Name"].split("|")[-1] for row in table(msi, "Shortcut"))
    expect(entries == [f"Brellix Scope{suffix}", f"Brellix Test{suffix}"],
           f"the Start menu entries are {entries}")

    own, other = ("[System64Folder]", "[SystemFolder]") if win64 else ("[SystemFolder]",
                                                                        "[System64Folder]")
    searches = {row["Signature_"]: row for row in table(msi, "DrLocator")}
    signatures = {row["Signature"]: row["FileName"] for row in table(msi, "Signature")}
    found = {row["Property"]: row["Signature_"] for row in table(msi, "AppSearch")}
    for prefix, folder in (("VENDOR", own), ("OTHER_BITNESS", other)):
        for library in ("AIOUSB", "Tervox"):
            signature = found.get(f"{prefix}_{library.upper()}")
            expect(signature is not None and signatures.get(signature) == f"{library}.dll"
                   and searches[signature]["Path"] == folder
                   and searches[signature]["Depth"] == "0",
                   f"{library}.dll is not looked for in {folder} alone for {prefix}")
    conditions = [(row["Feature_"], row["Level"], row["Condition"])
                  for row in table(msi, "Condition")]
    left_out = ("(VENDOR_AIOUSB AND VENDOR_TERVOX) OR "
                "(VersionNT64 AND OTHER_BITNESS_AIOUSB AND OTHER_BITNESS_TERVOX)")
    expect(conditions == [("SimulatedBoard", "2", left_out)],
           f"the conditions on features are {conditions}")

    upgrades = table(msi, "Upgrade")
    expect(any(row["UpgradeCode"].strip("{}").lower() == listing["upgrade_code"]
               and row["VersionMax"] == listing["version"] and row["Attributes"] == "513"
               for row in upgrades), f"no row replaces this build up to its version: {upgrades}")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.splitlines()[-1])
    build, zip_path, msi = sys.argv[1:]
    listing = read_listing(build)
    try:
        check_zip(zip_path, listing)
        check_msi(msi, listing)
    except Failure as failure:
        sys.exit(f"packages: {failure}")
    print(f"packages: {os.path.basename(zip_path)} and {os.path.basename(msi)} checked")


if __name__ == "__main__":
    main()

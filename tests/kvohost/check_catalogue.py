#!/usr/bin/python3
"""Runs lupdate on a library's sources, as CONTRIBUTING.md says to, over a
copy of its German catalogue, and fails when that step would drop a text
(marked with a macro lupdate does not know), add one (a text with no German
translation yet) or leave one untranslated.

    check_catalogue.py LUPDATE SOURCE_FOLDER CATALOGUE.ts
"""
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def messages(path):
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message


def main(lupdate, sources, catalogue):
    with tempfile.TemporaryDirectory() as folder:
        copy = f"{folder}/catalogue.ts"
        shutil.copyfile(catalogue, copy)
        subprocess.run([lupdate, "-silent", sources, "-ts", copy], check=True)
        faults = []
        for context, message in messages(copy):
            state = message.find("translation").get("type", "finished")
            if state != "finished":
                comment = message.findtext("comment") or ""
                faults.append(f"{state}: {context} \"{message.findtext('source')[:60]}\" {comment}")
        kept = sum(1 for _ in messages(copy))
        for fault in faults:
            print(fault)
        print(f"{kept} texts, {len(faults)} not kept or not translated")
        return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))

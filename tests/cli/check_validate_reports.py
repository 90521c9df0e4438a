#!/usr/bin/env python3
"""Checks the reports of `tavrine --validate` for CI against their formats.

SARIF: the log is valid against the SARIF 2.1.0 JSON schema (python3-jsonschema,
the schema kept in tests/cli/sarif). JUnit: the report is well-formed XML
whose suites, cases and failures agree with the files given.

    check_validate_reports.py --tavrine BIN --schema sarif-schema-2.1.0.json
"""
import argparse
import json
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

import jsonschema

# Broken documents and the codes their problems have, in order; warnings
# (TV002) follow them in SARIF and go to <system-out> in JUnit.
CASES = {
    "empty.yaml": ("", ["TV103", "TV201", "TV501"]),
    "header.yaml": (
        "schema: '9'\nsys_id: ABC\nname: n\ntype: x\nstatus: s\ntrigger: {type: daily}\nsteps: [{end: e}]\n",
        ["TV101", "TV102", "TV104", "TV105"],
    ),
    "steps & <pills>.yaml": (
        "name: 'a \"quoted\" <name> & more'\ntrigger: {type: record_created}\n"
        "steps:\n  - action: log\n    inputs: {message: $later.x}\n"
        "  - {id: later, try: t}\n",
        ["TV205", "TV514", "TV515", "TV601"],
    ),
    "not yaml.yaml": ("name: [unclosed\n", ["TV001"]),
    "valid.yaml": ("name: ok\ntrigger: {type: daily, tabel: t}\nsteps: [{end: e}]\n", ["TV002"]),
}


def errors_of(path):
    return [c for c in CASES[Path(path).name][1] if c != "TV002"]


def warnings_of(path):
    return CASES[Path(path).name][1].count("TV002")


def run(tavrine, files, output):
    r = subprocess.run([tavrine, "--validate", *files, "--output", output],
                       capture_output=True, check=False)
    want = 1 if any(errors_of(f) for f in files) else 0
    if r.returncode != want:
        sys.exit(f"--output {output}: exit code {r.returncode}, wanted {want}\n{r.stderr.decode()}")
    if r.stderr:
        sys.exit(f"--output {output}: wrote to standard error: {r.stderr.decode()}")
    return r.stdout


def check_sarif(tavrine, schema, files):
    log = json.loads(run(tavrine, files, "sarif"))
    validator = jsonschema.validators.validator_for(schema)(schema)
    errors = sorted(validator.iter_errors(log), key=lambda e: list(e.path))
    if errors:
        sys.exit("SARIF log is not valid against the 2.1.0 schema:\n" +
                 "\n".join(f"  {list(e.path)}: {e.message}" for e in errors[:20]))
    (run_,) = log["runs"]
    rules = run_["tool"]["driver"]["rules"]
    got = {}
    for res in run_["results"]:
        assert rules[res["ruleIndex"]]["id"] == res["ruleId"], res
        uri = res["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
        got.setdefault(uri, []).append(res["ruleId"])
    for f in files:
        codes = errors_of(f) + ["TV002"] * warnings_of(f)
        uri = next((u for u in got if u.endswith(quote_name(Path(f).name))), None)
        if got.get(uri, []) != codes:
            sys.exit(f"SARIF results for {f}: {got.get(uri)}, wanted {codes}")
    return len(run_["results"])


def quote_name(name):
    from urllib.parse import quote
    return "/" + quote(name, safe="")


def check_junit(tavrine, files):
    root = ET.fromstring(run(tavrine, files, "junit"))
    assert root.tag == "testsuites", root.tag
    (suite,) = root.findall("testsuite")
    cases = suite.findall("testcase")
    if [c.get("name") for c in cases] != files:
        sys.exit(f"JUnit test cases {[c.get('name') for c in cases]}, wanted {files}")
    failed = 0
    for case, f in zip(cases, files):
        codes = errors_of(f)
        failures = case.findall("failure")
        outs = case.findall("system-out")
        assert len(outs) == warnings_of(f), f
        if outs:
            assert outs[0].text.startswith("warning 2:"), outs[0].text
        if not codes:
            assert not failures, f
            continue
        failed += 1
        assert len(failures) == 1, f
        lines = failures[0].text.split("\n")
        found = [line.split("[", 1)[1].split("]", 1)[0] for line in lines]
        if found != codes:
            sys.exit(f"JUnit failure of {f} lists {found}, wanted {codes}:\n{failures[0].text}")
        # Each problem whose place is known starts with line:column.
        for line in lines:
            place = line.split(" ", 1)[0]
            if not place.startswith("["):
                l, c = place.split(":")
                assert int(l) >= 1 and int(c) >= 0, line
    assert suite.get("tests") == str(len(files)) and suite.get("failures") == str(failed), suite.attrib
    return len(cases)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavrine", required=True)
    ap.add_argument("--schema", required=True)
    args = ap.parse_args()
    schema = json.loads(Path(args.schema).read_text(encoding="utf-8"))
    with tempfile.TemporaryDirectory(prefix="tavrine-reports-") as d:
        files = []
        for name, (text, _) in CASES.items():
            p = Path(d) / name
            p.write_text(text, encoding="utf-8")
            files.append(str(p))
        results = check_sarif(args.tavrine, schema, files)
        cases = check_junit(args.tavrine, files)
        # One file alone, and a valid one alone (no results, no failure).
        check_sarif(args.tavrine, schema, files[:1])
        check_sarif(args.tavrine, schema, files[-1:])
        check_junit(args.tavrine, files[-1:])
    print(f"SARIF: {results} results valid against the 2.1.0 schema; JUnit: {cases} test cases parsed")
    print("2 passed, 0 failed")


if __name__ == "__main__":
    main()

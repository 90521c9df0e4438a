#!/usr/bin/env python3
"""Runs the README's commands as written against the sample instance.

The commands are read from README.md itself: the examples of the Usage
section and the walkthroughs "Creating a flow", "Changing a flow" (with its
demo) and "Comparing two flows". Each runs in bash in a scratch folder, one
after the other, with the fake instance standing for the instance:

- the instance's address in the text (https://dev12345.service-now.com,
  <url>, 127.0.0.1:8443) becomes the fake's, the only change made to a
  command; `tavrine` and `build/tavrine` are the program under test;
- a flow's placeholder (<sys_id>) is a sample flow the walkthrough can use,
  and the files a walkthrough starts from (flows/*.yaml) are exported first;
- the password the examples ask for comes from SN_PASSWORD, as it does
  without a terminal; `build/fake_instance ... &` and `kill %1` are left out,
  as this script runs the fake instance;
- a comment line saying to edit a file is that edit, made here.

A command must succeed (exit 0), except `--diff`, whose 1 means "differ",
and `tavrine update`, which a build without an update service refuses.

    readme_commands.py --tavrine BIN --fake-instance BIN --readme README.md --samples DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

FLOW1 = "5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60"  # published: Incident Escalation
FLOW2 = "3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b"  # published: Notify On-Call Team
FLOW3 = "6a7b8c9d0e1f2a3b4c5d6e7f8a9b0c1d"  # draft: Incident Triage

# The README's sections whose commands run, and what their placeholders
# stand for. Of the Usage section, the examples (its synopsis names the
# options, it is no command).
SECTIONS = {
    "## Usage": {},
    "### Creating a flow": {},
    "### Changing a flow": {"<sys_id>": FLOW3},
    "### Comparing two flows": {"<sys_id of its copy>": FLOW3, "<sys_id>": FLOW1},
}


def section_text(readme, heading):
    start = readme.index("\n" + heading + "\n")
    nxt = re.compile(r"\n#{1,3} ").search(readme, start + len(heading) + 2)
    text = readme[start: nxt.start() if nxt else len(readme)]
    return text[text.index("\nExamples:\n"):] if heading == "## Usage" else text


def commands(text):
    """The lines of the indented code blocks, continuations joined; comments
    after a command are dropped, comment lines kept (they may ask for an edit)."""
    out, pending = [], ""
    for line in text.split("\n"):
        if not line.startswith("    "):
            pending = ""
            continue
        line = line[4:]
        if pending:
            line = pending + " " + line.strip()
            pending = ""
        if line.rstrip().endswith("\\"):
            pending = line.rstrip()[:-1].rstrip()
            continue
        if line.lstrip().startswith("#"):
            out.append(line.strip())
            continue
        code = re.sub(r"\s+#\s.*$", "", line).strip()
        if code.startswith(("tavrine", "build/", "export ", "sed ", "kill ")):
            out.append(code)
    return out


def start_fake(fake, samples, scratch):
    port_file = scratch / "port"
    port_file.unlink(missing_ok=True)
    proc = subprocess.Popen([fake, "--data", samples, "--port", "0", "--port-file", str(port_file)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if port_file.exists() and port_file.read_text().strip():
            return proc, int(port_file.read_text())
        time.sleep(0.05)
    proc.kill()
    sys.exit("readme-commands: the fake instance did not start")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavrine", required=True)
    ap.add_argument("--fake-instance", required=True)
    ap.add_argument("--readme", required=True)
    ap.add_argument("--samples", required=True)
    args = ap.parse_args()
    readme = Path(args.readme).read_text(encoding="utf-8")

    scratch = Path(tempfile.mkdtemp(prefix="tavrine-readme-"))
    work = scratch / "work"
    for d in ("work/bin", "work/build", "work/flows", "home"):
        (scratch / d).mkdir(parents=True)
    for where in ("bin", "build"):
        os.symlink(os.path.abspath(args.tavrine), work / where / "tavrine")
    base_env = dict(os.environ, PATH=f"{work / 'bin'}:{os.environ['PATH']}", HOME=str(scratch / "home"),
                    SN_USER="admin", SN_PASSWORD="admin", NO_COLOR="1")
    base_env.pop("SN_INSTANCE", None)
    fake = None
    try:
        ran = 0
        # Each section starts from the sample data as it is: the fake
        # instance keeps writes in memory, so it is started afresh.
        for heading, placeholders in SECTIONS.items():
            if fake:
                fake.kill()
                fake.wait()
            fake, port = start_fake(args.fake_instance, args.samples, scratch)
            address = f"127.0.0.1:{port}"
            url = f"http://{address}"
            env = dict(base_env)

            def sh(cmd):
                return subprocess.run(["bash", "-c", cmd], cwd=work, env=env, capture_output=True, text=True,
                                      timeout=120)

            if heading == "## Usage":
                # The files the walkthroughs start from: the sample flows as
                # exported, and an edited copy of the first.
                for name, sys_id in (("escalation", FLOW1), ("notify", FLOW2), ("triage", FLOW3)):
                    r = sh(f"tavrine --instance {url} --export {sys_id} > flows/{name}.yaml")
                    if r.returncode != 0:
                        sys.exit(f"readme-commands: export of {sys_id} failed:\n{r.stderr}")
                edited = (work / "flows/escalation.yaml").read_text().replace("level: info", "level: warn")
                (work / "flows/escalation.new.yaml").write_text(edited)
                shutil.copy(work / "flows/escalation.yaml", work / "a.yaml")
                shutil.copy(work / "flows/escalation.new.yaml", work / "b.yaml")

            for cmd in commands(section_text(readme, heading)):
                if cmd.startswith("#"):
                    m = re.match(r"# edit ([^\s,;:]+)", cmd)
                    if m:
                        path = work / m.group(1)
                        path.write_text(path.read_text().replace("level: info", "level: warn"))
                    continue
                if cmd.startswith(("build/fake_instance", "kill ")):
                    continue
                for text, value in placeholders.items():
                    cmd = cmd.replace(text, value)
                for text in ("https://dev12345.service-now.com", "<url>"):
                    cmd = cmd.replace(text, url)
                cmd = cmd.replace("127.0.0.1:8443", address)
                if "<" in cmd.replace("< ", "").replace("<<", ""):
                    sys.exit(f"readme-commands: a placeholder left in: {cmd}")
                if cmd.startswith("export "):
                    # Variables for the commands that follow, as the shell keeps them.
                    for assignment in cmd.split()[1:]:
                        name, value = assignment.split("=", 1)
                        env[name] = value
                    print(f"ok  {cmd}")
                    continue
                r = sh(cmd)
                ran += 1
                allowed = {0}
                if "--diff" in cmd:
                    allowed = {0, 1}
                elif cmd == "tavrine update":
                    allowed = {0, 1} if "no update service" in r.stderr else {0}
                if r.returncode not in allowed:
                    sys.exit(f"readme-commands: [{heading}] {cmd}\nexit {r.returncode}\n"
                             f"stdout:\n{r.stdout[-2000:]}\nstderr:\n{r.stderr[-2000:]}")
                print(f"ok  {cmd}  (exit {r.returncode})")
            if heading == "### Changing a flow":
                # The demo's edit reached the instance, and it is the only change.
                r = sh(f"tavrine --instance {url} --export {FLOW3}")
                if "level: warn" not in r.stdout:
                    sys.exit("readme-commands: the demo flow does not show the update:\n" + r.stdout)
                r = sh(f"tavrine --instance {url} --diff flows/triage.yaml {FLOW3}")
                if r.returncode != 1 or "inputs.level" not in r.stdout:
                    sys.exit("readme-commands: the demo flow changed otherwise:\n" + r.stdout + r.stderr)
        if ran < 20:
            sys.exit(f"readme-commands: only {ran} commands found in the README")
        print(f"{ran} README commands ran as written")
    finally:
        if fake:
            fake.kill()
            fake.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Kesu's Claude Code Stop hook.

Claude Code runs this when its agent stops, with the Stop event as JSON on
standard input. It sends the agent's final response (and nothing else: no
transcript, no source file) to Kesu's Fetch receiver on this machine as a
report of the journal project that this folder is connected to. The folder's
project and the pairing token come from claude-code-config.json, which Kesu
writes beside the Integration folder that holds this script.

It never prints, never blocks the agent and always exits 0: without Kesu,
with Fetch off or with anything unexpected, it simply sends nothing.
"""
import http.client
import json
import os
import pathlib
import signal
import sys

PORT = 49273
MAX_TEXT_BYTES = 20000
MAX_TITLE = 200


def final_response(event):
    text = event.get("last_assistant_message") if isinstance(event, dict) else None
    if not isinstance(text, str):
        return None
    text = text.strip()
    data = text.encode("utf-8")
    if len(data) > MAX_TEXT_BYTES:
        # Cut at a character boundary, never inside one.
        text = data[:MAX_TEXT_BYTES].decode("utf-8", "ignore").rstrip()
    return text if len(text) >= 3 else None


def project_folder(event):
    folder = os.environ.get("CLAUDE_PROJECT_DIR")
    if not folder and isinstance(event, dict) and isinstance(event.get("cwd"), str):
        folder = event["cwd"]
    if not folder:
        folder = os.getcwd()
    return os.path.realpath(folder)


def title_of(text):
    first = next((line.strip() for line in text.splitlines() if line.strip()), "Claude Code report")
    return first[:MAX_TITLE]


def main():
    event = json.loads(sys.stdin.buffer.read().decode("utf-8"))
    text = final_response(event)
    if text is None:
        return
    folder = project_folder(event)
    data_folder = pathlib.Path(__file__).resolve().parent.parent
    with open(data_folder / "claude-code-config.json", encoding="utf-8") as f:
        config = json.load(f)
    project = config.get("projects", {}).get(folder)
    token = config.get("token")
    if not isinstance(project, dict) or not isinstance(project.get("id"), str) or not isinstance(token, str):
        return
    payload = {
        "source": "claude-code",
        "url": pathlib.Path(folder).as_uri() + "/",
        "title": title_of(text),
        "projectID": project["id"],
        "messages": [{"role": "report", "text": text}],
    }
    if isinstance(project.get("name"), str):
        payload["projectName"] = project["name"]
    body = json.dumps(payload).encode("utf-8")
    # http.client talks to the address given; urllib would hand 127.0.0.1 to
    # a proxy named in http_proxy.
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=2)
    try:
        connection.request("POST", "/fetch", body=body, headers={
            "Authorization": "Bearer " + token,
            "Content-Type": "application/json",
        })
        connection.getresponse().read()
    finally:
        connection.close()


def give_up(*_):
    os._exit(0)


if __name__ == "__main__":
    # The agent allows 4 seconds; finish well before, whatever happens.
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(3)
    try:
        sys.stdout = open(os.devnull, "w")
        sys.stderr = open(os.devnull, "w")
        main()
    except BaseException:
        pass
    os._exit(0)

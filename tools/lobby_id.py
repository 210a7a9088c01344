#!/usr/bin/env python3
"""Prints the id of the public lobby named NAME, as a signed-in player's query sees it.

    tools/lobby_id.py SERVICES_URL NAME

Prints nothing (and exits 0) while no such lobby is listed; the scripts that start games poll it.
"""
import json
import sys
import urllib.request


def main():
    base, name = sys.argv[1], sys.argv[2]
    json_headers = {"Content-Type": "application/json"}
    sign_in = urllib.request.Request(base + "/v1/auth/anonymous", data=b"{}", headers=json_headers)
    token = json.load(urllib.request.urlopen(sign_in))["token"]
    query = urllib.request.Request(base + "/v1/lobbies/query", data=b'{"count":10}',
                                   headers={**json_headers, "Authorization": "Bearer " + token})
    for lobby in json.load(urllib.request.urlopen(query))["results"]:
        if lobby["name"] == name:
            print(lobby["id"])
            break


if __name__ == "__main__":
    main()

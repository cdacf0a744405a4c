#!/usr/bin/python3
"""Prints what Python's email package reads from a stored mail, as JSON."""
import email
import email.policy
import json
import sys

msg = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
out = {"subject": msg["Subject"], "from": msg["From"], "to": msg["To"], "date": msg["Date"],
       "multipart": msg.is_multipart(), "parts": []}
for part in msg.walk():
    if part.is_multipart():
        continue
    payload = part.get_payload(decode=True) or b""
    out["parts"].append({"type": part.get_content_type(), "filename": part.get_filename(),
                         "text": payload.decode("latin-1")})
print(json.dumps(out))

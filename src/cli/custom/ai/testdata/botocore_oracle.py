# What botocore makes of the AWS settings in the environment: the profile's
# credentials, region and endpoint URL as one JSON line. The first argument
# is the profile named explicitly ("" for none).
import json
import sys

import botocore.session
from botocore.exceptions import BotoCoreError

profile = sys.argv[1] or None
out = {"load_error": False, "creds": None, "region": "", "endpoint": ""}
try:
    session = botocore.session.Session(profile=profile)
    out["region"] = session.get_config_variable("region") or ""
    out["endpoint"] = session.get_scoped_config().get("endpoint_url", "")
except BotoCoreError:
    out["load_error"] = True
    print(json.dumps(out))
    sys.exit(0)
try:
    creds = session.get_credentials()
    if creds is not None:
        frozen = creds.get_frozen_credentials()
        out["creds"] = [frozen.access_key, frozen.secret_key, frozen.token or ""]
except BotoCoreError:
    pass
print(json.dumps(out))

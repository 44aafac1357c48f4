"""Checks input schemas: each must be a valid JSON Schema 2020-12 document,
and a sample input built from it must validate against it.

Usage: check_schemas.py FILE, where FILE holds a JSON list of
{"name": ..., "schema": ...}. Prints one line per failure and exits 1 when
there is any.
"""

import json
import sys

from jsonschema import Draft202012Validator

STRINGS = ["a", "abc", "aa", "a-1", "", "0", "1", "1s", "1970-01-31T02:30:59Z"]


class Sampler:
    def __init__(self, root):
        self.root = root
        self.validator = Draft202012Validator(root)

    def valid(self, value, schema):
        return not any(True for _ in self.validator.descend(value, schema))

    def resolve(self, schema):
        while isinstance(schema, dict) and "$ref" in schema:
            ref = schema["$ref"]
            assert ref.startswith("#/$defs/"), ref
            schema = self.root["$defs"][ref[len("#/$defs/"):]]
        return schema

    def sample(self, schema):
        schema = self.resolve(schema)
        if schema is True or schema == {}:
            return "any"
        if "enum" in schema:
            return schema["enum"][0]
        if "const" in schema:
            return schema["const"]
        if "default" in schema and self.valid(schema["default"], schema):
            return schema["default"]
        branches = schema.get("anyOf", []) + schema.get("oneOf", [])
        if branches and "type" not in schema:
            for branch in branches:
                value = self.sample(branch)
                if self.valid(value, schema):
                    return value
        kind = schema.get("type")
        if kind == "object":
            return self.sample_object(schema)
        if kind == "array":
            count = schema.get("minItems", 0)
            return [self.sample(schema.get("items", {})) for _ in range(count)]
        if kind == "string":
            candidates = STRINGS + ["a" * schema.get("minLength", 0)]
            for value in candidates:
                if self.valid(value, schema):
                    return value
            return ""
        if kind in ("integer", "number"):
            low = schema.get("minimum", schema.get("exclusiveMinimum", -1) + 1)
            high = schema.get("maximum", schema.get("exclusiveMaximum", low + 2) - 1)
            value = min(max(0, low), high)
            return int(value) if kind == "integer" else value
        if kind == "boolean":
            return False
        return None

    def sample_object(self, schema):
        props = schema.get("properties", {})
        value = {name: self.sample(props.get(name, {})) for name in schema.get("required", [])}
        # Groups that ask for one member of several get the first one.
        for clause in schema.get("allOf", []):
            if self.valid(value, clause):
                continue
            for option in clause.get("anyOf", []) + clause.get("oneOf", []):
                trial = dict(value)
                for name in option.get("required", []):
                    trial.setdefault(name, self.sample(props.get(name, {})))
                if self.valid(trial, clause):
                    value = trial
                    break
        return value


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        entries = json.load(f)
    failures = 0
    for entry in entries:
        name, schema = entry["name"], entry["schema"]
        try:
            Draft202012Validator.check_schema(schema)
        except Exception as e:  # noqa: BLE001 - any schema error is a failure
            print(f"{name}: not a valid JSON Schema: {e}")
            failures += 1
            continue
        sample = Sampler(schema).sample(schema)
        errors = list(Draft202012Validator(schema).iter_errors(sample))
        if errors:
            print(f"{name}: sample {json.dumps(sample)} does not validate: {errors[0].message}")
            failures += 1
            continue
        # The schema is closed: an unknown member must be refused.
        if isinstance(sample, dict) and schema.get("additionalProperties") is False:
            unknown = dict(sample, no_such_member=1)
            if Draft202012Validator(schema).is_valid(unknown):
                print(f"{name}: an unknown member is accepted")
                failures += 1
    print(f"{len(entries)} schemas checked, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
